// A short ASCII text built on the stack: the text forms of numbers, dates,
// times and timestamps, which the converters write into the application's
// buffer without a heap string per cell.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_SHORT_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_SHORT_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ShortText {
 public:
  // Room for the longest form written here (a timestamp with a fraction of
  // ten digits is 30 characters, the shortest double at most 24).
  static constexpr std::size_t kCapacity = 64;

  absl::string_view view() const { return absl::string_view(data_, size_); }
  std::size_t size() const { return size_; }

  // Appends what fits of `text`.
  void Append(absl::string_view text) {
    for (char c : text) {
      if (size_ == kCapacity) return;
      data_[size_++] = c;
    }
  }
  void Append(char c) { Append(absl::string_view(&c, 1)); }
  // Decimal text of `value` (integers; the shortest round-trip text of a
  // double), as std::to_chars writes it.
  template <typename V>
  void AppendNumber(V value) {
    const auto result = std::to_chars(data_ + size_, data_ + kCapacity, value);
    if (result.ec == std::errc()) {
      size_ = static_cast<std::size_t>(result.ptr - data_);
    }
  }
  // `value` in decimal, zero-filled to at least `width` digits ("-" in
  // front of negatives, not counted in the width).
  void AppendZeroPadded(std::int64_t value, int width) {
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative
                                        ? 0 - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), magnitude);
    const auto count = static_cast<int>(end.ptr - digits);
    if (negative) Append('-');
    for (int i = count; i < width; ++i) Append('0');
    Append(absl::string_view(digits, static_cast<std::size_t>(count)));
  }

  // The text in UTF-16, one unit per (ASCII) byte, written into `out`.
  std::u16string_view Widened(char16_t (&out)[kCapacity]) const {
    for (std::size_t i = 0; i < size_; ++i) {
      out[i] = static_cast<char16_t>(static_cast<unsigned char>(data_[i]));
    }
    return std::u16string_view(out, size_);
  }

 private:
  char data_[kCapacity];
  std::size_t size_ = 0;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_SHORT_TEXT_H_
