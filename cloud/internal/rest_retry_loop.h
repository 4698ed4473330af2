// The synchronous retry loop of the REST connections.
//
// Every operation of a REST connection runs through `RestRetryLoop`: while
// the retry policy is not exhausted it makes one attempt with a fresh
// per-call context; a success is returned at once; a failed non-idempotent
// call is never sent again; a failure the policy accepts is followed by the
// backoff policy's delay, slept on the calling thread. A loop that gives up
// returns the exhausted error when the policy is exhausted, otherwise the
// permanent error (both keep the last error's code and name the operation).
// A policy exhausted before the first attempt gives DEADLINE_EXCEEDED.
//
// The sleeper is a parameter so that tests can observe the delays; by
// default it blocks the calling thread.
#ifndef KORVEL_CLOUD_INTERNAL_REST_RETRY_LOOP_H
#define KORVEL_CLOUD_INTERNAL_REST_RETRY_LOOP_H

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// Blocks the calling thread for the given delay.
inline void SleepFor(std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
}

// The loop over any per-call context type that is made from a copy of the
// call's options. `call` takes (Context&, Options const&, Request const&).
template <typename Context, typename Functor, typename Request>
auto RetryLoopWithContext(std::unique_ptr<RetryPolicy> retry_policy,
                          std::unique_ptr<BackoffPolicy> backoff_policy,
                          Idempotency idempotency, Functor&& call,
                          Options const& options, Request const& request,
                          char const* location, Sleeper sleeper = {})
    -> std::invoke_result_t<Functor&, Context&, Options const&,
                            Request const&> {
  if (!sleeper) sleeper = SleepFor;
  auto sleep = MakeBackoffSleeper(options, std::move(sleeper), "Backoff");
  Status last_status;
  while (!retry_policy->IsExhausted()) {
    Context context(options);
    auto result = call(context, options, request);
    if (result.ok()) return result;
    last_status = std::move(result).status();
    if (idempotency == Idempotency::kNonIdempotent) {
      return RetryLoopNonIdempotentError(std::move(last_status), location);
    }
    if (!retry_policy->OnFailure(last_status)) break;
    sleep(backoff_policy->OnCompletion());
  }
  if (retry_policy->IsExhausted()) {
    return RetryLoopPolicyExhaustedError(std::move(last_status), location);
  }
  return RetryLoopPermanentError(std::move(last_status), location);
}

// The loop of the REST connections: each attempt gets a fresh
// `RestContext` holding a copy of the options and no headers.
template <typename Functor, typename Request>
auto RestRetryLoop(std::unique_ptr<RetryPolicy> retry_policy,
                   std::unique_ptr<BackoffPolicy> backoff_policy,
                   Idempotency idempotency, Functor&& call,
                   Options const& options, Request const& request,
                   char const* location, Sleeper sleeper = {}) {
  return RetryLoopWithContext<rest_internal::RestContext>(
      std::move(retry_policy), std::move(backoff_policy), idempotency,
      std::forward<Functor>(call), options, request, location,
      std::move(sleeper));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_RETRY_LOOP_H
