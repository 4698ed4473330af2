// The service-client interface's own retry layer around one service call.
//
// It repeats a call that the service refused for exceeding rate limits
// (PERMISSION_DENIED whose message contains "Exceeded rate limits") or whose
// deadline expired, waiting with exponential backoff between attempts, and
// returns the outcome of the last attempt. Each attempt runs the REST
// connection's own retry loop inside it.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_WITH_RETRY_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_WITH_RETRY_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/call_control.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/internal/retry_loop_helpers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/status.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

// Waits between attempts; blocks the calling thread unless replaced.
using Sleeper = ::korvel::cloud::internal::Sleeper;

// The delays of the four retrying operations.
inline constexpr std::int64_t kRetryInitialDelayMs = 500;
inline constexpr std::int64_t kRetryMaximumDelayMs = 20000;
inline constexpr double kRetryScaling = 2.0;

namespace call_with_retry_internal {

// Rate-limit refusals and expired deadlines are worth another attempt. A
// deadline the connection's own retry loop already used up is not: that
// loop ran for its whole retry time.
inline bool IsRetried(const Status& status) {
  // A call its bound stopped, or one that never reached the service
  // within the connection's limit, is over.
  if (::korvel::cloud::internal::IsCallCancelled(status) ||
      ::korvel::cloud::internal::IsCallDeadlineExpired(status) ||
      ::korvel::cloud::internal::IsServiceUnreachable(status)) {
    return false;
  }
  if (status.code() == StatusCode::kPermissionDenied) {
    return status.message().find("Exceeded rate limits") != std::string::npos;
  }
  if (status.code() != StatusCode::kDeadlineExceeded) return false;
  const auto& metadata = status.error_info().metadata();
  const auto reason = metadata.find("kvtool-cpp.retry.reason");
  return reason == metadata.end() ||
         reason->second != "retry-policy-exhausted";
}

inline void SleepFor(const Sleeper& sleeper, std::chrono::milliseconds d) {
  // The thread's bound cuts the wait short.
  if (const auto& bound = CurrentCallBound()) {
    (void)bound->Wait(d);
    return;
  }
  if (sleeper) {
    sleeper(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

}  // namespace call_with_retry_internal

// Calls `call()` (returning StatusOr<T>) up to 1 + `max_retries` times.
// A negative `max_retries` makes no call and returns the unset result
// (UNKNOWN "default"). Throws std::invalid_argument only for backoff
// parameters that make no schedule.
template <typename Callable>
auto CallWithRetry(Callable&& call, const std::string& operation_name,
                   std::int32_t max_retries, std::int64_t initial_delay_ms,
                   std::int64_t maximum_delay_ms, double scaling,
                   Sleeper sleeper = {}) -> decltype(call()) {
  ::korvel::cloud::internal::ExponentialBackoffPolicy backoff(
      std::chrono::milliseconds(initial_delay_ms),
      std::chrono::milliseconds(maximum_delay_ms), scaling);
  decltype(call()) result;
  if (max_retries < 0) return result;
  for (std::int32_t attempt = 0;; ++attempt) {
    result = call();
    if (result.ok()) {
      TW_LOG(INFO) << operation_name << " succeeded on attempt " << attempt;
      return result;
    }
    if (!call_with_retry_internal::IsRetried(result.status())) {
      TW_LOG(WARNING) << operation_name
                      << " failed permanently: " << result.status();
      return result;
    }
    if (attempt >= max_retries) return result;
    const auto delay = backoff.OnCompletion();
    TW_LOG(WARNING) << operation_name << " failed (attempt " << attempt
                    << "): " << result.status() << " -- retrying after "
                    << delay.count() << "ms";
    call_with_retry_internal::SleepFor(sleeper, delay);
  }
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_WITH_RETRY_H_
