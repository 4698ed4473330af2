/*
 * Forwards credentials operations to the wrapped object and hands back its answers unchanged.
 * GetToken logs after the call, because its line describes the result; the other methods log
 * first, so their lines appear even when the call fails and say nothing of the outcome. The
 * overloads of universe_domain and project_id each forward to their own counterpart, so whatever
 * the wrapped object does for that form is kept. Their lines look the same, as __func__ gives the
 * bare method name.
 */
#include "cloud/internal/oauth2_logging_credentials.h"

#include "absl/time/time.h"
#include "cloud/internal/debug_string.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// `impl` must not be null: the methods call through it without a check.
LoggingCredentials::LoggingCredentials(std::string phase,
                                       TracingOptions tracing_options,
                                       std::shared_ptr<Credentials> impl)
    : phase_(std::move(phase)),
      tracing_options_(std::move(tracing_options)),
      impl_(std::move(impl)) {}

StatusOr<std::vector<std::uint8_t>> LoggingCredentials::SignBlob(
    std::optional<std::string> const& signing_service_account,
    std::string const& string_to_sign) const {
  // Shortening applies to the log line alone; the complete string is passed on for signing.
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << "), signing_service_account="
                << signing_service_account.value_or("<not set>")
                << ", string_to_sign="
                << internal::TruncateDebugString(string_to_sign,
                                                 tracing_options_);
  return impl_->SignBlob(signing_service_account, string_to_sign);
}

std::string LoggingCredentials::AccountEmail() const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->AccountEmail();
}

std::string LoggingCredentials::KeyId() const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->KeyId();
}

StatusOr<std::string> LoggingCredentials::universe_domain(
    Options const& options) const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->universe_domain(options);
}

StatusOr<std::string> LoggingCredentials::universe_domain() const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->universe_domain();
}

StatusOr<std::string> LoggingCredentials::project_id(
    Options const& options) const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->project_id(options);
}

StatusOr<std::string> LoggingCredentials::project_id() const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->project_id();
}

StatusOr<AccessToken> LoggingCredentials::GetToken(TimePoint now) {
  auto token = impl_->GetToken(now);
  if (!token) {
    KV_LOG(DEBUG) << __func__ << "(" << phase_ << ") failed "
                  << token.status();
    return token;
  }
  // The comparison is strict, so a token that expires exactly at `now` is logged as expiring in 0.
  // Each branch subtracts the earlier time from the later to keep the duration positive: an
  // expiration 5 s before `now` reads "token expired 5s ago". An expired token is still returned
  // as it came.
  if (token->expiration < now) {
    KV_LOG(DEBUG) << __func__ << "(" << phase_ << "), token=" << *token
                  << ", token expired "
                  << absl::FormatDuration(
                         absl::FromChrono(now - token->expiration))
                  << " ago";
  } else {
    KV_LOG(DEBUG) << __func__ << "(" << phase_ << "), token=" << *token
                  << ", token will expire in "
                  << absl::FormatDuration(
                         absl::FromChrono(token->expiration - now));
  }
  return token;
}

// The method has the same name as its return type and hides it inside the class, so the type is
// written with its namespace.
oauth2_internal::AllowedLocationsRequest
LoggingCredentials::AllowedLocationsRequest() const {
  KV_LOG(DEBUG) << __func__ << "(" << phase_ << ")";
  return impl_->AllowedLocationsRequest();
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
