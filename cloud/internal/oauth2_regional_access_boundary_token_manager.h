// A credentials decorator that supplies the "x-allowed-locations" header:
// the allowed locations of the caller's principal, as the IAM credentials
// service reports them.
//
// Lookups run in the background on a completion queue and never delay a
// request: a request gets the cached value while it is valid (6 hours from
// the fetch; a refresh starts in the last hour) and no header otherwise.
// Only global endpoints of the default universe domain get the header. A
// failed lookup empties the cache, is logged at WARNING and holds off the
// next attempt by a growing back-off. Every other operation passes through
// to the wrapped credentials.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_REGIONAL_ACCESS_BOUNDARY_TOKEN_MANAGER_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_REGIONAL_ACCESS_BOUNDARY_TOKEN_MANAGER_H

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/future.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/clock.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"
#include "cloud/internal/rest_completion_queue_impl.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// True for an endpoint ending in "." + the default universe domain and not
// in one of the regional-endpoint domains built on it.
bool QualifiesForAllowedLocations(absl::string_view endpoint);

class RegionalAccessBoundaryTokenManager
    : public Credentials,
      public std::enable_shared_from_this<RegionalAccessBoundaryTokenManager> {
 public:
  // Only UNAVAILABLE is worth another attempt.
  struct RetryTraits {
    static bool IsPermanentFailure(Status const& status) {
      return status.code() != StatusCode::kUnavailable;
    }
  };
  class RefreshTokenRetryPolicy : public RetryPolicy {};
  class RefreshTokenLimitedTimeRetryPolicy : public RefreshTokenRetryPolicy {
   public:
    explicit RefreshTokenLimitedTimeRetryPolicy(
        std::chrono::milliseconds maximum_duration)
        : impl_(maximum_duration) {}
    bool OnFailure(Status const& status) override {
      return impl_.OnFailure(status);
    }
    bool IsExhausted() const override { return impl_.IsExhausted(); }
    bool IsPermanentFailure(Status const& status) const override {
      return impl_.IsPermanentFailure(status);
    }
    std::unique_ptr<RetryPolicy> clone() const override {
      return std::make_unique<RefreshTokenLimitedTimeRetryPolicy>(
          impl_.maximum_duration());
    }

   private:
    internal::LimitedTimeRetryPolicy<RetryTraits> impl_;
  };

  using BackoffFactory = std::function<std::unique_ptr<internal::BackoffPolicy>()>;

  RegionalAccessBoundaryTokenManager(
      std::shared_ptr<Credentials> credentials,
      std::shared_ptr<MinimalIamCredentialsRest> stub,
      internal::RestPureCompletionQueue cq, Options options,
      BackoffFactory failure_backoff_factory,
      std::shared_ptr<internal::SystemClock> clock,
      AllowedLocationsResponse initial);
  // The same with the retry and backoff prototypes and the retry loop's
  // sleeper chosen by the caller (tests); an empty sleeper waits on the
  // manager's own stop signal.
  RegionalAccessBoundaryTokenManager(
      std::shared_ptr<Credentials> credentials,
      std::shared_ptr<MinimalIamCredentialsRest> stub,
      internal::RestPureCompletionQueue cq, Options options,
      BackoffFactory failure_backoff_factory,
      std::shared_ptr<internal::SystemClock> clock,
      AllowedLocationsResponse initial,
      std::unique_ptr<RetryPolicy> retry_prototype,
      std::unique_ptr<internal::BackoffPolicy> backoff_prototype,
      internal::Sleeper sleeper);
  // Cancels a pending back-off timer and stops a running refresh at its
  // next attempt or sleep; the refresh leaves the gone manager alone.
  ~RegionalAccessBoundaryTokenManager() override;

  StatusOr<std::vector<std::uint8_t>> SignBlob(
      std::optional<std::string> const& signing_service_account,
      std::string const& string_to_sign) const override {
    return credentials_->SignBlob(signing_service_account, string_to_sign);
  }
  std::string AccountEmail() const override {
    return credentials_->AccountEmail();
  }
  std::string KeyId() const override { return credentials_->KeyId(); }
  StatusOr<std::string> universe_domain(Options const& options) const override {
    return credentials_->universe_domain(options);
  }
  StatusOr<std::string> universe_domain() const override {
    return credentials_->universe_domain();
  }
  StatusOr<std::string> project_id(Options const& options) const override {
    return credentials_->project_id(options);
  }
  StatusOr<std::string> project_id() const override {
    return credentials_->project_id();
  }
  StatusOr<rest_internal::HttpHeader> AuthenticationHeader(
      TimePoint now) override {
    return credentials_->AuthenticationHeader(now);
  }
  StatusOr<AccessToken> GetToken(TimePoint now) override {
    return credentials_->GetToken(now);
  }
  oauth2_internal::AllowedLocationsRequest AllowedLocationsRequest()
      const override {
    return credentials_->AllowedLocationsRequest();
  }
  // Never an error: the header, or the empty header (skipped by callers).
  StatusOr<rest_internal::HttpHeader> AllowedLocationsHeader(
      TimePoint now, absl::string_view endpoint) override;

  struct StopSignal;

 private:
  class RefreshTask;
  friend class RefreshTask;

  // Prepares a refresh for `request` when none is running and no back-off
  // holds; called with the mutex held. The caller queues the task after
  // releasing the mutex: a queue that is shut down runs it at once on the
  // calling thread, which then must not hold the mutex.
  std::unique_ptr<RefreshTask> RefreshToken(
      oauth2_internal::AllowedLocationsRequest const& request);
  void OnRefresh(StatusOr<AllowedLocationsResponse> result,
                 promise<Status> done);

  std::mutex mu_;
  std::shared_ptr<Credentials> credentials_;
  internal::RestPureCompletionQueue cq_;
  Options options_;
  std::shared_ptr<internal::SystemClock> clock_;
  std::unique_ptr<RetryPolicy> retry_prototype_;
  std::unique_ptr<internal::BackoffPolicy> backoff_prototype_;
  BackoffFactory failure_backoff_factory_;
  std::unique_ptr<internal::BackoffPolicy> failure_backoff_;
  std::shared_ptr<MinimalIamCredentialsRest> stub_;
  future<StatusOr<std::chrono::system_clock::time_point>> backoff_timer_;
  std::chrono::system_clock::time_point expiry_{};
  AllowedLocationsResponse cache_;
  future<Status> refresh_result_;
  bool refresh_in_progress_ = false;
  internal::Sleeper sleeper_;
  std::shared_ptr<StopSignal> stop_;
};

// The manager over `credentials`, with an IAM stub authorised by them.
std::shared_ptr<RegionalAccessBoundaryTokenManager>
MakeRegionalAccessBoundaryTokenManager(std::shared_ptr<Credentials> credentials,
                                       HttpClientFactory client_factory,
                                       internal::RestPureCompletionQueue cq,
                                       Options options);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_REGIONAL_ACCESS_BOUNDARY_TOKEN_MANAGER_H
