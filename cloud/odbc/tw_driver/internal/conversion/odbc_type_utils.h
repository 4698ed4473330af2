// Writing text and integers into buffers owned by the application.
//
// Every ODBC function that hands a value back writes it into the
// application's buffer with a buffer length and an optional length output.
// These routines hold the shared rules: text is always terminated inside
// the buffer, a value that does not fit is cut at a character boundary (a
// UTF-8 character for char buffers, a surrogate pair for SQLWCHAR buffers)
// with "01004", and the length output always receives the full length, also
// when the buffer itself is null. They return a `StatusRecord` and never
// touch a handle's diagnostics: the caller appends what they return.
//
// Including this header also gives the UTF-8/UTF-16 conversions
// (utf_conversion.h) that the wide entry points use.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_TYPE_UTILS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_TYPE_UTILS_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Copies `value_length` bytes of UTF-8 text into a char buffer of
// `buffer_length` bytes.
//  - the length output (when given) receives the value length, saturated at
//    the output's maximum;
//  - a null buffer: success, nothing written;
//  - a negative buffer length: "HY090" "Buffer length is negative";
//  - a value that fits with its terminator: copied and terminated, success;
//  - otherwise the longest prefix that ends on a character boundary and
//    leaves room for the terminator is written (nothing at all for a
//    zero-length buffer) and "01004" "String data, right truncated" is
//    returned.
odbc_internal::StatusRecord StringValueToOutputBufferResponse(
    const char* value, std::uint32_t value_length, void* buffer,
    SQLSMALLINT buffer_length, SQLSMALLINT* length_output);
odbc_internal::StatusRecord StringValueToOutputBufferResponse(
    const char* value, std::uint32_t value_length, void* buffer,
    SQLINTEGER buffer_length, SQLINTEGER* length_output);
// The form of the value converters, whose buffer lengths and indicators
// are SQLLEN.
odbc_internal::StatusRecord StringValueToOutputBufferResponse(
    const char* value, std::uint32_t value_length, void* buffer,
    SQLLEN buffer_length, SQLLEN* length_output);

// Copies UTF-16 text into an SQLWCHAR buffer. `buffer_length`,
// `value_length` and `minimum_length` count 16-bit characters; the length
// output receives bytes (characters times 2).
//  - an empty value: a zero character when the buffer has room, length 0;
//  - a null buffer: the length output receives the full length, success;
//  - the value fits with its terminator: copied, success;
//  - `minimum_length` above the buffer length: "22003" "Buffer length is
//    insufficient", nothing written;
//  - otherwise up to `buffer_length - 1` characters (one fewer when the cut
//    would split a surrogate pair) and a terminator, full length in the
//    output, "01004" "Data truncated".
// Data conversions pass `value_length + 1` as the minimum, so that a value
// that does not fit whole gives "22003"; callers that accept truncation
// pass 0.
odbc_internal::StatusRecord WStrToOutputBufferResponse(
    std::u16string_view value, void* buffer, SQLINTEGER buffer_length,
    SQLINTEGER value_length, SQLINTEGER minimum_length, SQLLEN* length_output);

// As `WStrToOutputBufferResponse` for the UTF-16 form of an ASCII text
// (every byte below 0x80, one character per byte), widened straight into
// the buffer. `buffer_length` and `minimum_length` count characters.
odbc_internal::StatusRecord AsciiToWideOutputBufferResponse(
    std::string_view ascii, void* buffer, SQLINTEGER buffer_length,
    SQLINTEGER minimum_length, SQLLEN* length_output);

// As `WStrToOutputBufferResponse` for interval texts, except that an empty
// value has no special case and truncation needs `minimum_length` below the
// buffer length (the minimum plus the terminator must fit); otherwise
// "22003", logged at ERROR.
odbc_internal::StatusRecord WStrIntervalBufferResponse(
    std::u16string_view value, void* buffer, SQLINTEGER buffer_length,
    SQLINTEGER value_length, SQLINTEGER minimum_length, SQLLEN* length_output);

// Stores a 32-bit integer in the value output and 4 in the length output,
// each when given. Always SQL_SUCCESS.
SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         SQLSMALLINT* length_output);
SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         SQLINTEGER* length_output);
SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         std::nullptr_t);

// The number of leading bytes of `value` to keep so that at most `limit`
// bytes remain and no UTF-8 character is cut in two. Ill-formed bytes are
// treated as one-byte characters.
std::size_t Utf8PrefixLength(std::string_view value, std::size_t limit);

// The same for UTF-16: never ends between a high and a low surrogate.
std::size_t Utf16PrefixLength(std::u16string_view value, std::size_t limit);

// Stores the length `value` into a length output of type `Length` (when
// given), saturated at that type's maximum.
template <typename Length>
void StoreLength(Length* length_output, std::uint64_t value) {
  if (length_output == nullptr) return;
  constexpr auto kMax =
      static_cast<std::uint64_t>(std::numeric_limits<Length>::max());
  *length_output = static_cast<Length>(std::min(value, kMax));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_TYPE_UTILS_H_
