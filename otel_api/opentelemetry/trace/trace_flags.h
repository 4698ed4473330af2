// The 8 trace-flag bits of a span context; bit 0 is "sampled".
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_FLAGS_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_FLAGS_H_

#include <cstdint>

#include "opentelemetry/nostd/span.h"

namespace opentelemetry {
namespace trace {

class TraceFlags final {
 public:
  static constexpr std::uint8_t kIsSampled = 1;

  TraceFlags() noexcept : rep_(0) {}
  explicit TraceFlags(std::uint8_t flags) noexcept : rep_(flags) {}

  // Tests bit 0 alone, so other bits do not matter: 0x03 is sampled, 0x02 is not.
  bool IsSampled() const noexcept { return (rep_ & kIsSampled) != 0; }

  // Writes 2 lower-case hexadecimal digits.
  void ToLowerBase16(nostd::span<char, 2> buffer) const noexcept {
    constexpr char kHex[] = "0123456789abcdef";
    // The high four bits come first, so 0x01 gives "01" and 0xA3 gives "a3". No terminating zero
    // is written.
    buffer[0] = kHex[(rep_ >> 4) & 0xF];
    buffer[1] = kHex[rep_ & 0xF];
  }

  std::uint8_t flags() const noexcept { return rep_; }

  // Compares all 8 bits, so 0x01 and 0x03 differ although both are sampled.
  bool operator==(const TraceFlags& that) const noexcept {
    return rep_ == that.rep_;
  }
  bool operator!=(const TraceFlags& that) const noexcept {
    return !(*this == that);
  }

 private:
  std::uint8_t rep_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_TRACE_FLAGS_H_
