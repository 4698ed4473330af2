// Points in time as the tracing API passes them: a system-clock time for
// reporting and a steady-clock time for measuring durations. A default value
// (zero) means "now" wherever an API takes an optional timestamp.
#ifndef TW_OTEL_API_OPENTELEMETRY_COMMON_TIMESTAMP_H_
#define TW_OTEL_API_OPENTELEMETRY_COMMON_TIMESTAMP_H_

#include <chrono>
#include <cstdint>

namespace opentelemetry {
namespace common {

// Stores a wall-clock instant as a signed 64-bit count of nanoseconds, whatever tick the
// platform's system_clock uses. That covers roughly 292 years on either side of the epoch. Both
// conversions are implicit, so callers can pass and receive standard time points directly.
class SystemTimestamp {
 public:
  SystemTimestamp() noexcept = default;
  // A coarser clock converts exactly: 5 ticks of 100 ns are stored as 500.
  SystemTimestamp(const std::chrono::system_clock::time_point& tp) noexcept
      : nanos_since_epoch_(
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                tp.time_since_epoch())
                .count()) {}

  operator std::chrono::system_clock::time_point() const noexcept {
    // The cast truncates toward zero when the clock's tick is coarser than a nanosecond: 1250 ns
    // on a microsecond clock comes back as 1 us.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(nanos_since_epoch_)));
  }
  std::chrono::nanoseconds time_since_epoch() const noexcept {
    return std::chrono::nanoseconds(nanos_since_epoch_);
  }
  bool operator==(const SystemTimestamp& other) const noexcept {
    return nanos_since_epoch_ == other.nanos_since_epoch_;
  }
  bool operator!=(const SystemTimestamp& other) const noexcept {
    return !(*this == other);
  }

 private:
  // Zero is also the epoch itself, so a time point exactly at the epoch cannot be told from a
  // default value.
  std::int64_t nanos_since_epoch_ = 0;
};

// The steady_clock counterpart, kept as a separate type with no conversion between the two. The
// steady epoch is arbitrary, so a single value means little and only differences between two of
// them are useful.
class SteadyTimestamp {
 public:
  SteadyTimestamp() noexcept = default;
  SteadyTimestamp(const std::chrono::steady_clock::time_point& tp) noexcept
      : nanos_since_epoch_(
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                tp.time_since_epoch())
                .count()) {}

  operator std::chrono::steady_clock::time_point() const noexcept {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(nanos_since_epoch_)));
  }
  std::chrono::nanoseconds time_since_epoch() const noexcept {
    return std::chrono::nanoseconds(nanos_since_epoch_);
  }
  bool operator==(const SteadyTimestamp& other) const noexcept {
    return nanos_since_epoch_ == other.nanos_since_epoch_;
  }
  bool operator!=(const SteadyTimestamp& other) const noexcept {
    return !(*this == other);
  }

 private:
  std::int64_t nanos_since_epoch_ = 0;
};

}  // namespace common
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_COMMON_TIMESTAMP_H_
