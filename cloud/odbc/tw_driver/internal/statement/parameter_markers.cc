#include "cloud/odbc/tw_driver/internal/statement/parameter_markers.h"

#include <cstddef>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// The index just past the literal or identifier that starts at `i` with
// the quote `quote`; the end of the text when it is not closed. Inside
// string literals a backslash escapes the next byte and a doubled quote
// stands for one; triple quotes end only at three quotes.
std::size_t SkipQuoted(absl::string_view sql, std::size_t i, char quote) {
  const bool identifier = quote == '`';
  if (!identifier && sql.substr(i, 3) == std::string(3, quote)) {
    std::size_t j = i + 3;
    while (j < sql.size()) {
      if (sql[j] == '\\') {
        j += 2;
        continue;
      }
      if (sql.substr(j, 3) == std::string(3, quote)) return j + 3;
      ++j;
    }
    return sql.size();
  }
  std::size_t j = i + 1;
  while (j < sql.size()) {
    const char c = sql[j];
    if (c == '\\' && !identifier) {
      j += 2;
      continue;
    }
    if (c == quote) {
      if (j + 1 < sql.size() && sql[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return sql.size();
}

}  // namespace

ParameterMarkers FindParameterMarkers(absl::string_view sql) {
  ParameterMarkers found;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
    if (c == '\'' || c == '"' || c == '`') {
      i = SkipQuoted(sql, i, c);
    } else if ((c == '-' && next == '-') || c == '#') {
      const std::size_t end = sql.find('\n', i);
      i = end == absl::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && next == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == absl::string_view::npos ? sql.size() : end + 2;
    } else if (c == '?') {
      found.positional = true;
      ++found.positional_count;
      ++i;
    } else if (c == '@' && next == '@') {
      // A system variable: skip it with its name.
      i += 2;
      while (i < sql.size() && IsWordByte(sql[i])) ++i;
    } else if (c == ':' && next == ':') {
      i += 2;
    } else if ((c == '@' || c == ':') && IsWordByte(next)) {
      found.named = true;
      i += 2;
      while (i < sql.size() && IsWordByte(sql[i])) ++i;
    } else {
      ++i;
    }
  }
  return found;
}

std::string ParameterModeOf(absl::string_view sql) {
  const ParameterMarkers markers = FindParameterMarkers(sql);
  if (markers.named) return "NAMED";
  if (markers.positional) return "POSITIONAL";
  return {};
}

std::string GetFirstKeyword(absl::string_view text) {
  constexpr absl::string_view kBlanks = " \t\n\r";
  const std::size_t start = text.find_first_not_of(kBlanks);
  if (start == absl::string_view::npos) return {};
  std::size_t end = text.find_first_of(" \t\n\r;", start);
  if (end == absl::string_view::npos) end = text.size();
  std::string word(text.substr(start, end - start));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
