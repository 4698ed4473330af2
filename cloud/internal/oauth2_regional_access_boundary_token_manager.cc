/*
 * Caches an allowed-locations answer, turns it into a request header and renews it through tasks
 * on a completion queue. AllowedLocationsHeader reads the cache under the mutex, has RefreshToken
 * prepare a task when the value is missing, expired or near its end, and queues that task after
 * unlocking. The task runs the retry loop on its own copies of the state and passes the outcome to
 * OnRefresh, which stores the value or starts a back-off timer and then clears the in-progress
 * flag. Since the task holds the manager weakly but shares the stop signal, destruction does not
 * wait for it.
 */
#include "cloud/internal/oauth2_regional_access_boundary_token_manager.h"

#include <condition_variable>
#include <type_traits>
#include <utility>
#include <variant>

#include "absl/strings/match.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/oauth2_universe_domain.h"
#include "cloud/internal/rest_retry_loop.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using Response = AllowedLocationsResponse;

constexpr char kHeaderName[] = "x-allowed-locations";
// A real answer that is cached like any other but produces no header. It differs from an empty
// string, which means that nothing is cached and a lookup is due.
constexpr char kNoLocations[] = "0x0";
constexpr auto kLifetime = std::chrono::hours(6);
// Has to stay below kLifetime: if the two were equal, a value just stored would ask for its own
// refresh straight away.
constexpr auto kRefreshAhead = std::chrono::hours(1);

// Spaces out whole refreshes after a failure. The pauses between attempts within one refresh come
// from a separate policy.
std::unique_ptr<internal::BackoffPolicy> DefaultFailureBackoff() {
  return std::make_unique<internal::ExponentialBackoffPolicy>(
      std::chrono::seconds(15), std::chrono::seconds(120), 1.75);
}

}  // namespace

// Lets the destructor cut short a refresh that is still retrying: the
// default sleeper waits on it, and each attempt checks it first.
struct RegionalAccessBoundaryTokenManager::StopSignal {
  std::mutex mu;
  std::condition_variable cv;
  bool stopped = false;

  void Stop() {
    {
      std::lock_guard<std::mutex> lk(mu);
      // Set under the mutex so that a sleeper cannot test the flag, miss the notification and then
      // wait out its full delay.
      stopped = true;
    }
    cv.notify_all();
  }
  bool Stopped() {
    std::lock_guard<std::mutex> lk(mu);
    return stopped;
  }
  void SleepFor(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lk(mu);
    // The predicate makes this return at once when the stop came before the wait, and ignores
    // spurious wake-ups.
    cv.wait_for(lk, delay, [this] { return stopped; });
  }
};

// One refresh, to be run once: the call operator moves the policies and the promise out of the
// object.
class RegionalAccessBoundaryTokenManager::RefreshTask {
 public:
  RefreshTask(std::weak_ptr<RegionalAccessBoundaryTokenManager> manager,
              promise<Status> done,
              oauth2_internal::AllowedLocationsRequest request,
              std::shared_ptr<MinimalIamCredentialsRest> stub,
              std::unique_ptr<RetryPolicy> retry,
              std::unique_ptr<internal::BackoffPolicy> backoff, Options options,
              internal::Sleeper sleeper, std::shared_ptr<StopSignal> stop)
      : manager_(std::move(manager)),
        done_(std::move(done)),
        request_(std::move(request)),
        stub_(std::move(stub)),
        retry_(std::move(retry)),
        backoff_(std::move(backoff)),
        options_(std::move(options)),
        sleeper_(std::move(sleeper)),
        stop_(std::move(stop)) {}

  void operator()() {
    // The lambdas capture these local copies rather than `this`, so they do not depend on the task
    // object.
    auto stub = stub_;
    auto stop = stop_;
    auto attempt = [stub, stop](rest_internal::RestContext&, Options const&,
                                oauth2_internal::AllowedLocationsRequest const& r)
        -> StatusOr<Response> {
      // kCancelled is a permanent failure under RetryTraits, so that policy ends the loop here
      // instead of pausing for another attempt.
      if (stop->Stopped()) {
        return Status(StatusCode::kCancelled,
                      "the allowed-locations manager was destroyed");
      }
      // The stub has one overload per request type but none for monostate, so that branch must be
      // discarded at compile time. The explicit return type gives every alternative the same
      // result type, as std::visit requires.
      return std::visit(
          [&stub](auto const& request) -> StatusOr<Response> {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
              return Status(StatusCode::kInternal,
                            "no allowed-locations request");
            } else {
              return stub->AllowedLocations(request);
            }
          },
          r);
    };
    internal::Sleeper sleeper = sleeper_;
    if (!sleeper) {
      sleeper = [stop](std::chrono::milliseconds d) { stop->SleepFor(d); };
    }
    auto result = internal::RestRetryLoop(std::move(retry_), std::move(backoff_),
                                          Idempotency::kIdempotent,
                                          attempt, options_, request_,
                                          "RefreshToken", std::move(sleeper));
    // Logged before the manager is looked up, so a failure is reported even when the manager is
    // already gone.
    if (!result) {
      KV_LOG(WARNING) << "AllowedLocations refresh failed with status="
                      << result.status();
    }
    // The shared pointer keeps the manager alive throughout OnRefresh. If the manager is gone, the
    // result and the promise are simply dropped.
    auto self = manager_.lock();
    if (!self) return;
    self->OnRefresh(std::move(result), std::move(done_));
  }

 private:
  std::weak_ptr<RegionalAccessBoundaryTokenManager> manager_;
  promise<Status> done_;
  oauth2_internal::AllowedLocationsRequest request_;
  std::shared_ptr<MinimalIamCredentialsRest> stub_;
  std::unique_ptr<RetryPolicy> retry_;
  std::unique_ptr<internal::BackoffPolicy> backoff_;
  Options options_;
  internal::Sleeper sleeper_;
  std::shared_ptr<StopSignal> stop_;
};

bool QualifiesForAllowedLocations(absl::string_view endpoint) {
  auto const domain = DefaultUniverseDomain();
  // The leading dot demands a label before the domain. The comparison is case-sensitive and looks
  // only at the end, so a scheme does not matter but a port or path after the domain disqualifies
  // the endpoint.
  if (!absl::EndsWith(endpoint, "." + domain)) return false;
  for (auto const* labels :
       {internal::kRegionalEndpointLabels, internal::kRegionalSandboxEndpointLabels,
        internal::kRegionalMtlsEndpointLabels,
        internal::kRegionalMtlsSandboxEndpointLabels}) {
    // Regional endpoints also end in the default domain and have passed the check above, so they
    // are ruled out by their longer suffix.
    if (absl::EndsWith(endpoint, "." + std::string(labels) + "." + domain)) {
      return false;
    }
  }
  return true;
}

// Supplies the usual policies: attempts for up to 60 seconds in all, with a back-off that starts
// at 1 second, doubles and is capped at 5.
RegionalAccessBoundaryTokenManager::RegionalAccessBoundaryTokenManager(
    std::shared_ptr<Credentials> credentials,
    std::shared_ptr<MinimalIamCredentialsRest> stub,
    internal::RestPureCompletionQueue cq, Options options,
    BackoffFactory failure_backoff_factory,
    std::shared_ptr<internal::SystemClock> clock, AllowedLocationsResponse initial)
    : RegionalAccessBoundaryTokenManager(
          std::move(credentials), std::move(stub), std::move(cq),
          std::move(options), std::move(failure_backoff_factory),
          std::move(clock), std::move(initial),
          std::make_unique<RefreshTokenLimitedTimeRetryPolicy>(
              std::chrono::milliseconds(60000)),
          std::make_unique<internal::ExponentialBackoffPolicy>(
              std::chrono::seconds(1), std::chrono::seconds(5), 2.0),
          internal::Sleeper()) {}

// A null clock or empty back-off factory is replaced by a default. A null stub or prototype is
// kept, and AllowedLocationsHeader then returns the empty header without starting a lookup.
RegionalAccessBoundaryTokenManager::RegionalAccessBoundaryTokenManager(
    std::shared_ptr<Credentials> credentials,
    std::shared_ptr<MinimalIamCredentialsRest> stub,
    internal::RestPureCompletionQueue cq, Options options,
    BackoffFactory failure_backoff_factory,
    std::shared_ptr<internal::SystemClock> clock, AllowedLocationsResponse initial,
    std::unique_ptr<RetryPolicy> retry_prototype,
    std::unique_ptr<internal::BackoffPolicy> backoff_prototype, internal::Sleeper sleeper)
    : credentials_(std::move(credentials)),
      cq_(std::move(cq)),
      options_(std::move(options)),
      clock_(clock ? std::move(clock) : std::make_shared<internal::SystemClock>()),
      retry_prototype_(std::move(retry_prototype)),
      backoff_prototype_(std::move(backoff_prototype)),
      failure_backoff_factory_(failure_backoff_factory
                                   ? std::move(failure_backoff_factory)
                                   : BackoffFactory(DefaultFailureBackoff)),
      stub_(std::move(stub)),
      cache_(std::move(initial)),
      sleeper_(std::move(sleeper)),
      stop_(std::make_shared<StopSignal>()) {
  // A supplied value counts as fetched now. Without one the expiry is irrelevant, since an empty
  // cache is never valid.
  if (!cache_.encoded_locations.empty()) expiry_ = clock_->Now() + kLifetime;
}

RegionalAccessBoundaryTokenManager::~RegionalAccessBoundaryTokenManager() {
  stop_->Stop();
  // A timer is held only from a failed refresh until RefreshToken consumes it, hence the check.
  if (backoff_timer_.valid()) backoff_timer_.cancel();
}

StatusOr<rest_internal::HttpHeader>
RegionalAccessBoundaryTokenManager::AllowedLocationsHeader(
    TimePoint now, absl::string_view endpoint) {
  auto const request = credentials_->AllowedLocationsRequest();
  if (std::holds_alternative<std::monostate>(request)) {
    return rest_internal::HttpHeader();
  }
  if (!QualifiesForAllowedLocations(endpoint)) return rest_internal::HttpHeader();
  if (!stub_ || !retry_prototype_ || !backoff_prototype_) {
    return rest_internal::HttpHeader();
  }

  std::unique_ptr<RefreshTask> task;
  rest_internal::HttpHeader header;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // OnRefresh fulfils the promise before it clears the flag, both under this mutex, so get()
    // cannot block here.
    if (!refresh_in_progress_ && refresh_result_.valid()) {
      // The outcome was already logged; only its slot is freed.
      (void)refresh_result_.get();
    }
    bool const valid = !cache_.encoded_locations.empty() && now < expiry_;
    if (valid) {
      // In the last hour the old value is still sent while its replacement is fetched. The task is
      // null when a refresh is running or a back-off holds.
      if (now > expiry_ - kRefreshAhead) task = RefreshToken(request);
      if (cache_.encoded_locations != kNoLocations) {
        header = rest_internal::HttpHeader(kHeaderName, cache_.encoded_locations);
      }
    } else {
      task = RefreshToken(request);
    }
  }
  if (task) {
    // The queue copies what it runs; the task itself holds move-only state.
    std::shared_ptr<RefreshTask> shared = std::move(task);
    cq_.RunAsync([shared] { (*shared)(); });
  }
  return header;
}

std::unique_ptr<RegionalAccessBoundaryTokenManager::RefreshTask>
RegionalAccessBoundaryTokenManager::RefreshToken(
    oauth2_internal::AllowedLocationsRequest const& request) {
  if (refresh_in_progress_) return nullptr;
  if (backoff_timer_.valid()) {
    // A zero wait only polls the timer. Until it has fired no refresh is prepared, and the caller
    // goes on without blocking.
    if (backoff_timer_.wait_for(std::chrono::seconds(0)) !=
        std::future_status::ready) {
      return nullptr;
    }
    (void)backoff_timer_.get();
  }
  promise<Status> done;
  refresh_result_ = done.get_future();
  refresh_in_progress_ = true;
  // weak_from_this() needs a manager owned by a shared_ptr; otherwise the pointer is empty and the
  // outcome is lost. The policies are cloned because a retry loop uses up their state.
  return std::make_unique<RefreshTask>(
      weak_from_this(), std::move(done), request, stub_,
      retry_prototype_->clone(), backoff_prototype_->clone(), options_,
      sleeper_, stop_);
}

void RegionalAccessBoundaryTokenManager::OnRefresh(
    StatusOr<AllowedLocationsResponse> result, promise<Status> done) {
  std::lock_guard<std::mutex> lk(mu_);
  if (result) {
    cache_ = *std::move(result);
    expiry_ = clock_->Now() + kLifetime;
    // Forgetting the policy makes the next failure start again from the shortest delay.
    failure_backoff_.reset();
    done.set_value(Status());
  } else {
    // A failure also discards a value that had not expired: if a refresh fails 10 minutes into the
    // last hour, the header stops although 50 minutes were left.
    cache_ = AllowedLocationsResponse{};
    // Kept across consecutive failures, so that the delays continue one growing series.
    if (!failure_backoff_) failure_backoff_ = failure_backoff_factory_();
    if (failure_backoff_) {
      backoff_timer_ = cq_.MakeRelativeTimer(failure_backoff_->OnCompletion());
    }
    done.set_value(std::move(result).status());
  }
  refresh_in_progress_ = false;
}

std::shared_ptr<RegionalAccessBoundaryTokenManager>
MakeRegionalAccessBoundaryTokenManager(std::shared_ptr<Credentials> credentials,
                                       HttpClientFactory client_factory,
                                       internal::RestPureCompletionQueue cq,
                                       Options options) {
  // Must come before the moves below, as it still needs `credentials` and `options`. The stub gets
  // the undecorated credentials, so a lookup does not go through this manager.
  auto stub = MakeMinimalIamCredentialsRestStub(credentials, options,
                                                std::move(client_factory));
  return std::make_shared<RegionalAccessBoundaryTokenManager>(
      std::move(credentials), std::move(stub), std::move(cq), std::move(options),
      DefaultFailureBackoff, std::make_shared<internal::SystemClock>(),
      AllowedLocationsResponse{});
}

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
