#include "cloud/internal/oauth2_cached_credentials.h"

#include <chrono>

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {
// A token is refreshed once this little of its life remains.
constexpr auto kExpirationMargin = std::chrono::seconds(300);
}  // namespace

CachedCredentials::CachedCredentials(std::shared_ptr<Credentials> impl)
    : impl_(std::move(impl)) {}

StatusOr<std::vector<std::uint8_t>> CachedCredentials::SignBlob(
    std::optional<std::string> const& signing_service_account,
    std::string const& string_to_sign) const {
  return impl_->SignBlob(signing_service_account, string_to_sign);
}

std::string CachedCredentials::AccountEmail() const {
  return impl_->AccountEmail();
}

std::string CachedCredentials::KeyId() const { return impl_->KeyId(); }

StatusOr<std::string> CachedCredentials::universe_domain(
    Options const& options) const {
  return impl_->universe_domain(options);
}

StatusOr<std::string> CachedCredentials::universe_domain() const {
  return impl_->universe_domain();
}

StatusOr<std::string> CachedCredentials::project_id(
    Options const& options) const {
  return impl_->project_id(options);
}

StatusOr<std::string> CachedCredentials::project_id() const {
  return impl_->project_id();
}

oauth2_internal::AllowedLocationsRequest
CachedCredentials::AllowedLocationsRequest() const {
  return impl_->AllowedLocationsRequest();
}

StatusOr<AccessToken> CachedCredentials::GetToken(TimePoint now) {
  std::lock_guard<std::mutex> lk(mu_);
  if (now + kExpirationMargin < token_.expiration) return token_;
  auto refreshed = impl_->GetToken(now);
  if (!refreshed) {
    if (now < token_.expiration) return token_;
    return refreshed;
  }
  token_ = *std::move(refreshed);
  return token_;
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
