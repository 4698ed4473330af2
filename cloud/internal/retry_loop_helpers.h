// What the retry loops of the service connections are built from: the
// decision taken after a failed attempt and the statuses that end a loop.
//
// A loop clones the retry and backoff policies of the call, runs attempts
// while the retry policy is not exhausted, and after each failure either
// sleeps the delay that `NextRetryDelay` returns or ends with its status. A
// loop left without success ends with `RetryLoopFinalError`. Every ending
// status names the loop's location and why it stopped ("cancelled",
// "non-idempotent", "permanent-error" or "retry-policy-exhausted") in its
// error metadata.
#ifndef KORVEL_CLOUD_INTERNAL_RETRY_LOOP_HELPERS_H
#define KORVEL_CLOUD_INTERNAL_RETRY_LOOP_HELPERS_H

#include <chrono>
#include <functional>
#include <string>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/idempotency.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace internal {

// Waits between attempts; the loops pass one that blocks the calling thread.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

// The time to wait before the next attempt, or the status that ends the
// loop. `enable_server_retries` honours a server's retry delay.
StatusOr<std::chrono::milliseconds> NextRetryDelay(
    Status const& status, char const* location, RetryPolicy& retry_policy,
    BackoffPolicy& backoff_policy, Idempotency idempotency,
    bool enable_server_retries);

// The exhausted error when `exhausted`, else the permanent error.
Status RetryLoopFinalError(bool exhausted, Status status, char const* location);

Status RetryLoopNonIdempotentError(Status status, char const* location);
Status RetryLoopPermanentError(Status status, char const* location);
Status RetryLoopPolicyExhaustedError(Status status, char const* location);
Status RetryLoopCancelled(Status status, char const* location);
// The loop gave up because no attempt reached the service within its limit.
Status RetryLoopUnreachableError(Status status, char const* location,
                                 std::chrono::milliseconds limit);
// The call's control stopped the loop (`stop` is its status); the last
// attempt's error, when there was one, is kept in the message.
Status RetryLoopStopped(Status stop, Status const& last, char const* location);

// The sleeper the loops call between attempts. With tracing off in
// `options` this is `sleeper` itself; with tracing on every real wait runs
// inside a client span called `span_name` (a zero delay makes no span).
Sleeper MakeBackoffSleeper(Options const& options, Sleeper sleeper,
                           std::string span_name);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_RETRY_LOOP_HELPERS_H
