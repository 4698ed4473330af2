/*
 * Splits, trims and joins short texts on top of abseil, with guards for the inputs where abseil's
 * own result would differ from the one wanted here. The comma-list reader builds on the general
 * splitter and then cleans each piece in place.
 */
#include "cloud/odbc/tw_driver/internal/text/string_split.h"

#include <algorithm>

#include "absl/strings/ascii.h"
#include "absl/strings/str_join.h"
#include "absl/strings/str_split.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

bool IsAsciiWhitespace(char c) {
  return absl::ascii_isspace(static_cast<unsigned char>(c));
}

absl::string_view TrimWhitespace(absl::string_view text) {
  return absl::StripAsciiWhitespace(text);
}

std::vector<std::string> SplitString(absl::string_view text,
                                     absl::string_view delimiter, int limit) {
  // abseil gives no piece at all for a view without data; "" gives one here.
  if (text.data() == nullptr) text = absl::string_view("", 0);
  // abseil would split at every character for an empty delimiter.
  if (delimiter.empty()) return {std::string(text)};
  if (limit > 0) {
    // MaxSplits counts splits, not pieces: limit 2 allows one split, so "k=v=w" gives "k" and
    // "v=w".
    return absl::StrSplit(text, absl::MaxSplits(delimiter, limit - 1));
  }
  return absl::StrSplit(text, delimiter);
}

std::vector<std::string> SplitCommaList(absl::string_view text) {
  std::vector<std::string> items = SplitString(text, ",");
  for (std::string& item : items) {
    absl::string_view trimmed = TrimWhitespace(item);
    if (!trimmed.empty() && trimmed.front() == '\'' &&
        trimmed.back() == '\'') {
      trimmed.remove_prefix(1);
      // A lone "'" matches as both front and back and is already used up by the first removal.
      if (!trimmed.empty()) trimmed.remove_suffix(1);
      trimmed = TrimWhitespace(trimmed);
    }
    item = std::string(trimmed);
  }
  return items;
}

std::string JoinStrings(const std::vector<std::string>& items,
                        absl::string_view separator, int first) {
  // Negative values are raised to 0 before the cast; -4 would otherwise become a huge index and
  // give an empty result.
  const std::size_t begin =
      std::min(static_cast<std::size_t>(std::max(first, 0)), items.size());
  return absl::StrJoin(items.begin() + begin, items.end(), separator);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
