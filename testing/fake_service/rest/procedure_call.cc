/*
 * Decides whether a CALL statement could run, without running it. ParseProcedureCall reads the
 * text into a dotted name and a number of arguments; CheckProcedureCall completes the name with
 * the default project and dataset, looks the procedure up in the catalog tables and compares the
 * number of parameters. An empty result from the parser means a syntax error, while an empty
 * result from the check means that there is nothing to refuse.
 */
#include "testing/fake_service/rest/procedure_call.h"

#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_join.h"
#include "absl/strings/str_split.h"
#include "testing/fake_service/rest/sqlite_statement.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

bool IsNameChar(char c) { return absl::ascii_isalnum(c) || c == '_' || c == '-'; }

// The index behind the quoted run opening at `i`, or npos.
std::size_t QuotedEnd(std::string const& s, std::size_t i) {
  char const q = s[i];
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    // A backslash protects the next character in strings, so 'it\'s' is one run; between
    // back-quotes it is an ordinary character.
    if (s[j] == '\\' && q != '`' && j + 1 < s.size()) {
      ++j;
    } else if (s[j] == q) {
      return j + 1;
    }
  }
  return std::string::npos;
}

void SkipSpace(std::string const& s, std::size_t& i) {
  while (i < s.size() && absl::ascii_isspace(s[i])) ++i;
}

}  // namespace

std::optional<ProcedureCall> ParseProcedureCall(std::string const& sql) {
  std::size_t i = 0;
  SkipSpace(sql, i);
  // Needs the keyword and one whitespace character after it, five characters in all, which also
  // keeps the read at i + 4 within the text.
  if (sql.size() - i < 5 || !absl::EqualsIgnoreCase(sql.substr(i, 4), "CALL") ||
      !absl::ascii_isspace(sql[i + 4])) {
    return std::nullopt;
  }
  i += 4;
  SkipSpace(sql, i);
  ProcedureCall call;
  // Dotted parts, each plain or back-quoted (a back-quoted part may hold dots).
  for (;;) {
    if (i < sql.size() && sql[i] == '`') {
      auto const end = QuotedEnd(sql, i);
      // A length of 2 is just the pair of quotes, and an empty name part is refused.
      if (end == std::string::npos || end - i <= 2) return std::nullopt;
      call.name += sql.substr(i + 1, end - i - 2);
      i = end;
    } else {
      auto const start = i;
      while (i < sql.size() && IsNameChar(sql[i])) ++i;
      if (i == start) return std::nullopt;
      call.name += sql.substr(start, i - start);
    }
    if (i < sql.size() && sql[i] == '.') {
      call.name += '.';
      ++i;
      continue;
    }
    break;
  }
  SkipSpace(sql, i);
  if (i == sql.size() || sql[i] != '(') return std::nullopt;
  // Commas count only outside nested parentheses. In CALL d.p(1, f(2, 3)) the comma inside f is at
  // depth 1, so one comma is counted and the final step makes it two arguments.
  int depth = 0;
  bool any = false;
  for (++i; i < sql.size(); ++i) {
    char const c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      auto const end = QuotedEnd(sql, i);
      if (end == std::string::npos) return std::nullopt;
      // The loop's own increment then moves past the closing quote. Commas and parentheses inside
      // the quotes are never looked at.
      i = end - 1;
      any = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // At depth 0 this closes the argument list itself; deeper ones only close a nested group.
      if (depth-- == 0) break;
    } else if (c == ',' && depth == 0) {
      ++call.arguments;
    } else if (!absl::ascii_isspace(c)) {
      any = true;
    }
  }
  if (i == sql.size()) return std::nullopt;
  // There is one argument more than commas, except that empty parentheses, or ones holding only
  // whitespace, add none.
  if (any || call.arguments > 0) ++call.arguments;
  ++i;
  SkipSpace(sql, i);
  if (i < sql.size() && sql[i] == ';') ++i;
  SkipSpace(sql, i);
  // Anything after the one optional semicolon, such as a second statement, makes the whole text
  // invalid.
  if (i != sql.size()) return std::nullopt;
  return call;
}

std::optional<CallRefusal> CheckProcedureCall(FakeCatalog const& catalog,
                                              std::string const& sql,
                                              std::string const& default_project,
                                              std::string const& default_dataset) {
  auto const call = ParseProcedureCall(sql);
  if (!call) {
    return CallRefusal{400, "invalidQuery",
                       "Syntax error: expected CALL procedure_name(arguments)"};
  }
  std::vector<std::string> parts = absl::StrSplit(call->name, '.');
  if (parts.size() > 3) {
    return CallRefusal{400, "invalidQuery", "Invalid procedure name " + call->name};
  }
  if (parts.size() == 1 && default_dataset.empty()) {
    return CallRefusal{400, "invalidQuery",
                       "Procedure \"" + call->name +
                           "\" must be qualified with a dataset (e.g. "
                           "dataset.procedure)."};
  }
  auto const full = FakeCatalog::FullId(call->name, default_project, default_dataset);
  parts = absl::StrSplit(full, '.');
  // The grouping tells two cases apart: an unknown procedure gives no row, while one without
  // parameters gives a row with count 0. For the latter the position test has to stay in the join
  // condition, as in WHERE it would drop that row.
  SqliteStatement routine(catalog.db(),
                          "SELECT COUNT(p.ordinal_position) FROM _tw_routines r "
                          "LEFT JOIN _tw_parameters p ON p.project_id = r.project_id "
                          "AND p.dataset_id = r.dataset_id AND p.routine_name = "
                          "r.routine_name AND p.ordinal_position > 0 WHERE "
                          "r.project_id = ?1 AND r.dataset_id = ?2 AND "
                          "r.routine_name = ?3 AND r.routine_type = 'PROCEDURE' "
                          "GROUP BY r.routine_name");
  routine.Bind(1, parts[0]).Bind(2, parts[1]).Bind(3, parts[2]);
  auto const shown = parts[0] + ":" + parts[1] + "." + parts[2];
  if (!routine.Step()) {
    return CallRefusal{404, "notFound", "Not found: Procedure " + shown};
  }
  auto const parameters = routine.Int(0);
  if (parameters != call->arguments) {
    return CallRefusal{400, "invalidQuery",
                       "Procedure " + shown + " takes " + std::to_string(parameters) +
                           " argument(s) but " + std::to_string(call->arguments) +
                           " were given"};
  }
  return std::nullopt;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
