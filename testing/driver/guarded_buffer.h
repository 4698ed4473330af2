// An application buffer for conversion tests, fenced by guard bytes.
//
// The target of `size` bytes sits in one heap block between two guards of
// a known pattern, and starts filled with a second pattern, so that a test
// can check that a converter wrote nothing before or after the target and
// nothing past the length it reported. A size of 0 still gives a distinct,
// guarded address.
//
//   GuardedBuffer out(11);
//   ... Convert(cell, out.Application(SQL_C_CHAR)) ...
//   EXPECT_TRUE(out.GuardsIntact());
//   EXPECT_TRUE(out.UntouchedFrom(11));
//
// `ExactCell` builds a cell whose bytes sit in an allocation of exactly
// their size, so that AddressSanitizer reports a read past them.
#ifndef TW_TESTING_DRIVER_GUARDED_BUFFER_H_
#define TW_TESTING_DRIVER_GUARDED_BUFFER_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

class GuardedBuffer {
 public:
  static constexpr std::size_t kGuardBytes = 32;
  static constexpr unsigned char kGuardByte = 0xA5;
  static constexpr unsigned char kFillByte = 0xCD;
  // What the length/indicator holds before a conversion.
  static constexpr SQLLEN kUnsetLength = -12345;

  explicit GuardedBuffer(std::size_t size);

  void* data() { return block_.get() + kGuardBytes; }
  const unsigned char* bytes() const { return block_.get() + kGuardBytes; }
  std::size_t size() const { return size_; }
  SQLLEN length() const { return length_; }
  SQLLEN* length_indicator() { return &length_; }

  // The buffer as a converter's destination: this target, `buffer_length`
  // (the real size unless given) and this length/indicator.
  ApplicationBuffer Application(SQLSMALLINT c_type);
  ApplicationBuffer Application(SQLSMALLINT c_type, SQLLEN buffer_length);

  // Both guards still hold their pattern.
  bool GuardsIntact() const;
  // The target bytes from `offset` to its end still hold the fill pattern.
  bool UntouchedFrom(std::size_t offset) const;
  // Nothing at all was written to the target.
  bool Untouched() const { return UntouchedFrom(0); }

  // The first `count` target bytes.
  std::string Prefix(std::size_t count) const;
  // The target read as UTF-16 up to its first zero unit (or its end).
  std::u16string WideText() const;
  // The target's first sizeof(T) bytes as a T.
  template <typename T>
  T As() const {
    T value;
    std::memcpy(&value, bytes(), sizeof(T));
    return value;
  }

 private:
  std::size_t size_;
  std::unique_ptr<unsigned char[]> block_;
  SQLLEN length_ = kUnsetLength;
};

// A non-NULL cell holding exactly `bytes`, in an allocation of that size.
DSValue ExactCell(absl::string_view bytes);
// The same for the object representation of a fixed-size value.
template <typename T>
DSValue ExactObjectCell(const T& value) {
  return ExactCell(absl::string_view(reinterpret_cast<const char*>(&value),
                                     sizeof(T)));
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_GUARDED_BUFFER_H_
