// Splitting and joining of setting texts.
//
// Used by the connection-string and query-property parsers and by readers of
// comma-separated settings (project lists, private endpoints).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STRING_SPLIT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STRING_SPLIT_H_

#include <string>
#include <vector>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Splits at every occurrence of `delimiter` (a whole substring). A `limit`
// n > 0 makes at most n - 1 splits, so the last piece keeps any further
// delimiters; 0 splits everywhere. The rest after the last split is always
// the last piece, even when empty ("" gives one empty piece, "a;b;" gives
// "a", "b", ""). An empty delimiter does not split.
std::vector<std::string> SplitString(absl::string_view text,
                                     absl::string_view delimiter,
                                     int limit = 0);

// Splits at ",", trims each item and removes one pair of enclosing single
// quotes (trimming again). Empty items are kept.
std::vector<std::string> SplitCommaList(absl::string_view text);

// The items from `first` (negative counts as 0) to the end, joined with
// `separator`; empty when `first` is not below the size.
std::string JoinStrings(const std::vector<std::string>& items,
                        absl::string_view separator, int first = 0);

// Removes C-locale white space (blank, \t, \n, \v, \f, \r) at both ends.
absl::string_view TrimWhitespace(absl::string_view text);

// True for the characters that `TrimWhitespace` removes.
bool IsAsciiWhitespace(char c);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STRING_SPLIT_H_
