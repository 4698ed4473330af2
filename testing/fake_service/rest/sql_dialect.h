// The service's common SQL forms that SQLite does not read, mapped onto
// SQLite forms and the user functions `RegisterDialectFunctions` adds:
//
//   DATE '2020-01-01', TIME, DATETIME, TIMESTAMP, NUMERIC, BIGNUMERIC and
//   JSON literals          -> tw_literal('DATE', '2020-01-01')
//   CAST(x AS T), SAFE_CAST -> tw_cast(x, 'T'), tw_safe_cast(x, 'T')
//   CURRENT_DATE() ...     -> tw_current('DATE')
//   EXTRACT(YEAR FROM x)   -> tw_extract('YEAR', x)
//   a / b                  -> a / tw_divisor(b)  (real division; zero fails)
//   'a\'b', "x\ny", r'..', b'..'  -> SQLite literals
//   dataset.table, project.dataset.table  -> back-quoted when a table
//
// Everything else is copied as written. The result is service SQL still:
// `RewriteSql` resolves its back-quoted names next.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_H

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace korvel {
namespace cloud {
namespace fake_service {

// A statement the service would refuse before running it (a malformed
// literal); its message is the service's.
class DialectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `is_table` tells whether an unquoted dotted name names a table.
std::string TranslateDialect(
    std::string const& sql,
    std::function<bool(std::string const&)> const& is_table);

// The service type of each result column of the outermost SELECT list
// whose type the text shows, by 0-based position: literals by kind, CAST
// targets, comparisons and logic as BOOL, COUNT as INT64, AVG and division
// as FLOAT64, SUM, MIN and MAX as their argument, the string and date
// functions by their result. `column_type` gives a column's service type
// by name ("" when unknown).
// The type of a parameter marker's value by its 0-based position among
// the "?" markers, or for a named marker by its name (position 0).
using MarkerTypeFn =
    std::function<std::string(std::size_t position, std::string const& name)>;

// A bare marker in the select list is of its value's type when
// `marker_type` is given ("SELECT ?" gives a DATE parameter's DATE).
std::map<int, std::string> ComputedColumnTypes(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type = nullptr);

// The type the text gives each parameter marker, in the order
// `ParameterMarkers` lists them, "" where it shows none: the other side
// of a comparison, LIKE, BETWEEN or IN with a column or a typed expression
// (`t_date = ?`, `? < amount`, `id IN (?, ?)`, `SET col = ?`), the other
// operand of arithmetic (`amount * ?`), INT64 after LIMIT and OFFSET.
std::vector<std::string> InferredMarkerTypes(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type);

// An operand whose type the text shows, with whether it is one literal
// (a string or a number) or NULL, and its text.
struct TypedOperand {
  std::string type;
  bool literal = false;
  bool is_null = false;
  std::string text;
};
// A comparison ("=", "<", "<>", ...) of two typed operands.
struct TypedComparison {
  std::string op;
  TypedOperand left;
  TypedOperand right;
};
// Every comparison in the text whose operands' types both show (columns by
// `column_type`, markers by `marker_type`), the "=" of SET lists excepted.
std::vector<TypedComparison> TypedComparisons(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type);

// A value an INSERT ... VALUES row or an UPDATE's SET list writes: to
// `column`, or (an INSERT without a column list) to the column at
// `position`; `value.type` is empty where the text shows none.
struct AssignedValue {
  std::string column;
  std::size_t position = 0;
  TypedOperand value;
};
std::vector<AssignedValue> AssignedValues(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn marker_type);

// The collation that orders plain decimal texts by value.
inline constexpr char kNumericCollation[] = "tw_numeric";

// Adds the tw_* functions above, CONCAT and the numeric collation to a
// connection.
void RegisterDialectFunctions(sqlite3* db);

// A query parameter's value in the form the fake stores its type in
// (timestamps as UTC "YYYY-MM-DD HH:MM:SS[.ffffff]", datetimes with a
// blank, numerics in plain decimal); false when the text is not one.
bool StoredParameterText(std::string const& type, std::string const& text,
                         std::string& stored);

// A decimal number's plain form: no exponent, no trailing fraction zeros,
// no "+" ("1e-5" -> "0.00001"); false when `text` is not a number.
bool PlainDecimalText(std::string const& text, std::string& plain);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_H
