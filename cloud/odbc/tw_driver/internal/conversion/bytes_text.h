// The three outputs of a BYTES cell, whose bytes are the service's base64
// text: the text itself (SQL_C_CHAR, SQL_C_WCHAR) or the decoded bytes
// (SQL_C_BINARY).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BYTES_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BYTES_TEXT_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_cell.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Standard-alphabet base64 decoding that skips every character outside the
// alphabet (padding, blanks, line breaks) and drops trailing bits that do
// not make a whole byte.
std::string DecodeBase64Text(absl::string_view text);

// Two upper-case hexadecimal digits per byte ("0A", not "a").
std::string BytesToHexDigits(absl::string_view bytes);

// The converters below expect a non-null target and a buffer length of 0
// or more (the BYTES converter checks both first). On truncation each
// stores the full length and returns "01004".

// The decoded bytes; cut to the buffer length with "Binary data, right
// truncated".
odbc_internal::StatusRecord ConvertBytesToBinary(const DSCell& cell,
                                                 const ApplicationBuffer& buffer);
// The base64 text, terminated; cut with "String data, right truncated".
odbc_internal::StatusRecord ConvertBytesToChar(const DSCell& cell,
                                               const ApplicationBuffer& buffer);
// The base64 text as UTF-16, always terminated inside the buffer (a buffer
// of exactly the text's bytes gets one character less); cut with "String
// data, right truncated".
odbc_internal::StatusRecord ConvertBytesToWChar(const DSCell& cell,
                                                const ApplicationBuffer& buffer);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_BYTES_TEXT_H_
