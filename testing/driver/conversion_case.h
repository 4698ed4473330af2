// One row of a result-conversion case table and its check.
//
// A row names a cell, a C type and a buffer length, and the outcome: the
// bytes the target must start with, the length/indicator and the SQLSTATE.
// `ExpectConversion` runs the converter into a `GuardedBuffer` of that
// length and checks the outcome, both guards, and that nothing was written
// past the expected bytes.
#ifndef TW_TESTING_DRIVER_CONVERSION_CASE_H_
#define TW_TESTING_DRIVER_CONVERSION_CASE_H_

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "testing/driver/guarded_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

inline constexpr SQLLEN kUnset = GuardedBuffer::kUnsetLength;

struct ConversionCase {
  std::string label;
  DSValue cell;
  SQLSMALLINT c_type;
  // The buffer length passed; the guarded target has this size (or 8 bytes
  // for a negative length).
  SQLLEN buffer_length;
  // The target's expected leading bytes; everything after must be
  // untouched.
  std::string bytes;
  SQLLEN indicator = kUnset;
  std::string state;  // "" for success
  std::string message = {};  // checked when not empty
};

void ExpectConversion(ResultConverter convert, const ConversionCase& c);

// The UTF-16 bytes of `text`, with a terminator unless told otherwise.
std::string Wide(std::u16string_view text, bool terminated = true);
// "text" and its zero byte.
std::string Terminated(absl::string_view text);
// The object representation of a value.
template <typename T>
std::string Bytes(const T& value) {
  std::string out(sizeof(T), '\0');
  std::memcpy(&out[0], &value, sizeof(T));
  return out;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_CONVERSION_CASE_H_
