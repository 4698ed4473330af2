// What the fake service reads out of a statement's text before SQLite runs
// it: the statement type, the back-quoted table names it maps to SQLite
// tables, the service type names inside CAST, the types of CAST result
// columns and the parameter markers.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SQL_TEXT_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SQL_TEXT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace fake_service {

// "SELECT" (also for WITH and VALUES), "INSERT", "UPDATE", "DELETE",
// "MERGE", "CREATE_TABLE", "CREATE_VIEW", "DROP_TABLE", "DROP_VIEW",
// "ALTER_TABLE", "BEGIN_TRANSACTION", "COMMIT_TRANSACTION",
// "ROLLBACK_TRANSACTION", or the upper-cased first word.
std::string StatementType(std::string const& sql);

// Whether the statement type changes rows.
bool IsDml(std::string const& statement_type);

// The text with every back-quoted name, and every unquoted
// INFORMATION_SCHEMA.<view> name, replaced by `resolve(name)`, and the
// CAST target types INT64, FLOAT64, STRING, BOOL and NUMERIC by SQLite's.
// Quoted literals and comments are copied unchanged.
std::string RewriteSql(std::string const& sql,
                       std::function<std::string(std::string const&)> const&
                           resolve);

// The service type of each result column of the outermost SELECT list that
// is a CAST to one of the five types above, by 0-based position.
std::map<int, std::string> CastColumnTypes(std::string const& sql);

struct Marker {
  std::string name;  // empty for "?"
  // What the text shows of the marker's type: the column it is compared
  // with ("col <op> ?") or inserted into ("INSERT INTO t (col) VALUES (?)"),
  // or a fixed type ("INT64" after LIMIT or OFFSET); both empty otherwise.
  std::string column;
  std::string type;
};
// The parameter markers in order of appearance ("?" and "@name"; a named
// marker is listed once, with the hint of its first appearance).
std::vector<Marker> ParameterMarkers(std::string const& sql);

// Whether a statement in SQLite's text calls a function that may fail on
// some row or give another value when its rows are read later: the checked
// casts, division, EXTRACT and the current time of the fake's dialect,
// SQLite's random numbers, 'now', JSON readers, and abs and sum (which fail
// on overflow). The rows of such a statement are all read when it runs.
bool RowsMayFailOrVary(std::string const& sqlite_sql);

// The statements of a text, split where SQLite's tokenizer sees a complete
// statement end (a ";" outside literals, quoted names and comments); pieces
// holding only blanks, semicolons and comments are left out.
std::vector<std::string> SplitStatements(std::string const& sql);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SQL_TEXT_H
