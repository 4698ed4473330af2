// An 8-byte span id. All zero bytes is the invalid id.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_

#include <cstdint>
#include <cstring>

#include "opentelemetry/nostd/span.h"

namespace opentelemetry {
namespace trace {

class SpanId final {
 public:
  static constexpr int kSize = 8;

  SpanId() noexcept : rep_{} {}
  explicit SpanId(nostd::span<const std::uint8_t, kSize> id) noexcept {
    std::memcpy(rep_, id.data(), kSize);
  }

  // Writes 16 lower-case hexadecimal digits (no terminating zero).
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

  bool operator==(const SpanId& that) const noexcept {
    return std::memcmp(rep_, that.rep_, kSize) == 0;
  }
  bool operator!=(const SpanId& that) const noexcept { return !(*this == that); }

 private:
  std::uint8_t rep_[kSize];
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_ID_H_
