/*
 * Examines and rewrites SQL by scanning its characters, without a full parser. The scanners jump
 * over string literals, comments and back-quoted names through one shared helper, so a keyword,
 * comma or marker inside them isn't taken for code. On that base the functions classify a
 * statement, adapt it to SQLite, find the types of cast columns, describe parameter markers and
 * split a script into statements. Between calls nothing is kept except regexes and word sets,
 * which are built once on first use and then only read.
 */
#include "testing/fake_service/rest/sql_text.h"

#include <regex>
#include <set>

#include <sqlite3.h>

#include "absl/strings/ascii.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// The end of the quoted literal, comment or back-quoted name that starts
// at `i`, or `i` when none starts there.
std::size_t SkipQuoted(std::string const& s, std::size_t i) {
  auto const n = s.size();
  // `i` must be below the size; callers test that in their loop conditions.
  char const c = s[i];
  if (c == '\'' || c == '"' || c == '`') {
    std::size_t j = i + 1;
    while (j < n) {
      // A backslash protects the next character, so 'it\'s' is one literal. Back-quoted names have
      // no such escape.
      if (s[j] == '\\' && c != '`' && j + 1 < n) {
        j += 2;
        continue;
      }
      if (s[j] == c) {
        // A doubled quote stands for the quote itself: 'a''b' goes on past the middle pair.
        if (j + 1 < n && s[j + 1] == c && c != '`') {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    // An unterminated literal runs to the end of the text, so scanners still move forward and
    // finish.
    return n;
  }
  if (c == '-' && i + 1 < n && s[i + 1] == '-') {
    auto e = s.find('\n', i);
    // The newline is left out of the comment, so it still separates the code on either side.
    return e == std::string::npos ? n : e;
  }
  if (c == '#') {
    auto e = s.find('\n', i);
    return e == std::string::npos ? n : e;
  }
  if (c == '/' && i + 1 < n && s[i + 1] == '*') {
    auto e = s.find("*/", i + 2);
    return e == std::string::npos ? n : e + 2;
  }
  return i;
}

bool IsWordChar(char c) { return absl::ascii_isalnum(c) || c == '_'; }

// The words of the text outside literals and comments, upper-cased.
std::vector<std::string> Words(std::string const& sql, std::size_t limit) {
  // Stopping at `limit` saves scanning a long statement when only its first words matter.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size() && words.size() < limit) {
    auto const skipped = SkipQuoted(sql, i);
    if (skipped != i) {
      i = skipped;
      continue;
    }
    if (IsWordChar(sql[i])) {
      auto j = i;
      while (j < sql.size() && IsWordChar(sql[j])) ++j;
      words.push_back(absl::AsciiStrToUpper(sql.substr(i, j - i)));
      i = j;
      continue;
    }
    ++i;
  }
  return words;
}

// Gives null for other types. RewriteSql appends the result to a string without a check, so a type
// added to its regex must be added here too. NUMERIC maps to TEXT, which keeps the decimal digits
// as written.
char const* SqliteCastType(std::string const& upper) {
  if (upper == "INT64" || upper == "BOOL") return "INTEGER";
  if (upper == "FLOAT64") return "REAL";
  if (upper == "STRING" || upper == "NUMERIC") return "TEXT";
  return nullptr;
}

}  // namespace

// Names the statement by its leading words, in upper case; text holding only comments or spaces
// gives "".
std::string StatementType(std::string const& sql) {
  // Six words cover the longest prefix skipped below plus the object kind: CREATE OR REPLACE TEMP
  // TABLE needs five.
  auto const words = Words(sql, 6);
  if (words.empty()) return "";
  auto const& first = words[0];
  if (first == "SELECT" || first == "WITH" || first == "VALUES") {
    return "SELECT";
  }
  if (first == "CREATE" || first == "DROP" || first == "ALTER") {
    std::size_t k = 1;
    // Modifiers are passed over, so `CREATE OR REPLACE TEMP TABLE t` gives CREATE_TABLE.
    while (k < words.size() &&
           (words[k] == "TEMP" || words[k] == "TEMPORARY" ||
            words[k] == "OR" || words[k] == "REPLACE")) {
      ++k;
    }
    if (k < words.size()) return first + "_" + words[k];
    return first;
  }
  if (first == "BEGIN" || first == "START") return "BEGIN_TRANSACTION";
  if (first == "COMMIT" || first == "END") return "COMMIT_TRANSACTION";
  if (first == "ROLLBACK") return "ROLLBACK_TRANSACTION";
  // Other statements are named by their first word, such as INSERT, which is the form IsDml
  // compares with.
  return first;
}

bool IsDml(std::string const& statement_type) {
  return statement_type == "INSERT" || statement_type == "UPDATE" ||
         statement_type == "DELETE" || statement_type == "MERGE";
}

std::string RewriteSql(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& resolve) {
  // Compiling a regex is costly, so it is done once; the object is never deleted and needs no
  // destructor run at exit. Requiring the closing parenthesis leaves an alias alone in `SELECT x
  // AS string FROM t`.
  static auto const* const kCast = new std::regex(
      R"(\bAS(\s+)(INT64|FLOAT64|STRING|BOOL|NUMERIC)(\s*\)))",
      std::regex::icase);
  static auto const* const kInformationSchema = new std::regex(
      R"(\bINFORMATION_SCHEMA\.[A-Za-z_]+\b)", std::regex::icase);
  std::string out;
  std::string code;  // text outside literals, rewritten in one go
  // Rewrites the code gathered since the last quoted piece and appends it to `out`: cast types
  // first, then schema view names. `CAST(a AS INT64)` becomes `CAST(a AS INTEGER)`.
  auto flush = [&] {
    std::string rewritten;
    auto begin = std::sregex_iterator(code.begin(), code.end(), *kCast);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
      auto const& m = *it;
      rewritten += code.substr(last, static_cast<std::size_t>(m.position()) - last);
      rewritten += "AS" + m[1].str() +
                   SqliteCastType(absl::AsciiStrToUpper(m[2].str())) +
                   m[3].str();
      last = static_cast<std::size_t>(m.position() + m.length());
    }
    rewritten += code.substr(last);
    // Unquoted INFORMATION_SCHEMA.<view> names resolve like quoted ones.
    std::string resolved;
    // Restarts at 0 because the positions now refer to `rewritten`, which must not change while
    // the iterators below point into it.
    last = 0;
    auto const views = std::sregex_iterator(rewritten.begin(), rewritten.end(),
                                            *kInformationSchema);
    for (auto it = views; it != std::sregex_iterator(); ++it) {
      auto const& m = *it;
      auto const at = static_cast<std::size_t>(m.position());
      // A name after a dot is part of a longer path, so it is left as written. `last` doesn't
      // move, so the next append copies the skipped text along.
      if (at > 0 && (IsWordChar(rewritten[at - 1]) || rewritten[at - 1] == '.')) {
        continue;
      }
      resolved += rewritten.substr(last, at - last);
      resolved += resolve(m.str());
      last = at + static_cast<std::size_t>(m.length());
    }
    resolved += rewritten.substr(last);
    out += resolved;
    code.clear();
  };
  std::size_t i = 0;
  while (i < sql.size()) {
    auto const end = SkipQuoted(sql, i);
    if (end == i) {
      code += sql[i++];
      continue;
    }
    // The code before a quoted piece has to be written out first, or the order of the text would
    // change.
    flush();
    if (sql[i] == '`') {
      // An unterminated name has no closing quote to drop. The length test keeps a lone back quote
      // at the very end from counting as its own closer.
      auto const inner_end = end > i + 1 && sql[end - 1] == '`' ? end - 1 : end;
      // The back quotes are not put back, so `resolve` has to return text that can stand in the
      // SQL as it is.
      out += resolve(sql.substr(i + 1, inner_end - i - 1));
    } else {
      out += sql.substr(i, end - i);
    }
    i = end;
  }
  flush();
  return out;
}

// Maps zero-based select-list positions to cast types: `SELECT a, CAST(b AS INT64) AS c FROM t`
// gives {1: INT64}. Items that don't match the pattern have no entry.
std::map<int, std::string> CastColumnTypes(std::string const& sql) {
  static auto const* const kCastItem = new std::regex(
      R"(^\s*CAST\s*\(.*\s+AS\s+(INT64|FLOAT64|STRING|BOOL|NUMERIC)\s*\)\s*((AS\s+)?[A-Za-z_][A-Za-z0-9_]*)?\s*$)",
      std::regex::icase);
  static std::set<std::string> const kEnds = {
      "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION",
      "EXCEPT", "INTERSECT", "WINDOW"};
  std::map<int, std::string> types;
  // Find the first SELECT at depth 0, then split its list at depth 0.
  int depth = 0;
  std::size_t i = 0;
  std::size_t list_begin = std::string::npos;
  std::vector<std::string> items;
  std::size_t item_begin = 0;
  while (i < sql.size()) {
    // Keeps commas and parentheses inside literals from splitting the list or upsetting the depth.
    auto const end = SkipQuoted(sql, i);
    if (end != i) {
      i = end;
      continue;
    }
    char const c = sql[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (IsWordChar(c)) {
      auto j = i;
      while (j < sql.size() && IsWordChar(sql[j])) ++j;
      auto const word = absl::AsciiStrToUpper(sql.substr(i, j - i));
      if (depth == 0) {
        // Only a SELECT outside parentheses starts the list, so in `WITH w AS (SELECT ...) SELECT
        // ...` the second one counts.
        if (list_begin == std::string::npos && word == "SELECT") {
          list_begin = j;
          item_begin = j;
        } else if (list_begin != std::string::npos && kEnds.count(word)) {
          items.push_back(sql.substr(item_begin, i - item_begin));
          // Marks the last item as already stored, so the block after the loop doesn't add it
          // again.
          item_begin = std::string::npos;
          break;
        }
      }
      i = j;
      continue;
    }
    if (c == ',' && depth == 0 && list_begin != std::string::npos) {
      items.push_back(sql.substr(item_begin, i - item_begin));
      item_begin = i + 1;
    }
    ++i;
  }
  // Reached when no ending keyword was met, as in `SELECT CAST(1 AS STRING);`, where the end of
  // the text closes the list.
  if (list_begin != std::string::npos && item_begin != std::string::npos &&
      item_begin <= sql.size()) {
    auto tail = sql.substr(item_begin);
    // The pattern must match the item to its end, so a trailing semicolon would prevent it.
    while (!tail.empty() && (tail.back() == ';' || absl::ascii_isspace(tail.back()))) {
      tail.pop_back();
    }
    items.push_back(tail);
  }
  // The standard regex engine recurses per character: long items are
  // skipped rather than risking the stack.
  constexpr std::size_t kLongestItem = 4096;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // Skipping keeps `k` in step, so later columns retain their positions.
    if (items[k].size() > kLongestItem) continue;
    std::smatch m;
    if (std::regex_match(items[k], m, *kCastItem)) {
      types[static_cast<int>(k)] = absl::AsciiStrToUpper(m[1].str());
    }
  }
  return types;
}

namespace {

// A marker keeps its name without the @ in `text`, empty for a positional `?`.
struct Token {
  enum Kind { kWord, kQuotedName, kMarker, kOperator, kPunct } kind;
  std::string text;  // words upper-cased; a quoted name's inner text
  std::string raw;   // the word as written
};

// The tokens outside literals and comments; literals are dropped.
std::vector<Token> Tokens(std::string const& sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto const n = sql.size();
  while (i < n) {
    auto const end = SkipQuoted(sql, i);
    if (end != i) {
      if (sql[i] == '`') {
        auto const inner_end = end > i + 1 && sql[end - 1] == '`' ? end - 1 : end;
        auto name = sql.substr(i + 1, inner_end - i - 1);
        // A quoted dotted path names its last part.
        auto const dot = name.rfind('.');
        if (dot != std::string::npos) name = name.substr(dot + 1);
        tokens.push_back({Token::kQuotedName, name, name});
      } else if (sql[i] == '\'' || sql[i] == '"') {
        // A string literal leaves a bare quote as its token. Without it, in `AND 'a' = ?` the word
        // AND would sit two places before the marker and pass for a column.
        tokens.push_back({Token::kPunct, "'", ""});
      }
      i = end;
      continue;
    }
    char const c = sql[i];
    if (absl::ascii_isspace(c)) {
      ++i;
    } else if (IsWordChar(c)) {
      auto j = i;
      while (j < n && IsWordChar(sql[j])) ++j;
      auto raw = sql.substr(i, j - i);
      tokens.push_back({Token::kWord, absl::AsciiStrToUpper(raw), raw});
      i = j;
    } else if (c == '?') {
      tokens.push_back({Token::kMarker, "", ""});
      ++i;
    } else if (c == '@' && i + 1 < n && IsWordChar(sql[i + 1]) &&
               (i == 0 || !IsWordChar(sql[i - 1]))) {
      // The name begins after the @. A word character right before the @ rules a marker out, so
      // `a@b` gives none.
      auto j = i + 1;
      while (j < n && IsWordChar(sql[j])) ++j;
      tokens.push_back({Token::kMarker, sql.substr(i + 1, j - i - 1), ""});
      i = j;
    } else if (c == '<' || c == '>' || c == '=' || c == '!') {
      auto j = i + 1;
      // Takes a second character for `<=`, `>=`, `!=`, `==` and `<>`, so a comparison is a single
      // token before its marker.
      if (j < n && (sql[j] == '=' || (c == '<' && sql[j] == '>'))) ++j;
      tokens.push_back({Token::kOperator, sql.substr(i, j - i), ""});
      i = j;
    } else {
      tokens.push_back({Token::kPunct, std::string(1, c), ""});
      ++i;
    }
  }
  return tokens;
}

// Numbers are word tokens too, so the digit test keeps `1 = ?` from naming a column. A word token
// has at least one character, which makes reading text[0] valid.
bool IsName(Token const& t) {
  return t.kind == Token::kQuotedName ||
         (t.kind == Token::kWord && !absl::ascii_isdigit(t.text[0]));
}

// For "INSERT [INTO] name (c1, c2, ...) VALUES (...), (...)": the column
// of each marker token inside the value tuples, by token index.
std::map<std::size_t, std::string> InsertColumns(std::vector<Token> const& t) {
  // For `INSERT INTO t (a, b) VALUES (?, 1), (?, ?)` the three markers map to a, a and b.
  std::map<std::size_t, std::string> out;
  if (t.empty() || t[0].kind != Token::kWord || t[0].text != "INSERT") return out;
  std::size_t k = 1;
  if (k < t.size() && t[k].kind == Token::kWord && t[k].text == "INTO") ++k;
  // The table name: names joined by dots.
  while (k < t.size() && (IsName(t[k]) || t[k].text == ".")) ++k;
  if (k >= t.size() || t[k].text != "(") return out;
  std::vector<std::string> columns;
  for (++k; k < t.size() && t[k].text != ")"; ++k) {
    if (IsName(t[k])) columns.push_back(t[k].raw);
  }
  ++k;
  // Without a column list, the name loop has also taken VALUES, and the first tuple was read as
  // the list. No second VALUES follows it, so nothing is mapped.
  if (k >= t.size() || t[k].kind != Token::kWord || t[k].text != "VALUES") return out;
  int depth = 0;
  std::size_t position = 0;
  for (++k; k < t.size(); ++k) {
    auto const& s = t[k].text;
    if (t[k].kind == Token::kPunct && s == "(") {
      // Opening a tuple at depth 0 starts again from the first column.
      if (depth++ == 0) position = 0;
    } else if (t[k].kind == Token::kPunct && s == ")") {
      --depth;
    } else if (t[k].kind == Token::kPunct && s == "," && depth == 1) {
      // Commas deeper down belong to a call, so `f(1, 2)` takes up one column.
      ++position;
    } else if (t[k].kind == Token::kMarker && depth == 1 &&
               position < columns.size()) {
      out[k] = columns[position];
    } else if (depth == 0 && t[k].kind == Token::kWord) {
      // A word outside the tuples begins a later clause, where values no longer line up with
      // columns.
      break;
    }
  }
  return out;
}

}  // namespace

// Lists the markers in order with a hint for typing: `WHERE id = ? LIMIT ?` gives column id for
// the first and type INT64 for the second.
std::vector<Marker> ParameterMarkers(std::string const& sql) {
  auto const tokens = Tokens(sql);
  auto const inserted = InsertColumns(tokens);
  std::vector<Marker> markers;
  std::set<std::string> named;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    auto const& t = tokens[k];
    if (t.kind != Token::kMarker) continue;
    // A named marker is reported once, with the hint of its first use, while each `?` is a
    // parameter of its own.
    if (!t.text.empty() && !named.insert(t.text).second) continue;
    Marker m{t.text, {}, {}};
    auto const ins = inserted.find(k);
    if (ins != inserted.end()) {
      m.column = ins->second;
    } else if (k >= 1 && tokens[k - 1].kind == Token::kWord &&
               (tokens[k - 1].text == "LIMIT" || tokens[k - 1].text == "OFFSET")) {
      m.type = "INT64";
    } else if (k >= 2 && IsName(tokens[k - 2]) &&
               (tokens[k - 1].kind == Token::kOperator ||
                (tokens[k - 1].kind == Token::kWord && tokens[k - 1].text == "LIKE"))) {
      // For `t.id = ?` this is `id`, the last part of the path, in the case it was written.
      m.column = tokens[k - 2].raw;
    }
    markers.push_back(std::move(m));
  }
  return markers;
}

// Tells whether evaluating the statement might raise an error or give another answer next time. It
// looks for the tw_ calls that TranslateDialect writes, so it is meant for translated text.
// tw_safe_cast isn't in the set, as SAFE_CAST answers NULL for a bad value.
bool RowsMayFailOrVary(std::string const& sql) {
  static std::set<std::string> const kFunctions = {
      "TW_CAST", "TW_DIVISOR", "TW_EXTRACT", "TW_CURRENT",    "RANDOM",
      "RANDOMBLOB", "ABS",     "SUM",        "TOTAL",         "CHANGES",
      "TOTAL_CHANGES", "LAST_INSERT_ROWID"};
  auto const n = sql.size();
  std::size_t i = 0;
  while (i < n) {
    auto const end = SkipQuoted(sql, i);
    if (end != i) {
      // SQLite's date functions read 'now' as the current time. Length 5 counts the two quotes;
      // any such literal gives true, even one used as plain text.
      if (sql[i] == '\'' && end - i == 5 &&
          absl::AsciiStrToLower(sql.substr(i + 1, 3)) == "now") {
        return true;
      }
      i = end;
      continue;
    }
    if (!IsWordChar(sql[i])) {
      ++i;
      continue;
    }
    auto j = i;
    while (j < n && IsWordChar(sql[j])) ++j;
    auto const word = absl::AsciiStrToUpper(sql.substr(i, j - i));
    auto k = j;
    while (k < n && absl::ascii_isspace(sql[k])) ++k;
    // A name counts only as a call, with or without a space before the parenthesis, so a column
    // called `total` doesn't. The JSON prefix takes in SQLite's JSON functions, which fail on
    // malformed input.
    if (k < n && sql[k] == '(' &&
        (kFunctions.count(word) != 0 || word.rfind("JSON", 0) == 0)) {
      return true;
    }
    i = j;
  }
  return false;
}

std::vector<std::string> SplitStatements(std::string const& sql) {
  std::vector<std::string> pieces;
  auto keep = [&pieces](std::string piece) {
    // Drops pieces without a word, such as a lone semicolon or a closing comment.
    auto const words = Words(piece, 1);
    if (!words.empty()) pieces.push_back(std::move(piece));
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != ';') continue;
    auto const candidate = sql.substr(start, i + 1 - start);
    // A semicolon inside a literal, comment or trigger body isn't an end. `start` then stays put
    // and the candidate grows: `SELECT ';';` is accepted at its second semicolon.
    if (sqlite3_complete(candidate.c_str()) != 0) {
      keep(candidate);
      start = i + 1;
    }
  }
  // The last statement may lack its semicolon.
  if (start < sql.size()) keep(sql.substr(start));
  return pieces;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
