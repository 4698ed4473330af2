// Parsing of ODBC connection strings into key/value maps.
//
// A connection string is a list of KEY=VALUE pairs separated by ";". Keys and
// unbraced values are trimmed of white space. A value that starts with "{"
// runs to the matching "}" ("}}" inside stands for one "}"), so it may hold
// ";" and "=" and is kept exactly as written between the braces. Keys keep
// the case written; the first occurrence of a key wins; pairs with an empty
// key or value are dropped.
//
// Connection strings carry secrets, so the text is only ever logged through
// `MaskConnectionStringForLog`.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_STRING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_STRING_H_

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Keys in the case written, ordered by byte comparison.
using ConnectionStringMap = std::map<std::string, std::string>;

// Fails with "HY000" "Invalid Connection String" when a piece has no "=",
// a braced value has no closing "}", or text follows the closing "}" before
// the next ";". Nothing of the pairs read so far is returned then.
odbc_internal::StatusRecordOr<ConnectionStringMap> ParseConnectionString(
    absl::string_view text);

// What stands in the log for a secret value or a malformed piece.
inline constexpr char kMaskedText[] = "****";

// True for keys whose values must never be logged: any key whose upper-case
// form contains PWD, PASSWORD, TOKEN or SECRET, and BYOID_CREDENTIALSOURCE.
bool IsSecretConnectionKey(absl::string_view key);

// `value`, or `kMaskedText` when `key` is secret and `value` is not empty.
std::string MaskValueForLog(absl::string_view key, absl::string_view value);

// The connection string with every secret value and every malformed piece
// replaced by `kMaskedText`; everything else as written.
std::string MaskConnectionStringForLog(absl::string_view text);

// `value` ready to follow "KEY=" in an output connection string: enclosed in
// braces, with "}" doubled, when it contains ";", "{" or "}" or begins or
// ends with white space, so that parsing the output gives `value` back.
std::string QuoteConnectionStringValue(absl::string_view value);

namespace connection_string_internal {

// One ";"-separated piece of a connection string. Offsets index the text.
struct Piece {
  std::size_t begin = 0;   // first non-blank character of the piece
  std::size_t length = 0;  // up to its last non-blank character
  bool well_formed = false;
  std::string key;    // trimmed
  std::string value;  // trimmed, or the braced content unescaped
  std::size_t value_begin = 0;   // the value as written (braces included)
  std::size_t value_length = 0;
};

// Splits the whole text into pieces, skipping empty ones; keeps going after
// a malformed piece so that the log line can mask it.
std::vector<Piece> TokenizeConnectionString(absl::string_view text);

}  // namespace connection_string_internal
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_STRING_H_
