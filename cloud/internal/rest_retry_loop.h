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
// A call control in the options bounds the loop: it is checked before each
// attempt, the sleeps wait on it (a cancel wakes them, the deadline cuts
// them short) and an attempt it stopped ends the loop. While no attempt
// has reached the service at all the loop gives up after the unreachable
// limit (two minutes unless the options say otherwise), whatever the
// policy would allow.
//
// The sleeper is a parameter so that tests can observe the delays; by
// default it blocks the calling thread.
#ifndef KORVEL_CLOUD_INTERNAL_REST_RETRY_LOOP_H
#define KORVEL_CLOUD_INTERNAL_REST_RETRY_LOOP_H

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/call_control.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/internal/transport_failure.h"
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
  auto const control = FindCallControl(options);
  auto const unreachable_limit =
      options.has<UnreachableRetryLimitOption>()
          ? options.get<UnreachableRetryLimitOption>()
          : std::chrono::milliseconds(kDefaultUnreachableRetryLimit);
  auto const start = std::chrono::steady_clock::now();
  bool reached = false;
  Status last_status;
  while (!retry_policy->IsExhausted()) {
    if (control) {
      auto stop = control->Check();
      if (!stop.ok()) return RetryLoopStopped(std::move(stop), last_status, location);
    }
    Context context(options);
    auto result = call(context, options, request);
    if (result.ok()) return result;
    last_status = std::move(result).status();
    if (IsCallCancelled(last_status) || IsCallDeadlineExpired(last_status)) {
      return last_status;
    }
    if (idempotency == Idempotency::kNonIdempotent) {
      return RetryLoopNonIdempotentError(std::move(last_status), location);
    }
    if (!retry_policy->OnFailure(last_status)) break;
    auto delay = backoff_policy->OnCompletion();
    if (!IsServiceUnreachable(last_status)) reached = true;
    if (!reached) {
      auto const left = unreachable_limit -
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start);
      if (left.count() <= 0) {
        return RetryLoopUnreachableError(std::move(last_status), location,
                                         unreachable_limit);
      }
      delay = (std::min)(delay, left);
    }
    if (control) {
      auto stop = control->Wait(delay);
      if (!stop.ok()) return RetryLoopStopped(std::move(stop), last_status, location);
    } else {
      sleep(delay);
    }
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
