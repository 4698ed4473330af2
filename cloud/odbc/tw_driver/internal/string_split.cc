/*
 * Trims, splits and joins strings, with SplitCommaList combining the first two for lists whose
 * items may be in single quotes. TrimWhitespace returns a view into the caller's text, while the
 * splitting functions return strings of their own.
 */
#include "cloud/odbc/tw_driver/internal/string_split.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

bool IsAsciiWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

absl::string_view TrimWhitespace(absl::string_view text) {
  while (!text.empty() && IsAsciiWhitespace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsAsciiWhitespace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<std::string> SplitString(absl::string_view text,
                                     absl::string_view delimiter, int limit) {
  std::vector<std::string> pieces;
  // An empty delimiter would be found at `start` each time without moving it, and the loop below
  // would not end.
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t start = 0;
  // A positive limit caps the pieces, and the last one keeps the rest unsplit: "a,b,c" with limit
  // 2 gives "a" and "b,c".
  while (limit <= 0 || static_cast<int>(pieces.size()) < limit - 1) {
    std::size_t found = text.find(delimiter, start);
    if (found == absl::string_view::npos) break;
    pieces.emplace_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::vector<std::string> SplitCommaList(absl::string_view text) {
  std::vector<std::string> items = SplitString(text, ",");
  for (std::string& item : items) {
    absl::string_view trimmed = TrimWhitespace(item);
    if (!trimmed.empty() && trimmed.front() == '\'' &&
        trimmed.back() == '\'') {
      trimmed.remove_prefix(1);
      // A lone quote is both front and back, so nothing may be left after the first removal.
      if (!trimmed.empty()) trimmed.remove_suffix(1);
      trimmed = TrimWhitespace(trimmed);
    }
    item = std::string(trimmed);
  }
  return items;
}

std::string JoinStrings(const std::vector<std::string>& items,
                        absl::string_view separator, int first) {
  std::size_t begin = static_cast<std::size_t>(std::max(first, 0));
  std::string joined;
  for (std::size_t i = begin; i < items.size(); ++i) {
    if (i > begin) joined.append(separator.data(), separator.size());
    joined += items[i];
  }
  return joined;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
