// Strict parsers for integer-valued settings.
//
// Settings typed into the setup dialog, stored in a data source or read from
// the driver's configuration section are plain decimal digit strings. These
// parsers accept nothing else (no sign, no blanks, no point) and report
// overflow instead of wrapping. They do not log.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_INTEGER_OPTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_INTEGER_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Digits only, into a signed 64-bit value. An empty text gives 0.
// Errors: "HY000" "Input value must be an integer" for any other character,
// "HY000" "Input value value is too large" above 9223372036854775807.
odbc_internal::StatusRecordOr<std::int64_t> ParseIntegerOption(
    absl::string_view text);

// The same into an unsigned 32-bit value (at most 4294967295).
odbc_internal::StatusRecordOr<std::uint32_t> ParseUnsignedIntegerOption(
    absl::string_view text);

// Reads the number at the start of `*text` as a stream reads a floating
// value (leading white space, optional sign, digits, a fraction, an
// exponent; reading stops at the first character that cannot continue it),
// in decimal and never through a double, truncates it toward zero and
// replaces `*text` with the decimal text of that 64-bit integer: "1e3"
// gives "1000", "12.7" "12", "-0.5" "0", "9007199254740993" stays exact.
// Independent of the global locale. Without digits or outside the signed
// 64-bit range: logs an error, leaves `*text` unchanged and returns "HY000"
// "Internal error: Not a valid floating point value".
odbc_internal::StatusRecord DoubleStrToInt(std::string* text);

// The signed 64-bit integer at the start of `text` (leading white space,
// optional sign, digits up to the first other character), independent of the global locale. Nothing
// when there are no digits or the number is out of range. Does not log.
std::optional<std::int64_t> ReadLeadingInteger(absl::string_view text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_INTEGER_OPTIONS_H_
