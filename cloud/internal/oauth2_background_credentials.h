// Credentials that own the background threads their decorated credentials
// work on (the allowed-locations manager's refreshes). Every operation
// forwards to the decorated credentials; destruction releases them first
// and then shuts the queue down and joins its threads.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_BACKGROUND_CREDENTIALS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_BACKGROUND_CREDENTIALS_H

#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/background_threads_impl.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/rest_completion_queue_impl.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

class BackgroundCredentials : public Credentials {
 public:
  using Threads = internal::BackgroundThreadsOf<internal::RestPureCompletionQueue>;

  BackgroundCredentials(std::unique_ptr<Threads> threads,
                        std::shared_ptr<Credentials> impl)
      : threads_(std::move(threads)), impl_(std::move(impl)) {}
  ~BackgroundCredentials() override {
    impl_.reset();
    threads_.reset();
  }

  StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const override {
    return impl_->SignBlob(signing_service_account, string_to_sign);
  }
  std::string AccountEmail() const override { return impl_->AccountEmail(); }
  std::string KeyId() const override { return impl_->KeyId(); }
  StatusOr<std::string> universe_domain(Options const& options) const override {
    return impl_->universe_domain(options);
  }
  StatusOr<std::string> universe_domain() const override {
    return impl_->universe_domain();
  }
  StatusOr<std::string> project_id(Options const& options) const override {
    return impl_->project_id(options);
  }
  StatusOr<std::string> project_id() const override {
    return impl_->project_id();
  }
  StatusOr<rest_internal::HttpHeader> AuthenticationHeader(
      TimePoint now) override {
    return impl_->AuthenticationHeader(now);
  }
  StatusOr<rest_internal::HttpHeader> AllowedLocationsHeader(
      TimePoint now, absl::string_view endpoint) override {
    return impl_->AllowedLocationsHeader(now, endpoint);
  }
  StatusOr<AccessToken> GetToken(TimePoint now) override {
    return impl_->GetToken(now);
  }
  oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const override {
    return impl_->AllowedLocationsRequest();
  }

 private:
  std::unique_ptr<Threads> threads_;
  std::shared_ptr<Credentials> impl_;
};

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_BACKGROUND_CREDENTIALS_H
