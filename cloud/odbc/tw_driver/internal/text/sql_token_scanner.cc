#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/text/scalar_functions.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr int kMaxPasses = 10;
constexpr std::size_t kNoMatch = absl::string_view::npos;

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

bool IsSpace(char c) { return absl::ascii_isspace(static_cast<unsigned char>(c)); }

// The literal between single quotes, as the service reads it: backslash
// escapes are kept, and every single quote not already escaped gets a
// backslash, so that the literal ends exactly where the clause's did.
std::string SingleQuoted(absl::string_view literal) {
  std::string out = "'";
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    if (c == '\\' && i + 1 < literal.size()) {
      out.push_back(c);
      out.push_back(literal[++i]);
    } else if (c == '\'') {
      out += "\\'";
    } else if (c == '\\') {
      // A lone trailing backslash would escape the closing quote.
      out += "\\\\";
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// When `body` starts with `keyword` (any letter case) followed by white
// space, stores the trimmed rest in `*argument`.
bool MatchKeyword(absl::string_view body, absl::string_view keyword,
                  absl::string_view* argument) {
  if (body.size() <= keyword.size()) return false;
  if (!absl::StartsWithIgnoreCase(body, keyword)) return false;
  if (!IsSpace(body[keyword.size()])) return false;
  *argument = absl::StripAsciiWhitespace(body.substr(keyword.size()));
  return true;
}

// The escape character clause disappears when it names the backslash.
bool IsBackslashEscape(absl::string_view argument) {
  if (argument.size() < 3) return false;
  const char quote = argument.front();
  if ((quote != '\'' && quote != '"') || argument.back() != quote) {
    return false;
  }
  const absl::string_view inner = argument.substr(1, argument.size() - 2);
  return inner == "\\" || inner == "\\\\";
}

// Matching "}" of every "{" a clause search has already passed over, by
// position ("{" without a match maps to kNoMatch). A search that reaches a
// "{" outside quotes reads the rest of the text exactly as a search started
// there would, so one search answers for all the braces nested in it and a
// pass stays linear even for text full of unmatched braces.
using ClauseEndCache = std::unordered_map<std::size_t, std::size_t>;

// The index of the "}" that closes the clause whose "{" is at `open`, or
// kNoMatch. Braces inside quoted runs do not count.
std::size_t FindClauseEnd(absl::string_view text, std::size_t open,
                          ClauseEndCache& cache) {
  if (auto cached = cache.find(open); cached != cache.end()) {
    return cached->second;
  }
  const std::size_t n = text.size();
  std::vector<std::size_t> nested;  // open "{" inside the clause
  std::size_t j = open + 1;
  while (j < n) {
    const char c = text[j];
    if (c == '{') {
      nested.push_back(j);
      ++j;
    } else if (c == '}') {
      if (nested.empty()) return j;
      cache[nested.back()] = j;
      nested.pop_back();
      ++j;
    } else if (IsQuote(c)) {
      std::size_t k = j + 1;
      // '\' read as a backslash in quotes, as in {escape '\'}.
      if (k + 1 < n && text[k] == '\\' && text[k + 1] == c &&
          (k + 2 == n || text[k + 2] == '}' || IsSpace(text[k + 2]))) {
        j = k + 2;
        continue;
      }
      bool closed = false;
      while (k < n) {
        if (text[k] == c && k + 1 < n && text[k + 1] == c) {
          k += 2;
        } else if (text[k] == '\\' && k + 1 < n) {
          k += 2;
        } else if (text[k] == c) {
          closed = true;
          break;
        } else {
          ++k;
        }
      }
      if (!closed) break;
      j = k + 1;
    } else {
      ++j;
    }
  }
  cache[open] = kNoMatch;
  for (std::size_t position : nested) cache[position] = kNoMatch;
  return kNoMatch;
}

// The replacement of one clause; sets `*refusal` when the clause cannot be
// sent to the service.
std::string RewriteClause(absl::string_view body, std::string* refusal,
                          absl::string_view database);

// One walk over the text; sets `*changed` when a clause was rewritten and
// `*refusal` (the first one) when a clause cannot be sent.
std::string RunPass(absl::string_view text, bool* changed,
                    std::string* refusal, absl::string_view database) {
  std::string out;
  out.reserve(text.size());
  ClauseEndCache clause_ends;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if ((c == '-' && i + 1 < n && text[i + 1] == '-') || c == '#') {
      const std::size_t newline = text.find('\n', i);
      if (newline == kNoMatch) {
        absl::StrAppend(&out, text.substr(i));
        break;
      }
      absl::StrAppend(&out, text.substr(i, newline + 1 - i));
      i = newline + 1;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      if (end == kNoMatch) {
        absl::StrAppend(&out, text.substr(i));
        break;
      }
      absl::StrAppend(&out, text.substr(i, end + 2 - i));
      i = end + 2;
    } else if (IsQuote(c)) {
      std::size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (text[j] == '\\' && j + 1 < n) {
          j += 2;
        } else if (text[j] == c && j + 1 < n && text[j + 1] == c) {
          j += 2;
        } else if (text[j] == c) {
          ++j;
          closed = true;
          break;
        } else {
          ++j;
        }
      }
      absl::StrAppend(&out, text.substr(i, j - i));
      if (!closed) break;
      i = j;
    } else if (c == '{') {
      const std::size_t end = FindClauseEnd(text, i, clause_ends);
      if (end == kNoMatch) {
        out.push_back(c);
        ++i;
        continue;
      }
      const std::string replacement =
          RewriteClause(text.substr(i + 1, end - i - 1), refusal, database);
      if (replacement != text.substr(i, end + 1 - i)) *changed = true;
      if (replacement.empty() && !out.empty() && out.back() == ' ') {
        out.pop_back();
      }
      absl::StrAppend(&out, replacement);
      i = end + 1;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

bool ExtractQuotedLiteral(absl::string_view text, std::string* literal) {
  text = absl::StripAsciiWhitespace(text);
  if (text.size() < 2) return false;
  const char delimiter = text.front();
  if (delimiter != '\'' && delimiter != '"') return false;
  std::string collected;
  for (std::size_t i = 1; i < text.size();) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      collected.append(text.substr(i, 2).data(), 2);
      i += 2;
    } else if (c == delimiter && i + 1 < text.size() &&
               text[i + 1] == delimiter) {
      collected.push_back(delimiter);
      i += 2;
    } else if (c == delimiter) {
      if (!absl::StripAsciiWhitespace(text.substr(i + 1)).empty()) {
        return false;
      }
      *literal = std::move(collected);
      return true;
    } else {
      collected.push_back(c);
      ++i;
    }
  }
  return false;
}

std::string RewriteEscapeClause(absl::string_view body) {
  std::string ignored;
  return RewriteClause(body, &ignored, {});
}

namespace {

std::string RewriteClause(absl::string_view body, std::string* refusal,
                          absl::string_view database) {
  body = absl::StripAsciiWhitespace(body);
  if (body.empty()) return "{}";
  absl::string_view argument;
  std::string literal;
  if (MatchKeyword(body, "ts", &argument)) {
    if (ExtractQuotedLiteral(argument, &literal)) {
      return absl::StrCat("TIMESTAMP ", SingleQuoted(literal));
    }
  } else if (MatchKeyword(body, "d", &argument)) {
    if (ExtractQuotedLiteral(argument, &literal)) {
      return absl::StrCat("DATE ", SingleQuoted(literal));
    }
  } else if (MatchKeyword(body, "t", &argument)) {
    if (ExtractQuotedLiteral(argument, &literal)) {
      return absl::StrCat("TIME ", SingleQuoted(literal));
    }
  } else if (MatchKeyword(body, "escape", &argument)) {
    if (IsBackslashEscape(argument)) return std::string();
  } else if (MatchKeyword(body, "guid", &argument)) {
    if (ExtractQuotedLiteral(argument, &literal)) return SingleQuoted(literal);
  } else if (MatchKeyword(body, "oj", &argument)) {
    return std::string(argument);
  } else if (MatchKeyword(body, "fn", &argument)) {
    std::string refused;
    if (auto rewritten = RewriteScalarFunction(argument, &refused, database)) {
      return *rewritten;
    }
    if (!refused.empty() && refusal->empty()) *refusal = std::move(refused);
    return std::string(argument);
  } else if (MatchKeyword(body, "call", &argument)) {
    // A procedure without arguments may be written without parentheses.
    const bool has_arguments =
        !argument.empty() && argument.back() == ')' &&
        argument.find('(') != absl::string_view::npos;
    return absl::StrCat("CALL ", argument, has_arguments ? "" : "()");
  }
  if (IsReturnValueCall(body) && refusal->empty()) {
    *refusal = kReturnValueCallRefused;
  }
  return absl::StrCat("{", body, "}");
}

}  // namespace

bool IsReturnValueCall(absl::string_view body) {
  body = absl::StripAsciiWhitespace(body);
  if (body.empty() || body.front() != '?') return false;
  body = absl::StripLeadingAsciiWhitespace(body.substr(1));
  if (body.empty() || body.front() != '=') return false;
  body = absl::StripLeadingAsciiWhitespace(body.substr(1));
  return absl::StartsWithIgnoreCase(body, "call") &&
         (body.size() == 4 || IsSpace(body[4]));
}

std::string ScanSqlToken(absl::string_view sql, std::string* refusal,
                         absl::string_view database) {
  std::string refused;
  if (refusal != nullptr) refusal->clear();
  if (sql.find('{') == kNoMatch) return std::string(sql);
  std::string current(sql);
  for (int pass = 1;; ++pass) {
    bool changed = false;
    std::string out = RunPass(current, &changed, &refused, database);
    if (!changed || pass >= kMaxPasses) {
      if (refusal != nullptr) *refusal = std::move(refused);
      return out;
    }
    current = std::move(out);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
