// The destination of one value conversion, and the rules every result
// converter shares.
//
// The fetch and SQLGetData paths build an `ApplicationBuffer` for each
// cell and hand it, with the cell, to the converter of the cell's type
// (result_converters.h). Before a converter runs, the caller has stored the
// cell's byte length through the length/indicator; a converter that writes
// no length leaves that value.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_APPLICATION_BUFFER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_APPLICATION_BUFFER_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The precision and scale an application asked for SQL_C_NUMERIC values
// in its row descriptor.
struct NumericShape {
  SQLSMALLINT precision = 0;
  SQLSMALLINT scale = 0;
};

struct ApplicationBuffer {
  // The application's C type identifier.
  SQLSMALLINT c_type = SQL_C_CHAR;
  // Where the value goes; may be null.
  void* target = nullptr;
  // The size of the target in bytes (for SQL_C_WCHAR too).
  SQLLEN buffer_length = 0;
  // Receives the value's length in bytes; may be null.
  SQLLEN* length_indicator = nullptr;
  // For SQL_C_NUMERIC: the precision and scale the application set; none
  // when it left them to the driver (each value then keeps its own).
  std::optional<NumericShape> numeric_shape;

  // The buffer length in UTF-16 characters (bytes / 2, rounded down; 0 for
  // a negative length), saturated at the wide writers' 32-bit range.
  SQLINTEGER WideCapacity() const;
  // Stores `length` through the length/indicator when there is one.
  void SetLength(SQLLEN length) const {
    if (length_indicator != nullptr) *length_indicator = length;
  }
};

// Whether the converter of `type` accepts `c_type`. Every other C type gets
// the converter's answer for unsupported types. The ODBC 2 date and time
// codes, SQL_C_GUID and SQL_C_DEFAULT are accepted by none.
bool IsAcceptedCType(DSType type, SQLSMALLINT c_type);

// True for the thirteen SQL_C_INTERVAL_* types.
bool IsIntervalCType(SQLSMALLINT c_type);

// `length` bytes of UTF-8 text into a char target: the full length through
// the indicator, the text terminated, cut at a character boundary with
// "01004" when it does not fit (an empty text into a zero-length buffer
// too: its terminator does not fit); nothing written for a null target;
// "HY090" "Buffer length is negative".
odbc_internal::StatusRecord WriteTextToApplicationBuffer(
    const char* text, std::size_t length, const ApplicationBuffer& buffer);
inline odbc_internal::StatusRecord WriteTextToApplicationBuffer(
    absl::string_view text, const ApplicationBuffer& buffer) {
  return WriteTextToApplicationBuffer(text.data(), text.size(), buffer);
}

// Bytes into a binary target, never terminated: a value that fits arrives
// whole with its length; a longer one fills exactly the buffer length and
// gives "01004" "Binary data, right truncated" with the full length. A
// null target receives nothing (the length is still stored); a negative
// buffer length gives "HY090" "Buffer length is negative".
odbc_internal::StatusRecord WriteBinaryToApplicationBuffer(
    absl::string_view bytes, const ApplicationBuffer& buffer);

// UTF-16 text into an SQLWCHAR target through the shared wide writer.
// `minimum` is in characters: with `text.size() + 1` a value that does not
// fit whole gives "22003" "Buffer length is insufficient" (numbers, dates,
// times); with 0 it is cut like char text with "01004" and the full length.
// An empty text into a target without room for one character (a buffer of
// 0 or 1 bytes) gives "01004" and length 0, as its terminator does not fit.
odbc_internal::StatusRecord WriteWideToApplicationBuffer(
    std::u16string_view text, SQLINTEGER minimum,
    const ApplicationBuffer& buffer);
// True when every byte of `text` is below 0x80.
bool IsAsciiText(absl::string_view text);
// As `WriteWideToApplicationBuffer` for the UTF-16 form of an ASCII text
// (see IsAsciiText), widened in place without a UTF-16 copy of it.
odbc_internal::StatusRecord WriteAsciiAsWide(absl::string_view ascii,
                                             SQLINTEGER minimum,
                                             const ApplicationBuffer& buffer);
// The two uses by name.
odbc_internal::StatusRecord WriteWholeWideValue(std::u16string_view text,
                                                const ApplicationBuffer& buffer);
odbc_internal::StatusRecord WriteCuttableWideText(
    std::u16string_view text, const ApplicationBuffer& buffer);

// Copies a fixed-size object into the target (when there is one) and
// stores its size as the length.
template <typename T>
void WriteObject(const T& value, const ApplicationBuffer& buffer) {
  if (buffer.target != nullptr) {
    std::memcpy(buffer.target, &value, sizeof(T));
  }
  buffer.SetLength(static_cast<SQLLEN>(sizeof(T)));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_APPLICATION_BUFFER_H_
