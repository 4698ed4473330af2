// The byte storage and operations shared by the fixed-size trace and span
// ids: N raw bytes, all zero meaning "invalid". `Derived` keeps each id its
// own type, so a span id never compares equal to (or converts to) a trace id.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_FIXED_SIZE_ID_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_FIXED_SIZE_ID_H_

#include <cstdint>
#include <cstring>

#include "opentelemetry/nostd/span.h"

namespace opentelemetry {
namespace trace {
namespace detail {

template <typename Derived, int N>
class FixedSizeId {
 public:
  static constexpr int kSize = N;

  FixedSizeId() noexcept : rep_{} {}
  explicit FixedSizeId(nostd::span<const std::uint8_t, kSize> id) noexcept {
    std::memcpy(rep_, id.data(), kSize);
  }

  // Writes 2 * kSize lower-case hexadecimal digits (no terminating zero).
  void ToLowerBase16(nostd::span<char, 2 * kSize> buffer) const noexcept {
    constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < kSize; ++i) {
      buffer[2 * i] = kHex[(rep_[i] >> 4) & 0xF];
      buffer[2 * i + 1] = kHex[rep_[i] & 0xF];
    }
  }

  nostd::span<const std::uint8_t, kSize> Id() const noexcept {
    return nostd::span<const std::uint8_t, kSize>(rep_);
  }

  bool IsValid() const noexcept {
    for (auto b : rep_) {
      if (b != 0) return true;
    }
    return false;
  }

  void CopyBytesTo(nostd::span<std::uint8_t, kSize> dest) const noexcept {
    std::memcpy(dest.data(), rep_, kSize);
  }

  friend bool operator==(const Derived& a, const Derived& b) noexcept {
    return std::memcmp(a.rep_, b.rep_, kSize) == 0;
  }
  friend bool operator!=(const Derived& a, const Derived& b) noexcept {
    return !(a == b);
  }

 private:
  std::uint8_t rep_[kSize];
};

}  // namespace detail
}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_FIXED_SIZE_ID_H_
