#include "cloud/odbc/tw_driver/internal/statement/values_insert.h"

#include <utility>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_join.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsWordByte(char c) {
  return absl::ascii_isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The words that make a typed literal of the string after them.
constexpr absl::string_view kLiteralTypes[] = {
    "DATE",    "TIME",       "DATETIME", "TIMESTAMP",  "NUMERIC",
    "DECIMAL", "BIGNUMERIC", "BIGDECIMAL", "JSON"};

// Walks the text one syntactic piece at a time. Every reader either
// consumes its piece and returns true, or leaves the position as it was
// and returns false.
class Scanner {
 public:
  explicit Scanner(absl::string_view sql) : sql_(sql) {}

  std::size_t position() const { return at_; }
  bool AtEnd() const { return at_ >= sql_.size(); }
  absl::string_view Slice(std::size_t from, std::size_t to) const {
    return sql_.substr(from, to - from);
  }

  // Skips blanks and comments; false for a block comment left open.
  bool SkipBlanks() {
    while (at_ < sql_.size()) {
      const char c = sql_[at_];
      if (absl::ascii_isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else if (c == '#' || Next("--")) {
        const std::size_t end = sql_.find('\n', at_);
        at_ = end == absl::string_view::npos ? sql_.size() : end + 1;
      } else if (Next("/*")) {
        const std::size_t end = sql_.find("*/", at_ + 2);
        if (end == absl::string_view::npos) return false;
        at_ = end + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  bool Char(char c) {
    if (at_ >= sql_.size() || sql_[at_] != c) return false;
    ++at_;
    return true;
  }

  // The keyword in any case, as a whole word.
  bool Keyword(absl::string_view word) {
    if (!absl::EqualsIgnoreCase(sql_.substr(at_, word.size()), word)) {
      return false;
    }
    const std::size_t end = at_ + word.size();
    if (end < sql_.size() && IsWordByte(sql_[end])) return false;
    at_ = end;
    return true;
  }

  // A name: backtick-quoted, or bare letters, digits, "_" and "-" (as in
  // project ids).
  bool Name() {
    if (at_ < sql_.size() && sql_[at_] == '`') {
      const std::size_t end = sql_.find('`', at_ + 1);
      if (end == absl::string_view::npos || end == at_ + 1) return false;
      at_ = end + 1;
      return true;
    }
    std::size_t end = at_;
    while (end < sql_.size() && (IsWordByte(sql_[end]) || sql_[end] == '-')) {
      ++end;
    }
    if (end == at_) return false;
    at_ = end;
    return true;
  }

  // Names joined by ".".
  bool Path() {
    if (!Name()) return false;
    while (at_ < sql_.size() && sql_[at_] == '.') {
      ++at_;
      if (!Name()) return false;
    }
    return true;
  }

  // A string or bytes literal: '...' or "..." (also tripled), with
  // backslash escapes, optionally after b or B.
  bool String() {
    std::size_t start = at_;
    if (start < sql_.size() && (sql_[start] == 'b' || sql_[start] == 'B')) {
      ++start;
    }
    if (start >= sql_.size() || (sql_[start] != '\'' && sql_[start] != '"')) {
      return false;
    }
    const char quote = sql_[start];
    const std::string triple(3, quote);
    const bool tripled = sql_.substr(start, 3) == triple;
    std::size_t j = start + (tripled ? 3 : 1);
    while (j < sql_.size()) {
      if (sql_[j] == '\\') {
        j += 2;
        continue;
      }
      if (tripled ? sql_.substr(j, 3) == triple : sql_[j] == quote) {
        at_ = j + (tripled ? 3 : 1);
        return true;
      }
      // A single-quoted literal does not run over a line end.
      if (!tripled && sql_[j] == '\n') return false;
      ++j;
    }
    return false;
  }

  // A decimal number with an optional sign, fraction and exponent.
  bool Number() {
    std::size_t j = at_;
    if (j < sql_.size() && (sql_[j] == '-' || sql_[j] == '+')) ++j;
    bool digits = false;
    while (j < sql_.size() && absl::ascii_isdigit(sql_[j])) {
      ++j;
      digits = true;
    }
    if (j < sql_.size() && sql_[j] == '.') {
      ++j;
      while (j < sql_.size() && absl::ascii_isdigit(sql_[j])) {
        ++j;
        digits = true;
      }
    }
    if (!digits) return false;
    if (j < sql_.size() && (sql_[j] == 'e' || sql_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < sql_.size() && (sql_[k] == '-' || sql_[k] == '+')) ++k;
      if (k >= sql_.size() || !absl::ascii_isdigit(sql_[k])) return false;
      while (k < sql_.size() && absl::ascii_isdigit(sql_[k])) ++k;
      j = k;
    }
    if (j < sql_.size() && (IsWordByte(sql_[j]) || sql_[j] == '.')) {
      return false;
    }
    at_ = j;
    return true;
  }

  // A typed literal: a type word, blanks, a string.
  bool TypedLiteral() {
    const std::size_t start = at_;
    for (absl::string_view type : kLiteralTypes) {
      if (!Keyword(type)) continue;
      if (SkipBlanks() && String()) return true;
      at_ = start;
      return false;
    }
    return false;
  }

 private:
  bool Next(absl::string_view text) const {
    return sql_.substr(at_, text.size()) == text;
  }

  absl::string_view sql_;
  std::size_t at_ = 0;
};

// One element of the tuple; counts the markers.
bool Element(Scanner& scan, std::size_t& markers) {
  if (scan.Char('?')) {
    ++markers;
    return true;
  }
  return scan.String() || scan.Number() || scan.Keyword("NULL") ||
         scan.Keyword("TRUE") || scan.Keyword("FALSE") || scan.TypedLiteral();
}

bool ColumnList(Scanner& scan) {
  if (!scan.Char('(')) return false;
  do {
    if (!scan.SkipBlanks() || !scan.Name() || !scan.SkipBlanks()) return false;
  } while (scan.Char(','));
  return scan.Char(')');
}

}  // namespace

std::optional<ValuesInsert> ParseValuesInsert(absl::string_view sql) {
  Scanner scan(sql);
  if (!scan.SkipBlanks() || !scan.Keyword("INSERT") || !scan.SkipBlanks() ||
      !scan.Keyword("INTO") || !scan.SkipBlanks() || !scan.Path() ||
      !scan.SkipBlanks()) {
    return std::nullopt;
  }
  if (!scan.Keyword("VALUES")) {
    if (!ColumnList(scan) || !scan.SkipBlanks() || !scan.Keyword("VALUES")) {
      return std::nullopt;
    }
  }
  ValuesInsert insert;
  insert.head = std::string(scan.Slice(0, scan.position()));
  if (!scan.SkipBlanks() || !scan.Char('(')) return std::nullopt;
  std::vector<absl::string_view> elements;
  do {
    if (!scan.SkipBlanks()) return std::nullopt;
    const std::size_t start = scan.position();
    if (!Element(scan, insert.markers)) return std::nullopt;
    elements.push_back(scan.Slice(start, scan.position()));
    if (!scan.SkipBlanks()) return std::nullopt;
  } while (scan.Char(','));
  if (!scan.Char(')') || !scan.SkipBlanks()) return std::nullopt;
  // One closing ";" may end the statement (the batches are sent without).
  if (scan.Char(';') && !scan.SkipBlanks()) return std::nullopt;
  if (!scan.AtEnd()) return std::nullopt;
  if (insert.markers == 0) return std::nullopt;
  insert.tuple = "(" + absl::StrJoin(elements, ", ") + ")";
  return insert;
}

std::string RepeatValuesTuple(const ValuesInsert& insert, std::size_t tuples) {
  if (tuples == 0) tuples = 1;
  std::string text;
  text.reserve(insert.head.size() + tuples * (insert.tuple.size() + 2));
  text += insert.head;
  text += ' ';
  for (std::size_t i = 0; i < tuples; ++i) {
    if (i > 0) text += ", ";
    text += insert.tuple;
  }
  return text;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
