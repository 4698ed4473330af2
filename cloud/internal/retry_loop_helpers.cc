/*
 * Turns a failed attempt into either a delay before the next one or the status that ends the retry
 * loop. NextRetryDelay reports the failure to the retry policy, then weighs the server's delay,
 * idempotency and exhaustion in that order. The error functions copy the last error under a new
 * message through Rewrap; several build a fresh error when the last status is OK.
 * MakeBackoffSleeper decides once whether waits are traced. No state is kept here: it lives in the
 * policies passed by reference.
 */
#include "cloud/internal/retry_loop_helpers.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using Metadata = std::unordered_map<std::string, std::string>;

// Both C strings must be non-null, since each is assigned to a std::string.
Metadata RetryMetadata(Status const& status, char const* location,
                       char const* reason) {
  Metadata m;
  m["kvtool-cpp.retry.original-message"] = status.message();
  m["kvtool-cpp.retry.function"] = location;
  m["kvtool-cpp.retry.reason"] = reason;
  return m;
}

// The last error's code and details under a new message, with `extra` set
// in its metadata (replacing keys already there). Retry info and payloads
// are not carried over.
Status Rewrap(Status const& status, char const* prefix, Metadata extra) {
  auto const& info = status.error_info();
  // A copy, so the last error's own map stays as it was. A function name left there by an earlier
  // wrapping is replaced below, while unrelated keys survive.
  auto metadata = info.metadata();
  for (auto& kv : extra) metadata[kv.first] = std::move(kv.second);
  return Status(status.code(), prefix + status.message(),
                ErrorInfo(info.reason(), info.domain(), std::move(metadata)));
}

// The result of WithMetadata is dropped, so the pairs gather in `b` itself.
ErrorInfoBuilder WithAll(ErrorInfoBuilder b, Metadata extra) {
  for (auto& kv : extra) b.WithMetadata(kv.first, std::move(kv.second));
  return b;
}

}  // namespace

Status RetryLoopNonIdempotentError(Status status, char const* location) {
  // OK passes through unchanged, so a caller that needs an error must check for it, as
  // NextRetryDelay does.
  if (status.ok()) return status;
  return Rewrap(status, "Error in non-idempotent operation: ",
                RetryMetadata(status, location, "non-idempotent"));
}

Status RetryLoopPermanentError(Status status, char const* location) {
  auto metadata = RetryMetadata(status, location, "permanent-error");
  if (status.ok()) {
    // KV_ERROR_INFO() is expanded in this function, not in a shared helper, because it records the
    // enclosing function's name.
    return UnknownError(
        "Retry policy treats kOk as permanent error",
        WithAll(KV_ERROR_INFO(), std::move(metadata)));
  }
  return Rewrap(status, "Permanent error, with a last message of ",
                std::move(metadata));
}

Status RetryLoopPolicyExhaustedError(Status status, char const* location) {
  auto metadata = RetryMetadata(status, location, "retry-policy-exhausted");
  // "true" marks a policy that ran out with no failed attempt to report.
  metadata["kvtool-cpp.retry.on-entry"] = status.ok() ? "true" : "false";
  if (status.ok()) {
    return DeadlineExceededError(
        "Retry policy exhausted before first request attempt",
        WithAll(KV_ERROR_INFO(), std::move(metadata)));
  }
  return Rewrap(status, "Retry policy exhausted, with a last message of ",
                std::move(metadata));
}

Status RetryLoopUnreachableError(Status status, char const* location,
                                 std::chrono::milliseconds limit) {
  // The cast drops the fraction, so a limit of 2500 ms reads "2s".
  auto const seconds =
      std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  // The temporary string lives until the full expression ends, so the pointer stays valid
  // throughout Rewrap.
  return Rewrap(status,
                ("Gave up after " + std::to_string(seconds) +
                 "s without reaching the service: ")
                    .c_str(),
                RetryMetadata(status, location, "unreachable"));
}

// Code, reason and domain come from `stop`; `last` adds only its message. With "stopped" and "no
// such table" the text becomes "stopped; the last attempt failed: no such table".
Status RetryLoopStopped(Status stop, Status const& last,
                        char const* location) {
  auto const& info = stop.error_info();
  auto metadata = info.metadata();
  metadata["kvtool-cpp.retry.function"] = location;
  auto message = stop.message();
  if (!last.ok()) message += "; the last attempt failed: " + last.message();
  return Status(stop.code(), std::move(message),
                ErrorInfo(info.reason(), info.domain(), std::move(metadata)));
}

Status RetryLoopCancelled(Status status, char const* location) {
  auto metadata = RetryMetadata(status, location, "cancelled");
  // Only this branch yields kCancelled. After a failed attempt the last error's code is kept, and
  // the cancellation shows in the message and metadata.
  if (status.ok()) {
    return CancelledError(
        "Retry policy cancelled",
        WithAll(KV_ERROR_INFO(), std::move(metadata)));
  }
  return Rewrap(status, "Retry loop cancelled, with a last message of ",
                std::move(metadata));
}

Status RetryLoopFinalError(bool exhausted, Status status,
                           char const* location) {
  if (exhausted) {
    return RetryLoopPolicyExhaustedError(std::move(status), location);
  }
  return RetryLoopPermanentError(std::move(status), location);
}

Sleeper MakeBackoffSleeper(Options const& options, Sleeper sleeper,
                           std::string span_name) {
  if (!TracingEnabled(options)) return sleeper;
  // The closure owns the sleeper and the name because it outlives this call; each wait then opens
  // its own span.
  return [sleeper = std::move(sleeper),
          name = std::move(span_name)](std::chrono::milliseconds delay) {
    if (delay == std::chrono::milliseconds(0)) return sleeper(delay);
    auto span = MakeSpan(name, ClientSpanOptions());
    sleeper(delay);
    span->End();
  };
}

StatusOr<std::chrono::milliseconds> NextRetryDelay(
    Status const& status, char const* location, RetryPolicy& retry_policy,
    BackoffPolicy& backoff_policy, Idempotency idempotency,
    bool enable_server_retries) {
  // Always asked first, so that stateful policies see every failure.
  auto const may_retry = retry_policy.OnFailure(status);
  if (enable_server_retries) {
    // Checked before idempotency and `may_retry`, so a server delay allows a retry even of a
    // permanent or non-idempotent failure; only exhaustion overrules it.
    if (auto const info = GetRetryInfo(status)) {
      if (retry_policy.IsExhausted()) {
        return RetryLoopPolicyExhaustedError(status, location);
      }
      // Advance the backoff range even though the server's delay wins.
      (void)backoff_policy.OnCompletion();
      // Finer units are cut off, not rounded: 1500999 microseconds become 1500 ms.
      return std::chrono::duration_cast<std::chrono::milliseconds>(
          info->retry_delay());
    }
  }
  if (idempotency == Idempotency::kNonIdempotent) {
    auto error = RetryLoopNonIdempotentError(status, location);
    // An OK "failure" must still end the loop with an error, not throw from
    // the StatusOr conversion.
    if (error.ok()) error = RetryLoopPermanentError(status, location);
    return error;
  }
  if (may_retry) return backoff_policy.OnCompletion();
  // `may_retry` is false for both endings, so the policy is asked again to tell running out from a
  // permanent failure.
  if (retry_policy.IsExhausted()) {
    return RetryLoopPolicyExhaustedError(status, location);
  }
  return RetryLoopPermanentError(status, location);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
