/*
 * Turns statements in the service's SQL dialect into SQL that SQLite runs, infers types from the
 * statement's text, and supplies the functions the rewritten text calls. Both halves start from
 * Tokenize: Rewriter keeps blanks and comments so that untouched text comes back as written, while
 * Typer works on the tokens without them. The rewritten SQL names functions such as tw_cast and
 * tw_divisor, so RegisterDialectFunctions must have run on the connection before that SQL is
 * prepared. Dates, times and decimals travel as canonical text, which the literals, the casts and
 * the parameters all produce through TemporalText and PlainDecimalText.
 */
#include "testing/fake_service/rest/sql_dialect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/ascii.h"
#include "absl/strings/numbers.h"
#include "testing/fake_service/rest/cell_forms.h"
#include "testing/fake_service/rest/sql_dialect_functions.h"
#include "testing/fake_service/rest/value_checks.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// One lexical piece of a statement. Joining the `text` of all tokens gives the input back, and
// Rewriter depends on that. Comments count as kSpace, so they separate tokens without being seen
// by the code that looks for neighbours. `upper` is filled for kWord alone and stays empty for the
// other kinds.
struct Tok {
  enum Kind { kSpace, kWord, kNumber, kString, kName, kPunct } kind;
  std::string text;   // as written
  std::string upper;  // words upper-cased
};

bool IsWordStart(char c) { return absl::ascii_isalpha(c) || c == '_'; }
bool IsWordChar(char c) { return absl::ascii_isalnum(c) || c == '_'; }

// The end of the quoted text whose opening quote is at `i`.
std::size_t QuoteEnd(std::string const& s, std::size_t i) {
  char const q = s[i];
  std::size_t j = i + 1;
  while (j < s.size()) {
    // A backslash hides the next character, so 'it\'s' is one token. Raw strings go the same way:
    // the backslash stays in their value, but the quote after it does not end them. Inside back
    // quotes a backslash is an ordinary character.
    if (s[j] == '\\' && q != '`' && j + 1 < s.size()) {
      j += 2;
      continue;
    }
    if (s[j] == q) {
      // A doubled quote belongs to the text: 'it''s' is one token, not two adjacent strings.
      if (q != '`' && j + 1 < s.size() && s[j + 1] == q) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  // A quote that is never closed takes the rest of the statement, so the tokenizer still reaches
  // the end.
  return s.size();
}

// Each branch pushes at least one character and `push` moves `i` to the end of the token, so the
// loop finishes on any input and leaves no gap between tokens. Malformed text is not refused here;
// it becomes tokens that SQLite gets to see.
std::vector<Tok> Tokenize(std::string const& s) {
  std::vector<Tok> out;
  std::size_t i = 0;
  auto const n = s.size();
  auto push = [&](Tok::Kind kind, std::size_t end) {
    Tok t{kind, s.substr(i, end - i), {}};
    if (kind == Tok::kWord) t.upper = absl::AsciiStrToUpper(t.text);
    out.push_back(std::move(t));
    i = end;
  };
  while (i < n) {
    char const c = s[i];
    if (absl::ascii_isspace(c)) {
      auto j = i;
      while (j < n && absl::ascii_isspace(s[j])) ++j;
      push(Tok::kSpace, j);
    } else if ((c == '-' && i + 1 < n && s[i + 1] == '-') || c == '#') {
      // The newline stays outside the comment token and starts the next blank token. An unclosed
      // block comment below runs to the end of the text.
      auto e = s.find('\n', i);
      push(Tok::kSpace, e == std::string::npos ? n : e);
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      auto e = s.find("*/", i + 2);
      push(Tok::kSpace, e == std::string::npos ? n : e + 2);
    } else if (c == '\'' || c == '"') {
      push(Tok::kString, QuoteEnd(s, i));
    } else if (c == '`') {
      push(Tok::kName, QuoteEnd(s, i));
    } else if (IsWordStart(c)) {
      auto j = i;
      while (j < n && IsWordChar(s[j])) ++j;
      auto const word = absl::AsciiStrToUpper(s.substr(i, j - i));
      // The prefix joins the string token only when the quote follows at once, so r'\d' is one
      // kString, while in "r 'x'" the r stays a word. DecodeLiteral later reads the prefix from
      // the token's text.
      if (j < n && (s[j] == '\'' || s[j] == '"') &&
          (word == "R" || word == "B" || word == "RB" || word == "BR")) {
        push(Tok::kString, QuoteEnd(s, j));
      } else {
        push(Tok::kWord, j);
      }
    } else if (absl::ascii_isdigit(c) ||
               (c == '.' && i + 1 < n && absl::ascii_isdigit(s[i + 1]) &&
                (i == 0 || !IsWordChar(s[i - 1])))) {
      // A leading "." starts a number only when no word character stands before it. That keeps the
      // "." after a name a separate token, which the dotted-name code needs.
      auto j = i;
      while (j < n && absl::ascii_isdigit(s[j])) ++j;
      if (j < n && s[j] == '.') {
        ++j;
        while (j < n && absl::ascii_isdigit(s[j])) ++j;
      }
      if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        // The exponent's sign is taken only when a digit follows it. "2e-3" is one number, while
        // in "2e-x" the "-" stays an operator.
        auto k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && absl::ascii_isdigit(s[k])) {
          j = k;
          while (j < n && absl::ascii_isdigit(s[j])) ++j;
        }
      }
      while (j < n && IsWordChar(s[j])) ++j;  // 0x1F, 1abc
      push(Tok::kNumber, j);
    } else {
      static char const* const kPairs[] = {"<=", ">=", "<>", "!=", "||", "=="};
      std::size_t len = 1;
      for (auto const* p : kPairs) {
        // On the last character compare() sees a single character, which never equals a pair, so
        // no token reaches past the end.
        if (s.compare(i, 2, p) == 0) len = 2;
      }
      push(Tok::kPunct, i + len);
    }
  }
  return out;
}

bool Is(Tok const& t, char const* punct) {
  return t.kind == Tok::kPunct && t.text == punct;
}
bool IsWord(Tok const& t, char const* word) {
  return t.kind == Tok::kWord && t.upper == word;
}

// The service's type names (and their aliases) by canonical name.
std::string CanonicalType(std::string const& upper) {
  // The lookup expects an upper-case name and answers "" for anything that is not a type; callers
  // use that empty answer as the test for "not a type name". The map is allocated once and never
  // destroyed, so it stays usable during program exit.
  static auto const* const kTypes = new std::map<std::string, std::string>{
      {"INT64", "INT64"},         {"INT", "INT64"},
      {"INTEGER", "INT64"},       {"SMALLINT", "INT64"},
      {"BIGINT", "INT64"},        {"TINYINT", "INT64"},
      {"BYTEINT", "INT64"},       {"FLOAT64", "FLOAT64"},
      {"NUMERIC", "NUMERIC"},     {"DECIMAL", "NUMERIC"},
      {"BIGNUMERIC", "BIGNUMERIC"}, {"BIGDECIMAL", "BIGNUMERIC"},
      {"BOOL", "BOOL"},           {"BOOLEAN", "BOOL"},
      {"STRING", "STRING"},       {"BYTES", "BYTES"},
      {"DATE", "DATE"},           {"TIME", "TIME"},
      {"DATETIME", "DATETIME"},   {"TIMESTAMP", "TIMESTAMP"},
      {"JSON", "JSON"}};
  auto it = kTypes->find(upper);
  return it == kTypes->end() ? std::string() : it->second;
}

// ---- Dates and times -------------------------------------------------

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so that the leap day is the last day of a year and the month lengths
  // follow one formula. For 1970-01-01 the year becomes 1969: era 4, year of era 369, day of year
  // 306, day of era 135080. 4 * 146097 + 135080 = 719468, and subtracting 719468 gives day 0.
  // Dates before 1970 give negative numbers.
  y -= m <= 2;
  std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
  auto const yoe = static_cast<unsigned>(y - era * 400);
  unsigned const doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. `mp` is the month counted from March, 0 to 11; values 10 and 11
// are January and February, which belong to the next calendar year, hence the final + (m <= 2).
// Day 0 gives day of era 135080, year of era 369, mp 10 and so 1970-01-01.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  std::int64_t const era = (z >= 0 ? z : z - 146096) / 146097;
  auto const doe = static_cast<unsigned>(z - era * 146097);
  unsigned const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned const mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool LeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table unchecked. ParseCivil tests the month before it
// calls this, and DATETIME_ADD computes a month within that range.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static unsigned const kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// A date and time as read from text. The flags tell which parts the text really had; the others
// keep their defaults, so a date alone means midnight and a time alone sits on 1970-01-01. Code
// that depends on a part has to look at its flag, not at its value.
struct Civil {
  bool has_date = false;
  bool has_time = false;
  bool has_zone = false;
  std::int64_t year = 1970;
  unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int64_t micros = 0;
  int zone_minutes = 0;  // east of UTC
};

// A forward-only reader over a string that it refers to and does not copy, so the string must
// outlive it. Take and TakeWord leave the position alone when they do not match, but Digits does
// not go back over digits it has read.
class Scanner {
 public:
  explicit Scanner(std::string const& s) : s_(s) {}
  bool Done() const { return i_ == s_.size(); }
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }
  // 1 to `max` digits into `out`, at least `min`.
  bool Digits(std::size_t min, std::size_t max, std::int64_t& out,
              std::size_t* count = nullptr) {
    // With `min` 0 the call succeeds on no digits and leaves `out` at 0. The callers ask for at
    // most 9 digits, so the sum cannot overflow.
    std::size_t k = 0;
    out = 0;
    while (i_ < s_.size() && k < max && absl::ascii_isdigit(s_[i_])) {
      out = out * 10 + (s_[i_++] - '0');
      ++k;
    }
    if (count != nullptr) *count = k;
    return k >= min;
  }
  void Blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // `w` has to be given in upper case, because the text is upper-cased before the comparison.
  bool TakeWord(char const* w) {
    auto const len = std::char_traits<char>::length(w);
    if (s_.size() - i_ < len) return false;
    if (absl::AsciiStrToUpper(s_.substr(i_, len)) != w) return false;
    i_ += len;
    return true;
  }

 private:
  std::string const& s_;
  std::size_t i_ = 0;
};

bool ParseTime(Scanner& in, Civil& c) {
  std::int64_t h = 0, mi = 0, s = 0;
  if (!in.Digits(1, 2, h) || !in.Take(':') || !in.Digits(2, 2, mi)) return false;
  if (in.Take(':')) {
    if (!in.Digits(2, 2, s)) return false;
    if (in.Take('.')) {
      std::int64_t f = 0;
      std::size_t digits = 0;
      if (!in.Digits(1, 9, f, &digits)) return false;
      // The fraction is scaled to exactly six digits. ".5" reads as 5 with one digit and becomes
      // 500000; ".1234567" reads as 1234567 with seven and is cut, not rounded, to 123456.
      while (digits < 6) {
        f *= 10;
        ++digits;
      }
      while (digits > 6) {
        f /= 10;
        --digits;
      }
      c.micros = f;
    }
  }
  if (h > 23 || mi > 59 || s > 59) return false;
  c.hour = static_cast<unsigned>(h);
  c.minute = static_cast<unsigned>(mi);
  c.second = static_cast<unsigned>(s);
  c.has_time = true;
  return true;
}

// "[Y]YYY-M-D", "[date][ T]H:MM[:SS[.f]]" and "H:MM[:SS[.f]]", then an
// optional zone ("Z", "UTC", "+HH[:MM]", "-HH[:MM]").
bool ParseCivil(std::string const& raw, Civil& c) {
  auto const text = std::string(absl::StripAsciiWhitespace(raw));
  Scanner in(text);
  // A text starts with a time when a colon comes before any hyphen. "10:30" is a time, while
  // "2024-01-02 10:30" has its hyphen first and so begins with a date.
  bool const time_first = text.find(':') != std::string::npos &&
                          (text.find('-') == std::string::npos ||
                           text.find(':') < text.find('-'));
  if (!time_first) {
    std::int64_t y = 0, m = 0, d = 0;
    if (!in.Digits(1, 4, y) || !in.Take('-') || !in.Digits(1, 2, m) ||
        !in.Take('-') || !in.Digits(1, 2, d)) {
      return false;
    }
    // The month is checked before DaysInMonth uses it as an index. 2023-02-29 fails here, and
    // 2024-02-29 passes.
    if (y < 1 || m < 1 || m > 12 || d < 1 ||
        d > DaysInMonth(y, static_cast<unsigned>(m))) {
      return false;
    }
    c.year = y;
    c.month = static_cast<unsigned>(m);
    c.day = static_cast<unsigned>(d);
    c.has_date = true;
    if (in.Done()) return true;
    // A time follows a blank or "T"; a zone may follow the date at once.
    if (in.Take(' ') || in.Take('T') || in.Take('t')) in.Blanks();
  }
  // A zone may follow the date directly, and then there is no time to parse: "2024-01-02+01" has a
  // date and a zone but has_time stays false. A "-" counts as a zone only after a date.
  if (!in.Done() && !in.Peek('Z') && !in.Peek('z') && !in.Peek('+') &&
      !in.Peek('U') && !in.Peek('u') && !(c.has_date && in.Peek('-'))) {
    if (!ParseTime(in, c)) return false;
  }
  in.Blanks();
  if (in.Done()) return true;
  if (in.Take('Z') || in.Take('z') || in.TakeWord("UTC")) {
    c.has_zone = true;
  } else if (in.Peek('+') || in.Peek('-')) {
    // The comma expression consumes the "+", so that in both cases the digits come next.
    int const sign = in.Take('-') ? -1 : (in.Take('+'), 1);
    // The hour and minute digits may stand with or without a colon: "+05:30" and "+0530" both give
    // 330, and "-8" gives -480. Offsets with more than 14 hours are refused.
    std::int64_t h = 0, m = 0;
    if (!in.Digits(1, 2, h)) return false;
    if (in.Take(':')) {
      if (!in.Digits(2, 2, m)) return false;
    } else {
      in.Digits(0, 2, m);
    }
    if (h > 14 || m > 59) return false;
    c.has_zone = true;
    c.zone_minutes = sign * static_cast<int>(h * 60 + m);
  }
  // Anything left over makes the whole text invalid, so a correct beginning is not enough.
  return in.Done();
}

std::string Pad(std::int64_t v, int width) {
  auto s = std::to_string(v < 0 ? -v : v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return v < 0 ? "-" + s : s;
}

std::string DateText(Civil const& c) {
  return Pad(c.year, 4) + "-" + Pad(c.month, 2) + "-" + Pad(c.day, 2);
}

// A zero fraction is left out and any other is written with six digits, as in "10:00:00.500000".
// Equal times therefore have equal texts, which lets SQLite compare the stored values as text.
std::string TimeText(Civil const& c) {
  auto t = Pad(c.hour, 2) + ":" + Pad(c.minute, 2) + ":" + Pad(c.second, 2);
  if (c.micros != 0) t += "." + Pad(c.micros, 6);
  return t;
}

// The same instant in UTC.
Civil ToUtc(Civil c) {
  // The offset is taken off in whole minutes since 1970, and the day is rounded down so that the
  // time of day stays positive. 1970-01-01 00:30 at +01:00 gives -30 minutes: day -1 and minute
  // 1410, that is 1969-12-31 23:30. has_zone stays set, though the fields are now in UTC.
  if (c.zone_minutes == 0) return c;
  auto const days = DaysFromCivil(c.year, c.month, c.day);
  std::int64_t minutes = days * 1440 + c.hour * 60 + c.minute - c.zone_minutes;
  auto day = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  auto const in_day = minutes - day * 1440;
  CivilFromDays(day, c.year, c.month, c.day);
  c.hour = static_cast<unsigned>(in_day / 60);
  c.minute = static_cast<unsigned>(in_day % 60);
  c.zone_minutes = 0;
  return c;
}

// The stored text of a date/time type from text; false when not of it.
bool TemporalText(std::string const& type, std::string const& text,
                  std::string& out) {
  // The flags decide whether the text fits the type exactly. A DATE refuses a time, a TIME refuses
  // a date, and both refuse a zone, as DATETIME does. DATETIME and TIMESTAMP accept a date alone
  // as midnight, and a TIMESTAMP without a zone is taken as UTC. `out` is written only on success.
  Civil c;
  if (!ParseCivil(text, c)) return false;
  if (type == "DATE") {
    if (!c.has_date || c.has_time || c.has_zone) return false;
    out = DateText(c);
  } else if (type == "TIME") {
    if (c.has_date || !c.has_time || c.has_zone) return false;
    out = TimeText(c);
  } else if (type == "DATETIME") {
    if (!c.has_date || c.has_zone) return false;
    out = DateText(c) + " " + TimeText(c);
  } else if (type == "TIMESTAMP") {
    if (!c.has_date) return false;
    auto const utc = ToUtc(c);
    out = DateText(utc) + " " + TimeText(utc);
  } else {
    return false;
  }
  return true;
}

// ---- Literals ---------------------------------------------------------

int HexValue(char c) {
  if (absl::ascii_isdigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decoded literal: `value` holds the bytes after escapes are resolved, and `bytes` tells a
// b'...' literal from text.
struct Literal {
  bool bytes = false;
  std::string value;
};

// The value of a string or bytes literal token.
Literal DecodeLiteral(std::string const& raw) {
  // The loop reads the prefix letters up to the quote, in either case and either order. The body
  // is then [begin, end) without its quotes; a closing quote is dropped only if one is there,
  // since the tokenizer also hands over unterminated text.
  Literal lit;
  std::size_t i = 0;
  bool is_raw = false;
  while (i < raw.size() && raw[i] != '\'' && raw[i] != '"') {
    char const p = absl::ascii_tolower(raw[i++]);
    if (p == 'r') is_raw = true;
    if (p == 'b') lit.bytes = true;
  }
  char const q = raw[i];
  auto const begin = i + 1;
  auto end = raw.size();
  if (end > begin && raw[end - 1] == q) --end;
  if (end < begin) end = begin;
  auto fail = [&raw](std::string const& what) {
    return DialectError(what + " in literal " + raw);
  };
  for (std::size_t k = begin; k < end; ++k) {
    char const c = raw[k];
    if (c == q && k + 1 < end && raw[k + 1] == q) {
      lit.value += q;
      ++k;
      continue;
    }
    if (c != '\\' || is_raw) {
      lit.value += c;
      // In a raw literal the backslash and the character after it are both kept. Copying them
      // together stops an escaped quote from being taken for half of a doubled one.
      if (is_raw && c == '\\' && k + 1 < end) lit.value += raw[++k];
      continue;
    }
    if (k + 1 >= end) throw fail("Illegal escape sequence");
    char const e = raw[++k];
    switch (e) {
      case 'a': lit.value += '\a'; break;
      case 'b': lit.value += '\b'; break;
      case 'f': lit.value += '\f'; break;
      case 'n': lit.value += '\n'; break;
      case 'r': lit.value += '\r'; break;
      case 't': lit.value += '\t'; break;
      case 'v': lit.value += '\v'; break;
      case '\\': case '?': case '"': case '\'': case '`':
        lit.value += e;
        break;
      case 'x': case 'X': {
        // Exactly two hex digits must follow inside the literal: \x41 gives 4 * 16 + 1 = 65, "A".
        // Missing digits read as -1 and are refused.
        int const hi = k + 1 < end ? HexValue(raw[k + 1]) : -1;
        int const lo = k + 2 < end ? HexValue(raw[k + 2]) : -1;
        if (hi < 0 || lo < 0) throw fail("Illegal escape sequence");
        lit.value += static_cast<char>(hi * 16 + lo);
        k += 2;
        break;
      }
      case 'u': case 'U': {
        std::size_t const digits = e == 'u' ? 4 : 8;
        std::uint32_t cp = 0;
        for (std::size_t d = 1; d <= digits; ++d) {
          int const v = k + d < end ? HexValue(raw[k + d]) : -1;
          if (v < 0) throw fail("Illegal escape sequence");
          cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        // Surrogates and values above 0x10FFFF are not characters, so they are refused before
        // AppendUtf8 is asked to encode them.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          throw fail("Illegal escape sequence");
        }
        if (lit.bytes) throw fail("Unicode escape in a bytes literal");
        AppendUtf8(cp, lit.value);
        k += digits;
        break;
      }
      default: {
        // An octal escape needs three digits from 0 to 7: \101 gives 1 * 64 + 0 * 8 + 1 = 65, "A".
        // Other unknown escapes end in a DialectError.
        if (e >= '0' && e <= '7' && k + 2 < end && raw[k + 1] >= '0' &&
            raw[k + 1] <= '7' && raw[k + 2] >= '0' && raw[k + 2] <= '7') {
          lit.value += static_cast<char>((e - '0') * 64 + (raw[k + 1] - '0') * 8 +
                                         (raw[k + 2] - '0'));
          k += 2;
          break;
        }
        throw fail(std::string("Illegal escape sequence: \\") + e);
      }
    }
  }
  return lit;
}

// Writes the bytes as a SQLite blob literal, two digits each, so the bytes "A" and newline become
// X'410A'.
std::string HexBlob(std::string const& bytes) {
  static char const kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + "'";
}

std::string SqliteText(std::string const& value) {
  // SQLite reads a statement only up to the first NUL byte, so a text that holds one cannot be
  // written between quotes. It goes through a hex blob and a cast instead.
  if (value.find('\0') != std::string::npos) {
    return "CAST(" + HexBlob(value) + " AS TEXT)";
  }
  std::string out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The SQLite form of a string token, or "" to keep it as written: plain
// single-quoted text SQLite reads the same, and double-quoted text
// without escapes (SQLite may take it for a name, as before).
std::string SqliteLiteral(std::string const& raw) {
  // An empty answer can mean "keep it" because a converted literal is never empty: even the empty
  // string becomes two quotes. The escapes have to be resolved here, since SQLite gives a
  // backslash no meaning inside a string.
  bool const prefixed = raw[0] != '\'' && raw[0] != '"';
  if (!prefixed && raw.find('\\') == std::string::npos) return {};
  auto const lit = DecodeLiteral(raw);
  return lit.bytes ? HexBlob(lit.value) : SqliteText(lit.value);
}

// The stored form of a typed literal, or a DialectError.
std::string TypedLiteral(std::string const& type, std::string const& raw) {
  // The value is checked and stored in canonical form, so that equal values have equal texts:
  // NUMERIC '1.50' becomes '1.5', and a JSON text is written again without blanks and with its
  // keys sorted. The JSON parser is told not to throw; a bad text shows up as a discarded value.
  auto const lit = DecodeLiteral(raw);
  if (lit.bytes) throw DialectError("Invalid " + type + " literal " + raw);
  std::string out;
  if (type == "NUMERIC" || type == "BIGNUMERIC") {
    if (!PlainDecimalText(std::string(absl::StripAsciiWhitespace(lit.value)), out)) {
      throw DialectError("Invalid " + type + " literal: " + raw);
    }
    return SqliteText(out);
  }
  if (type == "JSON") {
    auto j = nlohmann::json::parse(lit.value, nullptr, false);
    if (j.is_discarded()) throw DialectError("Invalid JSON literal: " + raw);
    return SqliteText(j.dump());
  }
  if (!TemporalText(type, lit.value, out)) {
    throw DialectError("Invalid " + type + " literal " + raw);
  }
  return SqliteText(out);
}

// ---- The rewriting ----------------------------------------------------

class Rewriter {
 public:
  // `out_` and `after_` run parallel to `t_`. A rewrite changes or clears entries but never adds
  // or removes tokens, so the indexes in `match_` and `done_` stay valid throughout. `t_` must be
  // declared before the two vectors, which take their size from it. `is_table` is kept as a
  // reference and must outlive the object.
  Rewriter(std::string const& sql,
           std::function<bool(std::string const&)> const& is_table)
      : t_(Tokenize(sql)), out_(t_.size()), after_(t_.size()), is_table_(is_table) {
    for (std::size_t i = 0; i < t_.size(); ++i) out_[i] = t_[i].text;
    Match();
  }

  // Tokens are visited from left to right. A handler that rewrites tokens further on puts them in
  // `done_`, and the later visit then passes over them. Tokens it leaves out of `done_`, such as
  // the operand of a cast, still get their own visit, which is how nested constructs are
  // rewritten.
  std::string Run() {
    for (std::size_t i = 0; i < t_.size(); ++i) Visit(i);
    std::string sql;
    for (std::size_t i = 0; i < t_.size(); ++i) sql += out_[i] + after_[i];
    return sql;
  }

 private:
  // Next and Prev skip blanks and comments. When there is no such token they return an index at or
  // past t_.size(), which At and AtWord accept and answer with false.
  std::size_t Next(std::size_t i) const {
    ++i;
    while (i < t_.size() && t_[i].kind == Tok::kSpace) ++i;
    return i;
  }
  std::size_t Prev(std::size_t i) const {
    while (i > 0) {
      --i;
      if (t_[i].kind != Tok::kSpace) return i;
    }
    return t_.size();
  }
  bool At(std::size_t i, char const* punct) const {
    return i < t_.size() && Is(t_[i], punct);
  }
  bool AtWord(std::size_t i, char const* word) const {
    return i < t_.size() && IsWord(t_[i], word);
  }

  void Match() {
    // A parenthesis without a partner keeps t_.size(), so "match_[i] >= t_.size()" is the test for
    // unbalanced text. Handlers that meet it leave the text for SQLite to refuse.
    match_.assign(t_.size(), t_.size());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < t_.size(); ++i) {
      if (Is(t_[i], "(")) open.push_back(i);
      if (Is(t_[i], ")") && !open.empty()) {
        match_[open.back()] = i;
        open.pop_back();
      }
    }
  }

  void Visit(std::size_t i) {
    auto const& t = t_[i];
    if (done_.count(i)) return;
    if (t.kind == Tok::kString) {
      auto lit = SqliteLiteral(t.text);
      if (!lit.empty()) out_[i] = std::move(lit);
      return;
    }
    if (t.kind == Tok::kPunct && t.text == "/") return Division(i);
    if (t.kind != Tok::kWord) return;
    auto const prev = Prev(i);
    // After a dot a word is a name even when it looks like a keyword: in "t.date" nothing is a
    // DATE literal.
    if (prev < t_.size() && Is(t_[prev], ".")) return;  // a qualified name's part
    auto const next = Next(i);
    static std::set<std::string> const kLiteralTypes = {
        "DATE", "TIME", "DATETIME", "TIMESTAMP", "NUMERIC", "DECIMAL",
        "BIGNUMERIC", "BIGDECIMAL", "JSON"};
    // DATE '2024-01-02' becomes the string alone, and the type word and the blanks between them
    // are dropped. The string is marked done because its new text is already SQLite's; a second
    // visit would decode the original token and overwrite the checked value. Aliases go by their
    // canonical name, DECIMAL as NUMERIC.
    if (kLiteralTypes.count(t.upper) && next < t_.size() &&
        t_[next].kind == Tok::kString) {
      out_[i].clear();
      out_[next] = TypedLiteral(CanonicalType(t.upper).empty() ? t.upper
                                                               : CanonicalType(t.upper),
                                t_[next].text);
      done_.insert(next);
      for (auto k = i + 1; k < next; ++k) out_[k].clear();
      return;
    }
    // The remaining words are tried from the specific to the general. DottedName comes last, so
    // that a keyword with a rewriting of its own is not first looked up as a table name.
    if ((t.upper == "CAST" || t.upper == "SAFE_CAST") && At(next, "(")) {
      return Cast(i, next);
    }
    if (t.upper == "CURRENT_DATE" || t.upper == "CURRENT_TIME" ||
        t.upper == "CURRENT_DATETIME" || t.upper == "CURRENT_TIMESTAMP") {
      return Current(i, prev, next);
    }
    if (t.upper == "EXTRACT" && At(next, "(")) return Extract(next);
    if ((t.upper == "DATETIME_ADD" || t.upper == "DATETIME_DIFF") && At(next, "(")) {
      return DatetimeArithmetic(i, next);
    }
    DottedName(i);
  }

  void Cast(std::size_t word, std::size_t open) {
    // CAST(a AS STRING(10)) becomes a call of tw_cast with a and 'STRING' as arguments. When a
    // check fails nothing has been changed yet, so the cast reaches SQLite as written.
    auto const close = match_[open];
    if (close >= t_.size()) return;
    std::size_t as = t_.size();
    int depth = 0;
    for (auto k = open + 1; k < close; ++k) {
      if (Is(t_[k], "(")) ++depth;
      if (Is(t_[k], ")")) --depth;
      // Only an AS outside inner parentheses belongs to this cast; one inside is a nested cast's,
      // which is rewritten on its own visit.
      if (depth == 0 && IsWord(t_[k], "AS")) as = k;
    }
    if (as == t_.size()) return;
    auto const type_at = Next(as);
    if (type_at >= close || t_[type_at].kind != Tok::kWord) return;
    auto const type = CanonicalType(t_[type_at].upper);
    if (type.empty()) return;
    // Only a bare type name or one with a length or precision.
    auto const after_type = Next(type_at);
    // A parenthesis after the type must close directly before the cast's own. The length or
    // precision in it is dropped and not enforced, since tw_cast receives only the type's name.
    if (after_type != close && !(At(after_type, "(") && match_[after_type] + 1 <= close &&
                                 Next(match_[after_type]) == close)) {
      return;
    }
    out_[word] = t_[word].upper == "CAST" ? "tw_cast" : "tw_safe_cast";
    out_[as] = ",";
    out_[type_at] = "'" + type + "'";
    for (auto k = type_at + 1; k < close; ++k) {
      out_[k].clear();
      done_.insert(k);
    }
    done_.insert(as);
    done_.insert(type_at);
  }

  void Current(std::size_t word, std::size_t prev, std::size_t next) {
    // sizeof counts the terminating NUL, so one is taken off and "CURRENT_DATE" leaves "DATE".
    auto const part = t_[word].upper.substr(sizeof("CURRENT_") - 1);
    // Only an empty argument list is replaced here, together with its parentheses. A call with
    // arguments falls through and is left as written further down.
    if (At(next, "(") && match_[next] < t_.size() && match_[next] == Next(next)) {
      out_[word] = "tw_current('" + part + "')";
      for (auto k = word + 1; k <= match_[next]; ++k) {
        out_[k].clear();
        done_.insert(k);
      }
      return;
    }
    // A column default keeps SQLite's own constant.
    if (prev < t_.size() && IsWord(t_[prev], "DEFAULT")) return;
    if (At(next, "(")) return;
    out_[word] = "tw_current('" + part + "')";
  }

  void Extract(std::size_t open) {
    // EXTRACT(YEAR FROM d) becomes a call of tw_extract with 'YEAR' and d. The part is quoted so
    // that SQLite does not look for a column of that name, and the tokens after FROM are left for
    // their own visits.
    auto const close = match_[open];
    auto const part = Next(open);
    auto const from = Next(part);
    if (close >= t_.size() || part >= close || t_[part].kind != Tok::kWord ||
        !AtWord(from, "FROM")) {
      return;
    }
    out_[Prev(open)] = "tw_extract";
    out_[part] = "'" + t_[part].upper + "'";
    out_[from] = ",";
    done_.insert(part);
    done_.insert(from);
  }

  // DATETIME_ADD(x, INTERVAL n PART) -> tw_datetime_add(x, n, 'PART') and
  // DATETIME_DIFF(a, b, PART) -> tw_datetime_diff(a, b, 'PART').
  void DatetimeArithmetic(std::size_t word, std::size_t open) {
    // Commas are collected at the call's own level only, so those inside nested calls do not split
    // an argument. The part is the last token before the closing parenthesis; DATETIME_ADD must
    // have one comma followed by INTERVAL and a quantity, DATETIME_DIFF two with the part right
    // after the second. Other shapes are left alone.
    auto const close = match_[open];
    if (close >= t_.size()) return;
    std::vector<std::size_t> commas;
    int depth = 0;
    for (auto k = open + 1; k < close; ++k) {
      if (Is(t_[k], "(")) ++depth;
      if (Is(t_[k], ")")) --depth;
      if (depth == 0 && Is(t_[k], ",")) commas.push_back(k);
    }
    auto const part = Prev(close);
    if (part >= t_.size() || part <= open || t_[part].kind != Tok::kWord) return;
    bool const add = t_[word].upper == "DATETIME_ADD";
    if (add) {
      auto const interval = commas.size() == 1 ? Next(commas[0]) : t_.size();
      if (!AtWord(interval, "INTERVAL") || Next(interval) >= part) return;
      out_[interval].clear();
      done_.insert(interval);
      out_[part] = ", '" + t_[part].upper + "'";
    } else {
      if (commas.size() != 2 || Next(commas[1]) != part) return;
      out_[part] = "'" + t_[part].upper + "'";
    }
    out_[word] = add ? "tw_datetime_add" : "tw_datetime_diff";
    done_.insert(part);
  }

  // An unquoted "dataset.table" or "project.dataset.table" naming a table
  // becomes its back-quoted form; a project may hold hyphens.
  void DottedName(std::size_t i) {
    // A word directly after "-" or after a back-quoted name is the rest of something already
    // looked at from its first word, so no new name starts here.
    if (i > 0 && (Is(t_[i - 1], "-") || t_[i - 1].kind == Tok::kName)) return;
    std::vector<std::string> parts;
    std::vector<std::size_t> ends;
    std::size_t k = i;
    std::string part = t_[k].text;
    // Hyphenated first part: words and numbers joined by "-" without blanks.
    std::size_t h = k;
    std::string hyphenated = part;
    // The hyphens must touch both neighbours, because a blank would be a token of its own. For
    // demo-project.shop.t this gives "demo-project" and leaves `h` on "project", from which the
    // dotted parts are collected.
    while (h + 2 < t_.size() && Is(t_[h + 1], "-") &&
           (t_[h + 2].kind == Tok::kWord || t_[h + 2].kind == Tok::kNumber)) {
      hyphenated += "-" + t_[h + 2].text;
      h += 2;
    }
    auto collect = [&](std::size_t start, std::string first) {
      // `ends[p]` is the index of the last token of part p, so the first n parts can be replaced
      // as a unit that ends at ends[n - 1].
      parts.assign(1, std::move(first));
      ends.assign(1, start);
      auto j = start;
      while (parts.size() < 3 && j + 2 < t_.size() && Is(t_[j + 1], ".") &&
             t_[j + 2].kind == Tok::kWord) {
        parts.push_back(t_[j + 2].text);
        j += 2;
        ends.push_back(j);
      }
    };
    auto joined = [&](std::size_t n) {
      std::string s = parts[0];
      for (std::size_t p = 1; p < n; ++p) s += "." + parts[p];
      return s;
    };
    auto replace = [&](std::size_t end, std::string const& name) {
      // A function call, unless a column list follows "INTO name".
      if (At(Next(end), "(") && !AtWord(Prev(i), "INTO")) return false;
      if (!is_table_(name)) return false;
      // The first token carries the whole quoted name and the others are emptied and marked done,
      // so the later parts are not examined as names again.
      out_[i] = "`" + name + "`";
      for (auto m = i + 1; m <= end; ++m) {
        out_[m].clear();
        done_.insert(m);
      }
      return true;
    };
    if (h != k) {
      collect(h, hyphenated);
      // A hyphenated name counts only with all three parts and a known table. Otherwise "a-b"
      // stays what it may well be, a subtraction.
      if (parts.size() == 3 && replace(ends[2], joined(3))) return;
      return;
    }
    collect(k, part);
    // The longest name is tried first. If shop.customers is a table, "shop.customers.name" fails
    // as three parts and matches as two, leaving ".name" behind the quoted table as its column.
    if (parts.size() == 3 && replace(ends[2], joined(3))) return;
    if (parts.size() >= 2) {
      replace(ends[1], joined(2));
      return;
    }
    // A bare name where a table stands is one of the default dataset's.
    auto const before = Prev(i);
    // A lone word is looked up only after a keyword that introduces a table. Without this a column
    // that shares a table's name would be quoted as the table.
    if (AtWord(before, "FROM") || AtWord(before, "JOIN") || AtWord(before, "INTO") ||
        AtWord(before, "UPDATE") || AtWord(before, "USING")) {
      // "INTO t (a, b)" has a column list, no call, after the name.
      if (!is_table_(part)) return;
      out_[i] = "`" + part + "`";
    }
  }

  // "a / b" divides as reals and fails on a zero divisor.
  void Division(std::size_t slash) {
    // "a / b" gets tw_divisor( ) around the right operand. That function returns a real, so 7 / 2
    // is 3.5 where SQLite would give 3 for two integers. The code below looks for the divisor's
    // last token: a closing parenthesis, the last part of a dotted name, a literal or a parameter.
    auto j = Next(slash);
    // A sign is stepped over only to find the operand. It stays inside the wrapping, since the
    // opening goes where the slash is.
    if (At(j, "-") || At(j, "+")) j = Next(j);
    if (j >= t_.size()) return;
    std::size_t end = t_.size();
    auto const& t = t_[j];
    if (Is(t, "(")) {
      end = match_[j];
    } else if (t.kind == Tok::kWord) {
      auto const n = Next(j);
      if (At(n, "(")) {
        end = match_[n];
      } else {
        end = j;
        while (end + 2 < t_.size() && Is(t_[end + 1], ".") &&
               (t_[end + 2].kind == Tok::kWord || t_[end + 2].kind == Tok::kName)) {
          end += 2;
        }
      }
    } else if (t.kind == Tok::kNumber || t.kind == Tok::kString ||
               Is(t, "?")) {
      end = j;
    } else if (t.kind == Tok::kName) {
      end = j;
      while (end + 2 < t_.size() && Is(t_[end + 1], ".") &&
             (t_[end + 2].kind == Tok::kWord || t_[end + 2].kind == Tok::kName)) {
        end += 2;
      }
    } else if (Is(t, "@") && j + 1 < t_.size() && t_[j + 1].kind == Tok::kWord) {
      end = j + 1;
    }
    // This covers both an operand of unknown shape and an unclosed parenthesis; in either case the
    // slash stays as it was.
    if (end >= t_.size()) return;
    out_[slash] = "/tw_divisor(";
    // The closing parenthesis goes into `after_` and not into `out_`, because the end token may
    // still be rewritten on its own visit, for example a string with escapes, and that would
    // overwrite the addition.
    after_[end] = ")" + after_[end];
  }

  std::vector<Tok> t_;
  std::vector<std::string> out_;
  std::vector<std::string> after_;
  // For a "(" the index of its ")", otherwise t_.size().
  std::vector<std::size_t> match_;
  std::set<std::size_t> done_;
  std::function<bool(std::string const&)> const& is_table_;
};

// ---- Result column types ----------------------------------------------

class Typer {
 public:
  // The tokens must come without blanks and comments, because the methods take t_[k - 1] and t_[k
  // + 1] for the real neighbours. `column_type` is kept as a reference and must outlive the
  // object, whereas `marker_type` is owned. `opener_` is the reverse of `match_`; in both,
  // t_.size() stands for "no partner".
  Typer(std::vector<Tok> tokens,
        std::function<std::string(std::string const&)> const& column_type,
        MarkerTypeFn marker_type = nullptr)
      : t_(std::move(tokens)),
        column_type_(column_type),
        marker_type_(std::move(marker_type)) {
    match_.assign(t_.size(), t_.size());
    opener_.assign(t_.size(), t_.size());
    std::vector<std::size_t> open;
    std::size_t positional = 0;
    for (std::size_t i = 0; i < t_.size(); ++i) {
      if (Is(t_[i], "(")) open.push_back(i);
      if (Is(t_[i], ")") && !open.empty()) {
        match_[open.back()] = i;
        opener_[i] = open.back();
        open.pop_back();
      }
      if (Is(t_[i], "?")) ordinal_[i] = positional++;
    }
  }

  // The type the text gives each marker, in ParameterMarkers' order (a
  // named marker once, with the context of its first appearance).
  std::vector<std::string> Markers() const {
    // A marker whose type stays unknown still adds an empty string, so that the positions in the
    // result agree with the markers.
    std::vector<std::string> out;
    std::set<std::string> named;
    for (std::size_t k = 0; k < t_.size(); ++k) {
      if (!IsMarker(k)) continue;
      if (!Is(t_[k], "?") && !named.insert(t_[k + 1].text).second) {
        continue;
      }
      out.push_back(MarkerType(k));
    }
    return out;
  }

  // Every comparison whose two operands' types show, except the "=" of
  // a SET list.
  std::vector<TypedComparison> Comparisons() const {
    std::vector<TypedComparison> out;
    // The "=" of a SET list assigns and does not compare, so it is left to Assignments.
    auto const sets = SetAssignments();
    for (std::size_t k = 0; k < t_.size(); ++k) {
      if (!IsComparison(t_[k]) || sets.count(k) != 0) continue;
      auto const b = OperandBegin(k);
      auto const e = OperandEnd(k + 1);
      // An operator with nothing on one side is skipped. "==" is reported as "=", so callers meet
      // one spelling of equality.
      if (b >= k || k + 1 >= e) continue;
      TypedComparison c{t_[k].text == "==" ? "=" : t_[k].text, Operand(b, k),
                        Operand(k + 1, e)};
      if (!c.left.type.empty() && !c.right.type.empty()) out.push_back(std::move(c));
    }
    return out;
  }

  // The values of an INSERT ... VALUES and of an UPDATE's SET list.
  std::vector<AssignedValue> Assignments() const {
    std::vector<AssignedValue> out;
    if (t_.empty()) return out;
    if (IsWord(t_[0], "INSERT")) {
      std::size_t k = 1;
      if (k < t_.size() && IsWord(t_[k], "INTO")) ++k;
      // Passes over the table's name, however many tokens it has, up to the column list or the
      // source of the rows.
      while (k < t_.size() && !Is(t_[k], "(") && !IsWord(t_[k], "VALUES") &&
             !IsWord(t_[k], "SELECT") && !IsWord(t_[k], "WITH")) {
        ++k;
      }
      std::vector<std::string> columns;
      if (k < t_.size() && Is(t_[k], "(") && match_[k] < t_.size()) {
        for (auto j = k + 1; j < match_[k]; ++j) {
          if (t_[j].kind == Tok::kWord || t_[j].kind == Tok::kName) {
            columns.push_back(Unquoted(t_[j].text));
          }
        }
        k = match_[k] + 1;
      }
      if (k < t_.size() && (IsWord(t_[k], "SELECT") || IsWord(t_[k], "WITH"))) {
        // INSERT ... SELECT: the select list's types by position.
        auto typer = *this;
        // Columns leaves out the positions whose type it cannot tell, so the position is taken
        // from the map and not counted here. Without a column list `column` stays empty and the
        // position alone identifies the value.
        for (auto const& [position, type] : typer.Columns()) {
          AssignedValue v;
          v.position = static_cast<std::size_t>(position);
          if (v.position < columns.size()) v.column = columns[v.position];
          v.value.type = type;
          out.push_back(std::move(v));
        }
        return out;
      }
      if (k >= t_.size() || !IsWord(t_[k], "VALUES")) return out;
      // One pass for each row in parentheses. The position starts again at 0, so in VALUES (1,
      // 'a'), (2, 'b') the values come out at positions 0, 1, 0, 1.
      for (++k; k < t_.size() && Is(t_[k], "(") && match_[k] < t_.size();) {
        auto const close = match_[k];
        std::size_t position = 0;
        std::size_t begin = k + 1;
        int depth = 0;
        for (auto j = k + 1; j <= close; ++j) {
          // The closing parenthesis ends the last value just as a comma ends the others. It is
          // tested before the depth is updated, so it does not disturb the count.
          if (j == close || (depth == 0 && Is(t_[j], ","))) {
            AssignedValue v;
            v.position = position;
            if (position < columns.size()) v.column = columns[position];
            v.value = Operand(begin, j);
            out.push_back(std::move(v));
            ++position;
            begin = j + 1;
            continue;
          }
          if (Is(t_[j], "(")) ++depth;
          if (Is(t_[j], ")")) --depth;
        }
        k = close + 1;
        if (k < t_.size() && Is(t_[k], ",")) ++k;
      }
      return out;
    }
    if (!IsWord(t_[0], "UPDATE")) return out;
    for (auto k : SetAssignments()) {
      auto const b = OperandBegin(k);
      if (b >= k) continue;
      AssignedValue v;
      // The token before "=" is the last part of the name, so "t.qty = 1" assigns to qty.
      v.column = Unquoted(t_[k - 1].text);
      v.value = Operand(k + 1, OperandEnd(k + 1));
      out.push_back(std::move(v));
    }
    return out;
  }

  // Gives the type of each item of the outer select list by its 0-based position, without those
  // that cannot be told. SELECT 1, 'a' AS s, t.*, 2 gives INT64 at 0 and STRING at 1: the star
  // ends the list, as the position of what follows is unknown.
  std::map<int, std::string> Columns() {
    std::map<int, std::string> out;
    static std::set<std::string> const kEnds = {
        "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION",
        "EXCEPT", "INTERSECT", "WINDOW", "QUALIFY"};
    std::size_t i = 0;
    int depth = 0;
    // Finds the first SELECT outside parentheses, which passes over the ones in a WITH clause's
    // subqueries.
    for (; i < t_.size(); ++i) {
      if (Is(t_[i], "(")) ++depth;
      if (Is(t_[i], ")")) --depth;
      if (depth == 0 && IsWord(t_[i], "SELECT")) break;
    }
    if (i == t_.size()) return out;
    ++i;
    while (i < t_.size() && (IsWord(t_[i], "DISTINCT") || IsWord(t_[i], "ALL"))) ++i;
    std::vector<std::pair<std::size_t, std::size_t>> items;
    std::size_t begin = i;
    depth = 0;
    for (; i < t_.size(); ++i) {
      if (Is(t_[i], "(")) ++depth;
      if (Is(t_[i], ")")) {
        // A ")" that was not opened in the list closes something around it, so the list ends
        // there.
        if (--depth < 0) break;
      }
      if (depth == 0 && (Is(t_[i], ";") ||
                         (t_[i].kind == Tok::kWord && kEnds.count(t_[i].upper)))) {
        break;
      }
      if (depth == 0 && Is(t_[i], ",")) {
        items.emplace_back(begin, i);
        begin = i + 1;
      }
    }
    items.emplace_back(begin, i);
    for (std::size_t k = 0; k < items.size(); ++k) {
      auto [b, e] = items[k];
      // "*" and "t.*" hide how many columns follow.
      if (e > b && Is(t_[e - 1], "*")) break;
      StripAlias(b, e);
      auto type = TypeOf(b, e);
      if (!type.empty()) out[static_cast<int>(k)] = type;
    }
    return out;
  }

 private:
  // "?", or "@" before a word (not a system variable's "@@").
  bool IsMarker(std::size_t k) const {
    if (Is(t_[k], "?")) return true;
    return Is(t_[k], "@") && k + 1 < t_.size() && t_[k + 1].kind == Tok::kWord &&
           (k == 0 || !Is(t_[k - 1], "@"));
  }
  // "?" is one token, while "@name" is two.
  std::size_t MarkerEnd(std::size_t k) const { return Is(t_[k], "?") ? k + 1 : k + 2; }

  static bool IsComparison(Tok const& t) {
    static std::set<std::string> const kComparisons = {"=", "<", ">", "<=", ">=",
                                                       "<>", "!=", "=="};
    return t.kind == Tok::kPunct && kComparisons.count(t.text) != 0;
  }

  // Where an operand ends: a comparison, a list or statement separator, or
  // a word of the statement's structure.
  static bool IsBoundary(Tok const& t) {
    static std::set<std::string> const kWords = {
        "AND", "OR", "NOT", "WHERE", "ON", "HAVING", "WHEN", "THEN", "ELSE",
        "END", "SELECT", "SET", "BY", "BETWEEN", "IN", "LIKE", "IS", "CASE",
        "VALUES", "AS", "FROM", "JOIN", "LIMIT", "OFFSET", "USING", "INTO",
        "UPDATE", "DISTINCT", "ALL", "UNION", "EXCEPT", "INTERSECT", "ORDER",
        "GROUP", "QUALIFY", "WINDOW", "RETURN", "DESC", "ASC"};
    return IsComparison(t) || Is(t, ",") || Is(t, ";") ||
           (t.kind == Tok::kWord && kWords.count(t.upper) != 0);
  }

  // The first token of the operand that ends before `end`.
  std::size_t OperandBegin(std::size_t end) const {
    // Walks back from `end` and jumps over whole parenthesised groups. For the "=" in "WHERE f(a,
    // b) + 1 = ?" it passes 1, the plus, the group and f, and stops after WHERE; the comma inside
    // the call is never seen. If nothing stands there the result is `end` itself.
    auto i = end;
    while (i > 0) {
      auto const& p = t_[i - 1];
      if (Is(p, ")")) {
        if (opener_[i - 1] >= t_.size()) break;
        i = opener_[i - 1];
        continue;
      }
      if (Is(p, "(") || IsBoundary(p)) break;
      --i;
    }
    return i;
  }

  // The end of the operand that starts at `begin`.
  std::size_t OperandEnd(std::size_t begin) const {
    // The mirror of OperandBegin. Arithmetic operators are no boundary, so "a + 1" is one operand;
    // an empty operand gives `begin` back.
    auto j = begin;
    while (j < t_.size()) {
      auto const& t = t_[j];
      if (Is(t, "(")) {
        if (match_[j] >= t_.size()) break;
        j = match_[j] + 1;
        continue;
      }
      if (Is(t, ")") || IsBoundary(t)) break;
      ++j;
    }
    return j;
  }

  // The index of the word before `k` that a NOT may precede ("NOT IN").
  std::size_t SkipNot(std::size_t k) const {
    return k > 0 && IsWord(t_[k - 1], "NOT") ? k - 1 : k;
  }

  std::string TypeBefore(std::size_t op) const {
    auto const b = OperandBegin(op);
    return b < op ? TypeOf(b, op) : std::string();
  }

  std::string TypeAfter(std::size_t begin) const {
    auto const e = OperandEnd(begin);
    return begin < e ? TypeOf(begin, e) : std::string();
  }

  // The type the other operands of an arithmetic expression around the
  // marker give it ("amount * ?"), else "".
  std::string ArithmeticSiblingType(std::size_t b, std::size_t e,
                                    std::size_t marker) const {
    // Splits the expression at its outer operators and takes the type of the first numeric piece
    // that does not hold the marker. In "price * ? + 2.5" the pieces are price, ? and 2.5, so the
    // type of price decides if it is numeric.
    std::vector<std::size_t> cuts;
    bool concatenates = false;
    int depth = 0;
    for (auto k = b; k < e; ++k) {
      auto const& t = t_[k];
      if (Is(t, "(")) ++depth;
      if (Is(t, ")")) --depth;
      if (depth != 0) continue;
      if (Is(t, "||")) {
        concatenates = true;
        cuts.push_back(k);
      }
      if ((Is(t, "+") || Is(t, "-") || Is(t, "*") || Is(t, "/")) && k > b) {
        auto const& before = t_[k - 1];
        // A "-" or "+" after another operator is a sign and not a place to split, as in "a * -1".
        bool const binary = before.kind != Tok::kPunct || Is(before, ")") ||
                            Is(before, "?");
        if (binary) cuts.push_back(k);
      }
    }
    if (cuts.empty()) return {};
    if (concatenates) return "STRING";
    // The end counts as a last cut, otherwise the piece after the final operator would not be
    // looked at.
    cuts.push_back(e);
    std::size_t from = b;
    for (auto cut : cuts) {
      bool const holds_marker = marker >= from && marker < cut;
      if (!holds_marker && from < cut) {
        auto from_operand = from;
        if (Is(t_[from_operand], "-") || Is(t_[from_operand], "+")) ++from_operand;
        auto const type = from_operand < cut ? TypeOf(from_operand, cut) : std::string();
        if (type == "INT64" || type == "NUMERIC" || type == "BIGNUMERIC" ||
            type == "FLOAT64") {
          return type;
        }
      }
      from = cut + 1;
    }
    return {};
  }

  // The unmatched "(" before `k` at the same depth, or the end.
  std::size_t EnclosingOpen(std::size_t k) const {
    // A closed group on the way back is jumped over, so for the last "?" of "x IN (f(1), ?)" the
    // result is the parenthesis after IN and not the one of f.
    auto i = k;
    while (i > 0) {
      --i;
      if (Is(t_[i], ")") && opener_[i] < t_.size()) {
        i = opener_[i];
        continue;
      }
      if (Is(t_[i], "(")) return i;
    }
    return t_.size();
  }

  std::string MarkerType(std::size_t k) const {
    // The evidence is tried in a fixed order, and the first type found wins: LIMIT or OFFSET, the
    // arithmetic around the marker, what stands to its left, then what stands to its right. An
    // empty result means that the text gives no type.
    if (k > 0 && (IsWord(t_[k - 1], "LIMIT") || IsWord(t_[k - 1], "OFFSET"))) {
      return "INT64";
    }
    auto b = OperandBegin(k);
    auto e = OperandEnd(MarkerEnd(k));
    auto type = ArithmeticSiblingType(b, e, k);
    if (!type.empty()) return type;
    // Out of plain parentheses ("(?) > n"); a call's arguments, an IN list
    // and a VALUES row keep their own context.
    while (b > 0 && e < t_.size() && Is(t_[b - 1], "(") && match_[b - 1] == e) {
      // A name before the parenthesis makes it a call's argument list, where the type of the
      // surrounding expression says nothing about the argument. Only grouping parentheses are
      // widened.
      if (b >= 2) {
        auto const& before = t_[b - 2];
        if (before.kind == Tok::kName ||
            (before.kind == Tok::kWord &&
             (!IsBoundary(before) || before.upper == "IN" || before.upper == "VALUES"))) {
          break;
        }
      }
      // The range grows to the operand around the parentheses. For "(?) * n" the marker alone has
      // no sibling, but the widened range does, hence the second arithmetic check.
      auto const inner_end = e;
      b = OperandBegin(b - 1);
      e = OperandEnd(inner_end + 1);
      type = ArithmeticSiblingType(b, e, k);
      if (!type.empty()) return type;
    }
    if (b > 0) {
      auto const op = b - 1;
      auto const& before = t_[op];
      if (IsComparison(before) || IsWord(before, "LIKE")) {
        // SkipNot lets "x NOT LIKE ?" and "x NOT BETWEEN ? AND 9" find x just as the forms without
        // NOT do.
        type = TypeBefore(SkipNot(op));
      } else if (IsWord(before, "BETWEEN")) {
        type = TypeBefore(SkipNot(op));
      } else if (IsWord(before, "AND")) {
        // The upper bound of "x BETWEEN lower AND ?".
        auto const lower = OperandBegin(op);
        // An AND is part of a BETWEEN only if BETWEEN stands before the operand on its left. In "x
        // BETWEEN 1 AND ?" that operand is 1, and x gives the type; an ordinary AND leaves the
        // type empty.
        if (lower > 0 && IsWord(t_[lower - 1], "BETWEEN")) {
          type = TypeBefore(SkipNot(lower - 1));
        }
      } else if (Is(before, "(") || Is(before, ",")) {
        // A member of "x IN (?, ?)".
        auto const open = Is(before, "(") ? op : EnclosingOpen(op);
        if (open < t_.size() && open > 0 && IsWord(t_[open - 1], "IN")) {
          type = TypeBefore(SkipNot(open - 1));
        }
      }
    }
    if (!type.empty()) return type;
    // Reached only when the left side gave nothing, as in "? = x". For "? IN (a, b)" the first
    // member of the list decides.
    if (e < t_.size()) {
      auto const& after = t_[e];
      if (IsComparison(after) || IsWord(after, "LIKE")) {
        type = TypeAfter(e + 1);
      } else if (IsWord(after, "BETWEEN")) {
        type = TypeAfter(e + 1);
      } else if ((IsWord(after, "IN") ||
                  (IsWord(after, "NOT") && e + 1 < t_.size() &&
                   IsWord(t_[e + 1], "IN"))) &&
                 e + 2 < t_.size()) {
        auto const open = IsWord(after, "IN") ? e + 1 : e + 2;
        if (open < t_.size() && Is(t_[open], "(") && match_[open] < t_.size()) {
          type = Arg(open, 0);
        }
      }
    }
    return type;
  }

  // Moves `e` back over an alias, with or without AS, so that TypeOf sees the expression alone.
  void StripAlias(std::size_t b, std::size_t& e) const {
    if (e - b >= 3 && IsWord(t_[e - 2], "AS")) {
      e -= 2;
      return;
    }
    if (e - b < 2) return;
    auto const& last = t_[e - 1];
    auto const& prev = t_[e - 2];
    static std::set<std::string> const kNotAlias = {"END", "NULL", "TRUE", "FALSE"};
    static std::set<std::string> const kOperators = {
        "AND", "OR", "NOT", "IS", "LIKE", "IN", "BETWEEN", "THEN", "ELSE", "WHEN",
        "CASE", "INTERVAL"};
    bool const name = (last.kind == Tok::kWord && !kNotAlias.count(last.upper) &&
                       CanonicalType(last.upper).empty()) ||
                      last.kind == Tok::kName;
    // Without AS the last word is an alias only when what precedes it can end a value. In "a + b"
    // the token before b is an operator, so b stays; in "a b" it is dropped. Words such as END and
    // NULL, and type names, are never taken for an alias.
    bool const after_value = Is(prev, ")") || prev.kind == Tok::kNumber ||
                             prev.kind == Tok::kString || prev.kind == Tok::kName ||
                             (prev.kind == Tok::kWord && !kOperators.count(prev.upper));
    if (name && after_value) --e;
  }

  // Gives the type of the argument numbered `index` from 0, counting the commas at the call's own
  // level. An argument that does not exist or has no known type gives "".
  std::string Arg(std::size_t open, int index) const {
    auto const close = match_[open];
    int depth = 0;
    int n = 0;
    std::size_t begin = open + 1;
    for (auto k = open + 1; k <= close && k < t_.size(); ++k) {
      if (k == close || (depth == 0 && Is(t_[k], ","))) {
        if (n++ == index) return TypeOf(begin, k);
        begin = k + 1;
        continue;
      }
      if (Is(t_[k], "(")) ++depth;
      if (Is(t_[k], ")")) --depth;
    }
    return {};
  }

  // The type of an arithmetic result: the wider of two numeric types in the order INT64, NUMERIC,
  // BIGNUMERIC, FLOAT64. Equal types are returned even when they are not numeric; any other
  // mixture is unknown.
  static std::string Combine(std::string const& a, std::string const& b) {
    if (a.empty() || b.empty()) return {};
    if (a == b) return a;
    auto rank = [](std::string const& t) {
      if (t == "INT64") return 1;
      if (t == "NUMERIC") return 2;
      if (t == "BIGNUMERIC") return 3;
      if (t == "FLOAT64") return 4;
      return 0;
    };
    if (rank(a) == 0 || rank(b) == 0) return {};
    return rank(a) > rank(b) ? a : b;
  }

  std::string TypeOf(std::size_t b, std::size_t e) const {
    // Looks at the outermost operators of [b, e) first, beginning with those that bind most
    // loosely, and only then at single tokens, names and calls. An empty string means unknown at
    // each level, and callers pass it on instead of guessing.
    if (b >= e) return {};
    // The parentheses are removed only if the first one closes at the very end; "(a) + (b)" also
    // starts and ends with one but is a sum. A subquery's type is not inferred.
    if (Is(t_[b], "(") && match_[b] == e - 1) {
      if (b + 1 < e && (IsWord(t_[b + 1], "SELECT") || IsWord(t_[b + 1], "WITH"))) {
        return {};
      }
      return TypeOf(b + 1, e - 1);
    }
    // Depth-0 operators, CASE ... END skipped.
    static std::set<std::string> const kBoolWords = {"AND", "OR", "NOT", "LIKE", "IN",
                                                     "IS", "BETWEEN", "EXISTS"};
    static std::set<std::string> const kComparisons = {"=", "<", ">", "<=", ">=",
                                                       "<>", "!=", "=="};
    int depth = 0;
    int cases = 0;
    bool divides = false;
    bool concatenates = false;
    std::vector<std::size_t> arithmetic;
    for (auto k = b; k < e; ++k) {
      auto const& t = t_[k];
      if (Is(t, "(")) ++depth;
      if (Is(t, ")")) --depth;
      if (depth != 0) continue;
      if (IsWord(t, "CASE")) ++cases;
      if (IsWord(t, "END")) --cases;
      // Operators between CASE and END belong to the branches. Without the skip, the comparison
      // after WHEN would make the whole expression a BOOL.
      if (cases != 0) continue;
      if ((t.kind == Tok::kWord && kBoolWords.count(t.upper)) ||
          (t.kind == Tok::kPunct && kComparisons.count(t.text))) {
        return "BOOL";
      }
      if (Is(t, "/")) divides = true;
      if (Is(t, "||")) concatenates = true;
      if ((Is(t, "+") || Is(t, "-") || Is(t, "*")) && k != b) {
        auto const& before = t_[k - 1];
        // A sign after an operator is unary.
        if (!(before.kind == Tok::kPunct && !Is(before, ")"))) arithmetic.push_back(k);
      }
    }
    // A division decides before the other operators, in line with tw_divisor, which makes its
    // result a real.
    if (divides) return "FLOAT64";
    if (concatenates) return "STRING";
    if (!arithmetic.empty()) {
      std::string type;
      std::size_t from = b;
      arithmetic.push_back(e);
      // Each piece between operators is typed and combined: in "1 + 2.5" INT64 and FLOAT64 give
      // FLOAT64. One unknown piece makes the sum unknown, since it could be of a wider type.
      for (std::size_t n = 0; n < arithmetic.size(); ++n) {
        auto const operand = TypeOf(from, arithmetic[n]);
        type = n == 0 ? operand : Combine(type, operand);
        if (type.empty()) return {};
        from = arithmetic[n] + 1;
      }
      return type;
    }
    if (Is(t_[b], "-") || Is(t_[b], "+")) return TypeOf(b + 1, e);
    auto const& first = t_[b];
    // Without a callback a marker has no type of its own. Positional markers are asked for by
    // ordinal with an empty name, named ones by name with ordinal 0.
    if (marker_type_ && IsMarker(b) && MarkerEnd(b) == e) {
      if (Is(first, "?")) return marker_type_(ordinal_.at(b), "");
      return marker_type_(0, t_[b + 1].text);
    }
    if (e - b == 1) {
      if (first.kind == Tok::kNumber) {
        auto const& s = first.text;
        // 0x1E is an integer, although its E would otherwise look like an exponent.
        bool const hex = s.size() > 1 && (s[1] == 'x' || s[1] == 'X');
        return !hex && s.find_first_of(".eE") != std::string::npos ? "FLOAT64"
                                                                    : "INT64";
      }
      if (first.kind == Tok::kString) {
        std::size_t p = 0;
        bool bytes = false;
        // Reads only the prefix before the quote, so a "b" inside the text does not make it BYTES.
        while (p < first.text.size() && first.text[p] != '\'' && first.text[p] != '"') {
          bytes |= absl::ascii_tolower(first.text[p++]) == 'b';
        }
        return bytes ? "BYTES" : "STRING";
      }
      if (IsWord(first, "TRUE") || IsWord(first, "FALSE")) return "BOOL";
      if (first.kind == Tok::kWord && first.upper.rfind("CURRENT_", 0) == 0) {
        return CurrentType(first.upper);
      }
      if (first.kind == Tok::kWord || first.kind == Tok::kName) {
        return column_type_(first.text);
      }
      return {};
    }
    // A word followed by a string is a typed literal such as DATE '2024-01-02'; for a word that is
    // no type CanonicalType answers "".
    if (e - b == 2 && first.kind == Tok::kWord && t_[b + 1].kind == Tok::kString) {
      return CanonicalType(first.upper);
    }
    // A qualified column.
    bool dotted = (e - b) % 2 == 1;
    // The tokens must alternate between names and dots, starting and ending with a name. Only the
    // last part, the column, is looked up.
    for (auto k = b; dotted && k < e; ++k) {
      bool const even = (k - b) % 2 == 0;
      dotted = even ? (t_[k].kind == Tok::kWord || t_[k].kind == Tok::kName)
                    : Is(t_[k], ".");
    }
    if (dotted) return column_type_(t_[e - 1].text);
    if (first.kind == Tok::kWord && Is(t_[b + 1], "(") && match_[b + 1] == e - 1) {
      return FunctionType(first.upper, b + 1);
    }
    return {};
  }

  static std::string Unquoted(std::string const& name) {
    if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
      return name.substr(1, name.size() - 2);
    }
    return name;
  }

  // The operand [b, e) with its type and whether it is a literal.
  TypedOperand Operand(std::size_t b, std::size_t e) const {
    TypedOperand o;
    if (b >= e) return o;
    o.type = TypeOf(b, e);
    auto first = b;
    // A signed number is two tokens but still one literal, so "-5" counts as one while "a - 5"
    // does not.
    if (e - b == 2 && (Is(t_[b], "-") || Is(t_[b], "+"))) ++first;
    if (first + 1 == e) {
      auto const& t = t_[first];
      o.literal = t.kind == Tok::kString || t.kind == Tok::kNumber;
      o.is_null = IsWord(t, "NULL");
    }
    // The text is put together again from the tokens with one blank between them, so "t.a" reads
    // "t . a".
    for (auto k = b; k < e; ++k) o.text += (k == b ? "" : " ") + t_[k].text;
    return o;
  }

  // The "=" tokens of SET lists (an UPDATE's, a MERGE's).
  std::set<std::size_t> SetAssignments() const {
    std::set<std::size_t> out;
    static std::set<std::string> const kEnds = {"WHERE", "FROM", "WHEN", "RETURNING"};
    for (std::size_t s = 0; s < t_.size(); ++s) {
      if (!IsWord(t_[s], "SET")) continue;
      int depth = 0;
      // Only "=" at the list's own level counts, which leaves out the comparisons inside a
      // subquery. The WHERE that ends the list is what keeps the conditions after it from being
      // taken for assignments.
      for (auto k = s + 1; k < t_.size(); ++k) {
        if (Is(t_[k], "(")) ++depth;
        if (Is(t_[k], ")") && --depth < 0) break;
        if (depth != 0) continue;
        if (Is(t_[k], ";") || (t_[k].kind == Tok::kWord && kEnds.count(t_[k].upper))) break;
        if (Is(t_[k], "=")) out.insert(k);
      }
    }
    return out;
  }

  static std::string CurrentType(std::string const& upper) {
    auto const type = upper.substr(sizeof("CURRENT_") - 1);
    if (type == "DATE" || type == "TIME" || type == "DATETIME" || type == "TIMESTAMP") {
      return type;
    }
    return {};
  }

  std::string FunctionType(std::string const& name, std::size_t open) const {
    auto const close = match_[open];
    if (name == "CAST" || name == "SAFE_CAST") {
      int depth = 0;
      std::size_t as = close;
      for (auto k = open + 1; k < close; ++k) {
        if (Is(t_[k], "(")) ++depth;
        if (Is(t_[k], ")")) --depth;
        if (depth == 0 && IsWord(t_[k], "AS")) as = k;
      }
      if (as + 1 < close && t_[as + 1].kind == Tok::kWord) {
        return CanonicalType(t_[as + 1].upper);
      }
      return {};
    }
    static std::set<std::string> const kInt = {
        "COUNT", "COUNTIF", "LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH",
        "BYTE_LENGTH", "STRPOS", "ROW_NUMBER", "RANK", "DENSE_RANK"};
    static std::set<std::string> const kString = {
        "UPPER", "LOWER", "CONCAT", "SUBSTR", "SUBSTRING", "TRIM", "LTRIM",
        "RTRIM", "REPLACE", "FORMAT", "REVERSE", "LPAD", "RPAD"};
    static std::set<std::string> const kFirstArgument = {
        "SUM", "MIN", "MAX", "ANY_VALUE", "COALESCE", "IFNULL", "ABS"};
    // The fixed result types of the service's functions come before the lists below, so a name
    // that appears in both takes the type given there.
    if (auto const fixed = ServiceFunctionResultType(name); !fixed.empty()) {
      return fixed;
    }
    if (kInt.count(name)) return "INT64";
    // These functions return the kind they are given, so on a BYTES argument the result is BYTES;
    // an argument of unknown type counts as text.
    if (kString.count(name)) return Arg(open, 0) == "BYTES" ? "BYTES" : "STRING";
    if (name.rfind("CURRENT_", 0) == 0) return CurrentType(name);
    if (name == "EXTRACT") {
      // EXTRACT(DATE FROM x) and EXTRACT(TIME FROM x) give a date or a time, and the other parts
      // are whole numbers.
      auto const part = open + 1 < close ? t_[open + 1].upper : std::string();
      if (part == "DATE" || part == "TIME") return part;
      return "INT64";
    }
    if (name == "AVG") {
      auto const arg = Arg(open, 0);
      return arg == "NUMERIC" || arg == "BIGNUMERIC" ? arg : "FLOAT64";
    }
    if (kFirstArgument.count(name)) {
      auto const arg = Arg(open, 0);
      // MIN, MAX and the others pass on whatever type their argument has. A SUM has a type only if
      // the argument is numeric.
      if (name == "SUM" && arg != "INT64" && arg != "FLOAT64" && arg != "NUMERIC" &&
          arg != "BIGNUMERIC") {
        return {};
      }
      return arg;
    }
    return {};
  }

  std::vector<Tok> t_;
  std::vector<std::size_t> match_;
  // The "(" of each ")", by index.
  std::vector<std::size_t> opener_;
  // The 0-based position of each "?" among the text's "?" markers.
  std::map<std::size_t, std::size_t> ordinal_;
  std::function<std::string(std::string const&)> const& column_type_;
  MarkerTypeFn marker_type_;
};

// ---- User functions ---------------------------------------------------

std::string ValueText(sqlite3_value* v) {
  // The order matters: sqlite3_value_text may convert the value, and sqlite3_value_bytes then
  // gives the length of that converted text. Taking the length explicitly keeps NUL bytes inside
  // the value. NULL comes back as an empty string, so callers that must tell the two apart check
  // the type first.
  auto const* p = sqlite3_value_text(v);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<char const*>(p),
                     static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

void ResultText(sqlite3_context* ctx, std::string const& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so `s` may be a
  // temporary.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Converts `v` to `type`; false with `error` set when it does not convert.
bool CastValue(sqlite3_context* ctx, sqlite3_value* v, std::string const& type,
               std::string& error) {
  // The type is read before ValueText, because SQLite no longer guarantees it after a conversion.
  // NULL converts to NULL for every type.
  auto const kind = sqlite3_value_type(v);
  if (kind == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return true;
  }
  auto const text = ValueText(v);
  auto const trimmed = std::string(absl::StripAsciiWhitespace(text));
  if (type == "INT64") {
    if (kind == SQLITE_INTEGER) {
      sqlite3_result_int64(ctx, sqlite3_value_int64(v));
      return true;
    }
    if (kind == SQLITE_FLOAT) {
      // Halves are rounded away from zero, so 2.5 gives 3 and -2.5 gives -3. The upper limit is
      // exclusive, because the bound stands for 2^63, one more than an int64 holds, and converting
      // such a double would be undefined.
      auto const d = std::round(sqlite3_value_double(v));
      if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) {
        error = "Illegal conversion of non-finite or out of range value to INT64";
        return false;
      }
      sqlite3_result_int64(ctx, static_cast<std::int64_t>(d));
      return true;
    }
    std::int64_t i = 0;
    // The whole trimmed text must be an integer: " 42 " converts and "1.5" does not.
    if (kind == SQLITE_TEXT && absl::SimpleAtoi(trimmed, &i)) {
      sqlite3_result_int64(ctx, i);
      return true;
    }
    error = "Bad int64 value: " + text;
    return false;
  }
  if (type == "FLOAT64") {
    double d = 0;
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
      sqlite3_result_double(ctx, sqlite3_value_double(v));
      return true;
    }
    if (kind == SQLITE_TEXT) {
      auto const lower = absl::AsciiStrToLower(trimmed);
      if (lower == "nan" || lower == "+nan" || lower == "-nan") {
        sqlite3_result_double(ctx, std::nan(""));
        return true;
      }
      if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
        sqlite3_result_double(ctx, HUGE_VAL);
        return true;
      }
      if (lower == "-inf" || lower == "-infinity") {
        sqlite3_result_double(ctx, -HUGE_VAL);
        return true;
      }
      if (absl::SimpleAtod(trimmed, &d)) {
        sqlite3_result_double(ctx, d);
        return true;
      }
    }
    error = "Bad double value: " + text;
    return false;
  }
  if (type == "NUMERIC" || type == "BIGNUMERIC") {
    std::string plain;
    if (kind == SQLITE_FLOAT) {
      auto const d = sqlite3_value_double(v);
      // The double goes through its ShortestDouble text and then through PlainDecimalText, so the
      // result has the same plain form as other stored decimals. NaN and the infinities have no
      // such form and are refused.
      if (std::isfinite(d) && PlainDecimalText(ShortestDouble(d), plain)) {
        ResultText(ctx, plain);
        return true;
      }
    } else if ((kind == SQLITE_INTEGER || kind == SQLITE_TEXT) &&
               PlainDecimalText(trimmed, plain)) {
      ResultText(ctx, plain);
      return true;
    }
    error = "Invalid " + type + " value: " + text;
    return false;
  }
  if (type == "BOOL") {
    if (kind == SQLITE_INTEGER) {
      sqlite3_result_int(ctx, sqlite3_value_int64(v) != 0);
      return true;
    }
    auto const lower = absl::AsciiStrToLower(trimmed);
    if (kind == SQLITE_TEXT && (lower == "true" || lower == "false")) {
      sqlite3_result_int(ctx, lower == "true");
      return true;
    }
    error = "Bad bool value: " + text;
    return false;
  }
  if (type == "STRING") {
    if (kind == SQLITE_FLOAT) {
      ResultText(ctx, ShortestDouble(sqlite3_value_double(v)));
    } else {
      ResultText(ctx, text);
    }
    return true;
  }
  if (type == "BYTES") {
    // Text and blobs hand over their bytes unchanged; numbers are refused.
    if (kind != SQLITE_TEXT && kind != SQLITE_BLOB) {
      error = "Invalid cast to BYTES";
      return false;
    }
    sqlite3_result_blob(ctx, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    return true;
  }
  if (type == "JSON") {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (kind != SQLITE_TEXT || j.is_discarded()) {
      error = "Invalid JSON value: " + text;
      return false;
    }
    ResultText(ctx, j.dump());
    return true;
  }
  // Dates and times: from their own text, or the matching part of a
  // longer one (a DATE of a DATETIME).
  std::string out;
  if (kind == SQLITE_TEXT) {
    Civil c;
    // The exact form is tried first. Failing that, a longer text gives up its matching part, taken
    // in UTC: '2024-03-05 23:30:00-02:00' is 01:30 on the next day there, so its DATE is
    // 2024-03-06.
    if (TemporalText(type, trimmed, out)) {
      ResultText(ctx, out);
      return true;
    }
    if (ParseCivil(trimmed, c)) {
      auto const utc = ToUtc(c);
      if (type == "DATE" && c.has_date) {
        ResultText(ctx, DateText(utc));
        return true;
      }
      if (type == "TIME" && c.has_time) {
        ResultText(ctx, TimeText(utc));
        return true;
      }
      if (type == "DATETIME" && c.has_date) {
        ResultText(ctx, DateText(utc) + " " + TimeText(utc));
        return true;
      }
    }
  }
  error = "Invalid " + type + " value: " + text;
  return false;
}

// Serves both tw_cast and tw_safe_cast. The two are told apart by the user data given at
// registration: a non-null pointer means that a failed conversion yields NULL in place of an
// error.
void CastFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  bool const safe = sqlite3_user_data(ctx) != nullptr;
  std::string error;
  if (!CastValue(ctx, argv[0], ValueText(argv[1]), error)) {
    if (safe) {
      sqlite3_result_null(ctx);
    } else {
      sqlite3_result_error(ctx, error.c_str(), -1);
    }
  }
}

void DivisorFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Wraps each divisor that the rewriting found. NULL passes through, so the division gives NULL,
  // but zero is an error, where SQLite's own division would quietly give NULL. The result is a
  // double, which forces a real division.
  auto* v = argv[0];
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto const d = sqlite3_value_double(v);
  if (d == 0) {
    sqlite3_result_error(ctx, "division by zero", -1);
    return;
  }
  sqlite3_result_double(ctx, d);
}

void CurrentFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The clock is read in UTC. DATETIME and TIMESTAMP share the last line, since both are stored as
  // a date, a blank and a time.
  auto const part = ValueText(argv[0]);
  auto const micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto const days = micros / 86400000000LL;
  auto in_day = micros - days * 86400000000LL;
  Civil c;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<unsigned>(in_day / 3600000000LL);
  in_day %= 3600000000LL;
  c.minute = static_cast<unsigned>(in_day / 60000000);
  in_day %= 60000000;
  c.second = static_cast<unsigned>(in_day / 1000000);
  c.micros = in_day % 1000000;
  if (part == "DATE") return ResultText(ctx, DateText(c));
  if (part == "TIME") return ResultText(ctx, TimeText(c));
  ResultText(ctx, DateText(c) + " " + TimeText(c));
}

// The ISO 8601 week (weeks start on Monday; week 1 holds the first
// Thursday) of the day `days` after 1970-01-01, day `day_of_year` of `year`.
std::int64_t IsoWeek(std::int64_t year, std::int64_t days, std::int64_t day_of_year) {
  // Numbers the weekdays from 1 for Monday to 7 for Sunday; day 0 gives (0 + 3) % 7 + 1 = 4, a
  // Thursday. The second modulo keeps days before 1970 in range.
  auto const iso_weekday = [](std::int64_t d) { return ((d + 3) % 7 + 7) % 7 + 1; };
  auto const weeks_in = [&](std::int64_t y) {
    auto const jan1 = iso_weekday(DaysFromCivil(y, 1, 1));
    return jan1 == 4 || (jan1 == 3 && LeapYear(y)) ? 53 : 52;
  };
  // Week 0 means that the day still belongs to the last week of the year before. 2021-01-01 is a
  // Friday: (1 - 5 + 10) / 7 = 0, and 2020, a leap year that began on a Wednesday, has 53 weeks,
  // so the result is 53.
  auto const week = (day_of_year - iso_weekday(days) + 10) / 7;
  if (week < 1) return weeks_in(year - 1);
  if (week > weeks_in(year)) return 1;
  return week;
}

void ExtractFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto const part = ValueText(argv[0]);
  auto const text = ValueText(argv[1]);
  Civil c;
  if (!ParseCivil(text, c)) {
    auto const error = "EXTRACT of an invalid date or time: " + text;
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  // The zone is applied before any part is taken, so the hour and even the year are those in UTC.
  c = ToUtc(c);
  auto const days = DaysFromCivil(c.year, c.month, c.day);
  auto const day_of_year = days - DaysFromCivil(c.year, 1, 1) + 1;
  // Adding 11 keeps the sum positive for days before 1970. Day 0 gives 11 % 7 + 1 = 5, a Thursday
  // when Sunday is 1.
  auto const day_of_week = ((days % 7) + 11) % 7 + 1;  // 1 = Sunday
  std::int64_t value = 0;
  bool const date_part = part == "YEAR" || part == "MONTH" || part == "DAY" ||
                         part == "DAYOFWEEK" || part == "DAYOFYEAR" ||
                         part == "QUARTER" || part == "WEEK" || part == "ISOWEEK" ||
                         part == "DATE";
  // The defaults in Civil would otherwise answer for a part that the text does not have, such as
  // HOUR 0 for a plain date.
  if ((date_part && !c.has_date) || (!date_part && !c.has_time)) {
    auto const error = "EXTRACT " + part + " does not apply to " + text;
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  if (part == "DATE") return ResultText(ctx, DateText(c));
  if (part == "TIME") return ResultText(ctx, TimeText(c));
  // WEEK counts from Sundays, and the days before the year's first Sunday are week 0. 2024-01-01,
  // a Monday, gives (1 + 6 - 1) / 7 = 0, and Sunday the 7th gives (7 + 6 - 0) / 7 = 1. QUARTER
  // turns month 4 into (4 + 2) / 3 = 2.
  if (part == "YEAR") value = c.year;
  else if (part == "MONTH") value = c.month;
  else if (part == "DAY") value = c.day;
  else if (part == "DAYOFWEEK") value = day_of_week;
  else if (part == "DAYOFYEAR") value = day_of_year;
  else if (part == "QUARTER") value = (c.month + 2) / 3;
  else if (part == "WEEK") value = (day_of_year + 6 - (day_of_week - 1)) / 7;
  else if (part == "ISOWEEK") value = IsoWeek(c.year, days, day_of_year);
  else if (part == "HOUR") value = c.hour;
  else if (part == "MINUTE") value = c.minute;
  else if (part == "SECOND") value = c.second;
  else if (part == "MILLISECOND") value = c.micros / 1000;
  else if (part == "MICROSECOND") value = c.micros;
  else {
    auto const error = "A valid date part name is required but found " + part;
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  sqlite3_result_int64(ctx, value);
}

// CONCAT: NULL when any argument is; bytes when every argument is.
void ConcatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  // Starts as false without arguments, so an empty call gives an empty text and not an empty blob.
  bool all_blobs = argc > 0;
  for (int i = 0; i < argc; ++i) {
    auto const kind = sqlite3_value_type(argv[i]);
    if (kind == SQLITE_NULL) return sqlite3_result_null(ctx);
    all_blobs = all_blobs && kind == SQLITE_BLOB;
    out += ValueText(argv[i]);
  }
  if (all_blobs) {
    sqlite3_result_blob(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
  } else {
    ResultText(ctx, out);
  }
}

// ---- Date arithmetic and formatting ------------------------------------

constexpr std::int64_t kMicrosPerDay = 86400000000LL;

// Rounds down where C++ division rounds toward zero: -1 / 7 is 0, but FloorDiv gives -1. Moments
// before 1970 need this to land in the right day or week. `b` must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A DATETIME (or the UTC moment of a TIMESTAMP, or a DATE at midnight) as
// microseconds since 1970-01-01 00:00:00; false when `text` is none.
bool DatetimeMicros(std::string const& text, Civil& c, std::int64_t& micros) {
  // `c` is left in UTC and agrees with `micros`, so callers may go on with either. The seconds of
  // a day stay below 86400, and the factor 1000000LL moves the product to 64 bits.
  if (!ParseCivil(text, c) || !c.has_date) return false;
  c = ToUtc(c);
  micros = DaysFromCivil(c.year, c.month, c.day) * kMicrosPerDay +
           ((c.hour * 60 + c.minute) * 60 + c.second) * 1000000LL + c.micros;
  return true;
}

// The way back from DatetimeMicros. Rounding the day down keeps the rest between 0 and one day: -1
// gives day -1 and 86399999999 microseconds, that is 1969-12-31 23:59:59.999999.
std::string DatetimeText(std::int64_t micros) {
  Civil c;
  auto const days = FloorDiv(micros, kMicrosPerDay);
  auto in_day = micros - days * kMicrosPerDay;
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<unsigned>(in_day / 3600000000LL);
  in_day %= 3600000000LL;
  c.minute = static_cast<unsigned>(in_day / 60000000);
  in_day %= 60000000;
  c.second = static_cast<unsigned>(in_day / 1000000);
  c.micros = in_day % 1000000;
  return DateText(c) + " " + TimeText(c);
}

// Microseconds of one unit of a part below a month; 0 for the others.
std::int64_t PartMicros(std::string const& part) {
  if (part == "MICROSECOND") return 1;
  if (part == "MILLISECOND") return 1000;
  if (part == "SECOND") return 1000000;
  if (part == "MINUTE") return 60000000;
  if (part == "HOUR") return 3600000000LL;
  if (part == "DAY") return kMicrosPerDay;
  if (part == "WEEK") return 7 * kMicrosPerDay;
  return 0;
}

// Months vary in length, so these parts are counted in months and not in microseconds. Here too 0
// means that the part is not one of this kind.
std::int64_t PartMonths(std::string const& part) {
  if (part == "MONTH") return 1;
  if (part == "QUARTER") return 3;
  if (part == "YEAR") return 12;
  return 0;
}

// Days 0001-01-01 and 9999-12-31 from 1970-01-01: the range of a DATETIME.
constexpr std::int64_t kFirstDay = -719162;
constexpr std::int64_t kLastDay = 2932896;

void DatetimeAddFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  auto const text = ValueText(argv[0]);
  auto const part = absl::AsciiStrToUpper(ValueText(argv[2]));
  Civil c;
  std::int64_t micros = 0;
  if (!DatetimeMicros(text, c, micros)) {
    auto const error = "DATETIME_ADD of an invalid datetime: " + text;
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  // A parameter the dry run typed as STRING arrives as text.
  std::int64_t n = sqlite3_value_int64(argv[1]);
  // sqlite3_value_int64 turns unreadable text into a number without complaint, so text is parsed
  // again strictly and SimpleAtoi overwrites `n`.
  if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER &&
      !(sqlite3_value_type(argv[1]) == SQLITE_TEXT &&
        absl::SimpleAtoi(ValueText(argv[1]), &n))) {
    return sqlite3_result_error(ctx, "DATETIME_ADD takes an INT64 interval", -1);
  }
  // Bounded so that no product or sum below overflows; a step this long
  // leaves the range of a DATETIME anyway.
  constexpr std::int64_t kLongestStep = 400000000000000000LL;  // micros
  // The limit is checked by division, so that n * unit is computed only when it fits. For DAY it
  // allows steps of up to about 4.6 million days, more than the whole range of a DATETIME. A known
  // part with a longer step falls through to the overflow error.
  if (auto const unit = PartMicros(part);
      unit != 0 && n > -kLongestStep / unit && n < kLongestStep / unit) {
    micros += n * unit;
  } else if (auto const months = PartMonths(part); months != 0 && n > -200000 &&
                                                   n < 200000) {
    // Months are counted from year 0, so that a carry over the year end needs no special case.
    // 2024-01-31 plus one month gives 2024 * 12 + 0 + 1 = 24289, which is year 2024 and month 2,
    // and the day is cut from 31 to 29.
    auto const total = c.year * 12 + (c.month - 1) + n * months;
    c.year = FloorDiv(total, 12);
    c.month = static_cast<unsigned>(total - c.year * 12 + 1);
    // A year outside the range skips the cut of the day, because the check of the day number below
    // refuses it in any case.
    if (c.year >= 1 && c.year <= 9999) {
      c.day = std::min(c.day, DaysInMonth(c.year, c.month));
    }
    micros = DaysFromCivil(c.year, c.month, c.day) * kMicrosPerDay +
             ((c.hour * 60 + c.minute) * 60 + c.second) * 1000000LL + c.micros;
  } else if (PartMicros(part) == 0 && PartMonths(part) == 0) {
    auto const error = "Unsupported date part " + part + " for DATETIME_ADD";
    return sqlite3_result_error(ctx, error.c_str(), -1);
  } else {
    return sqlite3_result_error(ctx, "DATETIME_ADD overflow", -1);
  }
  auto const day = FloorDiv(micros, kMicrosPerDay);
  if (day < kFirstDay || day > kLastDay) {
    return sqlite3_result_error(ctx, "DATETIME_ADD overflow", -1);
  }
  ResultText(ctx, DatetimeText(micros));
}

// The number of `part` boundaries from `b` to `a`, as the service counts
// them (weeks start on Sunday).
void DatetimeDiffFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  auto const part = absl::AsciiStrToUpper(ValueText(argv[2]));
  Civil a, b;
  std::int64_t ma = 0, mb = 0;
  if (!DatetimeMicros(ValueText(argv[0]), a, ma) ||
      !DatetimeMicros(ValueText(argv[1]), b, mb)) {
    return sqlite3_result_error(ctx, "DATETIME_DIFF of an invalid datetime", -1);
  }
  std::int64_t value = 0;
  // WEEK must be tested before PartMicros, which also knows it: dividing by seven days from
  // 1970-01-01 would make weeks start on Thursday.
  if (part == "WEEK") {
    // 1970-01-01 was a Thursday: day -4 is the Sunday starting its week.
    value = FloorDiv(FloorDiv(ma, kMicrosPerDay) + 4, 7) -
            FloorDiv(FloorDiv(mb, kMicrosPerDay) + 4, 7);
  } else if (auto const unit = PartMicros(part); unit != 0) {
    // Counts the boundaries crossed and not the time elapsed: from 23:59 to 00:01 on the next day
    // is 1 DAY. If the first argument is the earlier one, the result is negative or 0.
    value = FloorDiv(ma, unit) - FloorDiv(mb, unit);
  } else if (part == "MONTH") {
    value = (a.year * 12 + a.month) - (b.year * 12 + b.month);
  } else if (part == "QUARTER") {
    value = (a.year * 4 + (a.month - 1) / 3) - (b.year * 4 + (b.month - 1) / 3);
  } else if (part == "YEAR") {
    value = a.year - b.year;
  } else {
    auto const error = "Unsupported date part " + part + " for DATETIME_DIFF";
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  sqlite3_result_int64(ctx, value);
}

// FORMAT_DATE(format, date) with the English names of days and months.
void FormatDateFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL ||
      sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(ctx);
  }
  static char const* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  static char const* const kMonths[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
  auto const format = ValueText(argv[0]);
  auto const text = ValueText(argv[1]);
  Civil c;
  std::string date;
  // TemporalText refuses a text with a time or a zone, and parsing its result again fills `c` for
  // the lines below.
  if (!TemporalText("DATE", text, date) || !ParseCivil(date, c)) {
    auto const error = "FORMAT_DATE of an invalid date: " + text;
    return sqlite3_result_error(ctx, error.c_str(), -1);
  }
  // The same weekday rule as in EXTRACT, but counted from 0 for Sunday to serve as an index.
  auto const weekday = ((DaysFromCivil(c.year, c.month, c.day) % 7) + 11) % 7;
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A "%" at the very end has no letter after it and is copied. A letter that is not handled
    // below is written back with its "%".
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    char const f = format[++i];
    if (f == 'A') out += kDays[weekday];
    else if (f == 'a') out += std::string(kDays[weekday]).substr(0, 3);
    else if (f == 'B') out += kMonths[c.month - 1];
    else if (f == 'b') out += std::string(kMonths[c.month - 1]).substr(0, 3);
    else if (f == 'Y') out += Pad(c.year, 4);
    else if (f == 'm') out += Pad(c.month, 2);
    else if (f == 'd') out += Pad(c.day, 2);
    else if (f == 'F') out += DateText(c);
    else if (f == '%') out += '%';
    else out += std::string("%") + f;
  }
  ResultText(ctx, out);
}

}  // namespace

// A malformed literal in `sql` leaves here as a DialectError. `is_table` is asked with names as
// they stand in the statement, in one, two or three parts joined by dots.
std::string TranslateDialect(
    std::string const& sql,
    std::function<bool(std::string const&)> const& is_table) {
  return Rewriter(sql, is_table).Run();
}

namespace {

std::vector<Tok> SignificantTokens(std::string const& sql) {
  std::vector<Tok> tokens;
  for (auto& t : Tokenize(sql)) {
    if (t.kind != Tok::kSpace) tokens.push_back(std::move(t));
  }
  return tokens;
}

}  // namespace

std::map<int, std::string> ComputedColumnTypes(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type) {
  return Typer(SignificantTokens(sql), column_type, std::move(marker_type)).Columns();
}

std::vector<std::string> InferredMarkerTypes(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type) {
  // No marker callback is passed, so the markers are untyped while their types are being inferred,
  // and "? = ?" gives two empty strings.
  return Typer(SignificantTokens(sql), column_type).Markers();
}

std::vector<TypedComparison> TypedComparisons(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type) {
  return Typer(SignificantTokens(sql), column_type, std::move(marker_type))
      .Comparisons();
}

std::vector<AssignedValue> AssignedValues(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type) {
  return Typer(SignificantTokens(sql), column_type, std::move(marker_type))
      .Assignments();
}

namespace {

// Compares two plain decimal texts without their signs.
int CompareMagnitudes(std::string const& a, std::string const& b) {
  auto const split = [](std::string const& text) {
    auto const point = text.find('.');
    if (point == std::string::npos) return std::make_pair(text, std::string());
    return std::make_pair(text.substr(0, point), text.substr(point + 1));
  };
  auto [a_whole, a_fraction] = split(a);
  auto [b_whole, b_fraction] = split(b);
  // Both texts must be in PlainDecimalText's form without a sign. The whole parts then have no
  // leading zeros, so the longer one is larger: "10" is above "9", although bytewise it sorts
  // below.
  if (a_whole.size() != b_whole.size()) return a_whole.size() < b_whole.size() ? -1 : 1;
  if (int const whole = a_whole.compare(b_whole); whole != 0) return whole < 0 ? -1 : 1;
  auto const width = std::max(a_fraction.size(), b_fraction.size());
  // Fractions are filled up with zeros to the same width, so 1.5 and 1.25 compare as "50" and
  // "25".
  a_fraction.resize(width, '0');
  b_fraction.resize(width, '0');
  int const fraction = a_fraction.compare(b_fraction);
  return fraction < 0 ? -1 : fraction > 0 ? 1 : 0;
}

// The collation of NUMERIC and BIGNUMERIC columns, which the fake stores as
// plain decimal text: numbers in order of value, before any other text,
// which compares bytewise.
int CompareNumericTexts(void*, int a_size, void const* a, int b_size, void const* b) {
  // SQLite passes the bytes with a length and no terminator, so the strings are built from both.
  // They are put into plain form here again, which makes "1.50" equal to "1.5" even if a text was
  // stored in another form.
  std::string const a_text(static_cast<char const*>(a), static_cast<std::size_t>(a_size));
  std::string const b_text(static_cast<char const*>(b), static_cast<std::size_t>(b_size));
  std::string a_plain;
  std::string b_plain;
  bool const a_number =
      PlainDecimalText(std::string(absl::StripAsciiWhitespace(a_text)), a_plain);
  bool const b_number =
      PlainDecimalText(std::string(absl::StripAsciiWhitespace(b_text)), b_plain);
  // Placing every number before every other text gives one consistent order for mixed values,
  // which SQLite requires of a collation for sorting and for indexes.
  if (a_number != b_number) return a_number ? -1 : 1;
  if (!a_number) {
    int const bytes = a_text.compare(b_text);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
  }
  // A successful conversion leaves at least one character, and zero never has a sign, so 0 and -0
  // do not differ here.
  bool const a_negative = a_plain[0] == '-';
  bool const b_negative = b_plain[0] == '-';
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  int const magnitude = CompareMagnitudes(a_negative ? a_plain.substr(1) : a_plain,
                                          b_negative ? b_plain.substr(1) : b_plain);
  // Among negative numbers the larger magnitude is the smaller value: 2 is below 10, so -2 comes
  // after -10.
  return a_negative ? -magnitude : magnitude;
}

}  // namespace

void RegisterDialectFunctions(sqlite3* db) {
  // Functions and collations belong to one connection, so this has to run for each `db` before it
  // sees translated SQL or a column that uses the numeric collation.
  sqlite3_create_collation_v2(db, kNumericCollation, SQLITE_UTF8, nullptr,
                              CompareNumericTexts, nullptr);
  // SQLite keeps the address after this function has returned, so the variable must be static.
  // Only the fact that the pointer is not null is used.
  static int safe = 1;
  int const kDeterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "tw_cast", 2, kDeterministic, nullptr, CastFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db, "tw_safe_cast", 2, kDeterministic, &safe, CastFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db, "tw_divisor", 1, kDeterministic, nullptr,
                          DivisorFunction, nullptr, nullptr);
  // Not marked deterministic, because its result depends on the clock and not on its argument.
  sqlite3_create_function(db, "tw_current", 1, SQLITE_UTF8, nullptr, CurrentFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db, "tw_extract", 2, kDeterministic, nullptr,
                          ExtractFunction, nullptr, nullptr);
  sqlite3_create_function(db, "concat", -1, kDeterministic, nullptr, ConcatFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db, "tw_datetime_add", 3, kDeterministic, nullptr,
                          DatetimeAddFunction, nullptr, nullptr);
  sqlite3_create_function(db, "tw_datetime_diff", 3, kDeterministic, nullptr,
                          DatetimeDiffFunction, nullptr, nullptr);
  sqlite3_create_function(db, "format_date", 2, kDeterministic, nullptr,
                          FormatDateFunction, nullptr, nullptr);
  RegisterServiceScalarFunctions(db);
  RegisterValueChecks(db);
}

bool StoredParameterText(std::string const& type, std::string const& text,
                         std::string& stored) {
  // Puts a parameter's text into the form that literals and casts store, so that comparisons in
  // SQLite match. False means either that the text is not valid for the type or that the type has
  // no such form, and the caller has to tell the two apart by the type.
  if (type == "NUMERIC" || type == "BIGNUMERIC") {
    return PlainDecimalText(std::string(absl::StripAsciiWhitespace(text)), stored);
  }
  if (type == "DATE" || type == "TIME" || type == "DATETIME" || type == "TIMESTAMP") {
    return TemporalText(type, text, stored);
  }
  return false;
}

bool PlainDecimalText(std::string const& text, std::string& plain) {
  // Collects the digits without the point and remembers where the point stood, so that an exponent
  // only has to move it. "-012.50e1" gives the digits 01250 with the point at 3, moved to 4: whole
  // part 0125, fraction 0, result "-125". `plain` is not touched unless the whole text is valid.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  std::int64_t point = -1;  // digits before the decimal point
  bool any = false;
  for (; i < text.size(); ++i) {
    char const c = text[i];
    if (absl::ascii_isdigit(c)) {
      digits += c;
      any = true;
    } else if (c == '.' && point < 0) {
      point = static_cast<std::int64_t>(digits.size());
    } else {
      break;
    }
  }
  if (!any) return false;
  if (point < 0) point = static_cast<std::int64_t>(digits.size());
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::int64_t exponent = 0;
    auto const rest = text.substr(i + 1);
    // At most six characters of exponent are accepted, which also bounds the zeros that the
    // padding below can add.
    if (rest.empty() || rest.size() > 6 || !absl::SimpleAtoi(rest, &exponent)) return false;
    point += exponent;
    i = text.size();
  }
  if (i != text.size()) return false;
  // Pad so the point falls inside the digits.
  if (point < 0) {
    // For "5e-3" the point moves from 1 to -2; two zeros in front give 005 with the point at 0,
    // and so "0.005". In the other direction "5e3" is filled up to 5000.
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  if (point > static_cast<std::int64_t>(digits.size())) {
    digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
  }
  auto whole = digits.substr(0, static_cast<std::size_t>(point));
  auto fraction = digits.substr(static_cast<std::size_t>(point));
  auto const lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  plain.clear();
  // Zero loses its sign, so "-0.0" and "0" become the same text and compare as equal.
  if (negative && !(whole == "0" && fraction.empty())) plain += '-';
  plain += whole;
  if (!fraction.empty()) plain += "." + fraction;
  return true;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
