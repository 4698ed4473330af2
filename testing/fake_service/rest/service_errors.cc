/*
 * Turns SQLite's error messages into refusals with the service's status, reason and wording.
 * `RefusalFromSqlite` recognizes a message by its fixed prefix, cuts out the token or name, and
 * either reports a missing table or dataset or adds a line and column. That position refers to the
 * service SQL, not to the SQL that SQLite ran, so `TokenOffset` carries the place over by counting
 * occurrences of the token in both texts.
 */
#include "testing/fake_service/rest/service_errors.h"

#include <algorithm>
#include <set>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_split.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// The words the service reads as keywords in its syntax errors.
bool IsKeyword(std::string const& upper) {
  static std::set<std::string> const kKeywords = {
      "ALL",     "AND",    "AS",     "ASC",      "BETWEEN", "BY",      "CASE",
      "CREATE",  "CROSS",  "DEFAULT", "DESC",    "DISTINCT", "ELSE",   "END",
      "EXCEPT",  "EXISTS", "FALSE",  "FROM",     "FULL",    "GROUP",   "HAVING",
      "IF",      "IN",     "INNER",  "INTERSECT", "INTO",   "IS",      "JOIN",
      "LEFT",    "LIKE",   "LIMIT",  "NOT",      "NULL",    "ON",      "OR",
      "ORDER",   "OUTER",  "RIGHT",  "SELECT",   "SET",     "THEN",    "TRUE",
      "UNION",   "USING",  "WHEN",   "WHERE",    "WITH",    "WINDOW",  "QUALIFY"};
  return kKeywords.count(upper) != 0;
}

// The places where `token` stands in `text` as a whole token.
std::vector<std::size_t> TokenOffsets(std::string const& text, std::string const& token) {
  std::vector<std::size_t> out;
  if (token.empty()) return out;
  auto word = [](char c) { return absl::ascii_isalnum(c) || c == '_'; };
  for (auto at = text.find(token); at != std::string::npos;
       at = text.find(token, at + 1)) {
    // Word borders count only at ends of the token that are word characters: `id` matches once in
    // `id, uid`, while `(` matches wherever it stands.
    bool const starts_word = word(token.front());
    bool const ends_word = word(token.back());
    if (starts_word && at > 0 && word(text[at - 1])) continue;
    auto const end = at + token.size();
    if (ends_word && end < text.size() && word(text[end])) continue;
    out.push_back(at);
  }
  return out;
}

// Where `token` stands in `service_sql`: at the same one of its places as
// at `place` in SQLite's text, else its first place; npos when absent.
std::size_t TokenOffset(std::string const& service_sql, std::string const& token,
                        SqlitePlace const& place) {
  auto const places = TokenOffsets(service_sql, token);
  if (places.empty()) return std::string::npos;
  std::size_t nth = 0;
  // Counts the token's places before the error in SQLite's text. With `SELECT a, a` and offset 10,
  // the place at 7 is counted and the one at 10 ends the loop, so `nth` is 1 and the second `a` of
  // the service text is chosen. A negative offset leaves `nth` at 0.
  if (place.offset >= 0) {
    for (auto at : TokenOffsets(place.sqlite_sql, token)) {
      if (at >= static_cast<std::size_t>(place.offset)) break;
      ++nth;
    }
  }
  // The service text may hold the token fewer times than SQLite's; the clamp then settles for its
  // last place.
  return places[std::min(nth, places.size() - 1)];
}

// Describes the token by its first character: `42` gives integer literal "42", `from` gives
// keyword FROM and `foo` gives identifier "foo". Keywords are uppercased, identifiers keep their
// case.
std::string Unexpected(std::string const& token) {
  if (token.empty()) return "end of script";
  auto const c = token.front();
  if (c == '\'' || c == '"') return "string literal " + token;
  if (absl::ascii_isdigit(c)) {
    return (token.find('.') == std::string::npos ? "integer literal \"" : "floating point literal \"") +
           token + "\"";
  }
  if (absl::ascii_isalpha(c) || c == '_') {
    auto const upper = absl::AsciiStrToUpper(token);
    if (IsKeyword(upper)) return "keyword " + upper;
    return "identifier \"" + token + "\"";
  }
  return "\"" + token + "\"";
}

std::string Unquoted(std::string name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}

}  // namespace

ServiceRefusal InvalidQuery(std::string const& message) {
  return ServiceRefusal(400, "invalidQuery", message);
}

ServiceRefusal TableNotFound(std::string const& project, std::string const& dataset,
                             std::string const& table) {
  return ServiceRefusal(404, "notFound",
                        "Not found: Table " + project + ":" + dataset + "." + table +
                            " was not found in location US");
}

ServiceRefusal DatasetNotFound(std::string const& project, std::string const& dataset) {
  return ServiceRefusal(404, "notFound",
                        "Not found: Dataset " + project + ":" + dataset +
                            " was not found in location US");
}

ServiceRefusal MissingDataset(std::string const& table) {
  return InvalidQuery("Table name \"" + table +
                      "\" missing dataset while no default dataset is set in the "
                      "request.");
}

// Line and column start at 1, and columns count bytes. In a text of SELECT, a newline and x,
// offset 7 gives [2:1]. An offset past the end gives the position just after the last byte.
std::string TextPosition(std::string const& text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "[" + std::to_string(line) + ":" + std::to_string(column) + "]";
}

ServiceRefusal RefusalFromSqlite(std::string const& sqlite_message,
                                 std::string const& service_sql,
                                 RequestNames const& names, SqlitePlace const& place) {
  auto at = [&](std::string const& token) {
    // A token that is absent from the service text is placed at offset 0, which prints as [1:1].
    auto const offset = TokenOffset(service_sql, token, place);
    return " at " + TextPosition(service_sql, offset == std::string::npos ? 0 : offset);
  };
  constexpr char kNear[] = "near \"";
  if (absl::StartsWith(sqlite_message, kNear) &&
      absl::EndsWith(sqlite_message, "\": syntax error")) {
    // Both sizeof values count the terminating zero, hence the - 1 and the + 1: for the 25-byte
    // message about the token FROM, 25 - 6 - 16 + 1 leaves its 4 bytes.
    auto const token = sqlite_message.substr(
        sizeof(kNear) - 1, sqlite_message.size() - (sizeof(kNear) - 1) -
                               sizeof("\": syntax error") + 1);
    return InvalidQuery("Syntax error: Unexpected " + Unexpected(token) + at(token));
  }
  if (sqlite_message == "incomplete input") {
    // Trailing blanks and semicolons do not count as script, so `SELECT 1 +;` ends at [1:11],
    // right after the plus sign.
    auto end = service_sql.size();
    while (end > 0 && (absl::ascii_isspace(service_sql[end - 1]) ||
                       service_sql[end - 1] == ';')) {
      --end;
    }
    return InvalidQuery("Syntax error: Unexpected end of script at " +
                        TextPosition(service_sql, end));
  }
  constexpr char kNoTable[] = "no such table: ";
  if (absl::StartsWith(sqlite_message, kNoTable)) {
    auto const name = Unquoted(sqlite_message.substr(sizeof(kNoTable) - 1));
    // At most two splits, so the table part keeps further dots: a.b.c.d is project a, dataset b,
    // table c.d. Missing leading parts come from the request's defaults, which leaves exactly
    // three parts for the lookups below.
    std::vector<std::string> parts = absl::StrSplit(name, absl::MaxSplits('.', 2));
    if (parts.size() == 1) {
      if (names.default_dataset.empty()) return MissingDataset(name);
      parts = {names.default_project, names.default_dataset, name};
    } else if (parts.size() == 2) {
      parts.insert(parts.begin(), names.default_project);
    }
    // A missing dataset is reported ahead of a missing table; when `has_dataset` is not set, the
    // refusal names the table.
    if (names.has_dataset && !names.has_dataset(parts[0], parts[1])) {
      return DatasetNotFound(parts[0], parts[1]);
    }
    return TableNotFound(parts[0], parts[1], parts[2]);
  }
  constexpr char kNoColumn[] = "no such column: ";
  if (absl::StartsWith(sqlite_message, kNoColumn)) {
    auto const name = Unquoted(sqlite_message.substr(sizeof(kNoColumn) - 1));
    // The name may be qualified, and only its last part is searched for: for t.x the message says
    // t.x and the position is that of x.
    auto const last = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
    return InvalidQuery("Unrecognized name: " + name + at(last));
  }
  constexpr char kNoFunction[] = "no such function: ";
  if (absl::StartsWith(sqlite_message, kNoFunction)) {
    auto const name = sqlite_message.substr(sizeof(kNoFunction) - 1);
    return InvalidQuery("Function not found: " + name + at(name));
  }
  constexpr char kWrongArguments[] = "wrong number of arguments to function ";
  if (absl::StartsWith(sqlite_message, kWrongArguments)) {
    auto name = sqlite_message.substr(sizeof(kWrongArguments) - 1);
    // SQLite writes this name with parentheses, as in abs(); they are cut so that the message and
    // the search get the bare name.
    if (!name.empty() && name.back() == ')') name = name.substr(0, name.find('('));
    return InvalidQuery("No matching signature for function " +
                        absl::AsciiStrToUpper(name) + at(name));
  }
  if (absl::StartsWith(sqlite_message, "ambiguous column name: ")) {
    auto const name = sqlite_message.substr(sizeof("ambiguous column name: ") - 1);
    return InvalidQuery("Column name " + name + " is ambiguous" + at(name));
  }
  // Every other refusal keeps the service's form of a statement error.
  return InvalidQuery("Syntax error: Unexpected input at [1:1]");
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
