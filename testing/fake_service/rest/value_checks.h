// The checks every written value passes before the fake stores it, as the
// service makes them: its type fits the column's (`type_mixing.h`), a NULL
// goes to no NOT NULL column, a string or bytes value fits STRING(n) or
// BYTES(n), a number fits NUMERIC(p, s) or BIGNUMERIC(p, s). A refusal
// names the column, its type and the value's type; the statement stores
// nothing.
//
// Two layers: `StatementTypeRefusal` reads the types the text shows (typed
// parameters, literals, columns) before SQLite runs the statement, which
// also refuses comparisons of types the service does not mix; the triggers
// of `ValueCheckTriggersSql`, on every table of the catalog, check what
// SQLite is about to store (INSERT ... SELECT and expressions included).
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_VALUE_CHECKS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_VALUE_CHECKS_H

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "testing/fake_service/rest/sql_dialect.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// Adds the trigger's check function to a connection.
void RegisterValueChecks(sqlite3* db);

// The statements that (re)create the check triggers of the SQLite table
// `sqlite_table` with the schema `fields`, and those that drop them.
std::string ValueCheckTriggersSql(std::string const& sqlite_table,
                                  nlohmann::json const& fields);
std::string DropValueCheckTriggersSql(std::string const& sqlite_table);

// The message of the refusal the check function last raised on this
// thread, cleared; empty when none since the last call. The warehouse
// tells a refusal of its own from SQLite's errors by it.
std::string TakeValueRefusal();

// The service's message refusing a statement whose comparisons mix types
// the service does not mix, or whose INSERT ... VALUES or SET values do
// not fit their columns of `target_fields` (the written table's schema;
// null when the statement writes no table); nullopt when it passes.
std::optional<std::string> StatementTypeRefusal(
    std::string const& sql,
    std::function<std::string(std::string const&)> const& column_type,
    MarkerTypeFn const& marker_type, nlohmann::json const* target_fields);

// The service's wording of a value of type `value_type` refused by the
// column `field`.
std::string AssignmentRefusal(std::string const& value_type,
                              nlohmann::json const& field);
// A column's type as the service writes it in messages: "INT64",
// "STRING(10)", "NUMERIC(10, 2)", "ARRAY<INT64>".
std::string ColumnTypeText(nlohmann::json const& field);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_VALUE_CHECKS_H
