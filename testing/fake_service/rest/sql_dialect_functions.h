// The service's scalar functions SQLite lacks or reads otherwise, as SQLite
// user functions: STRPOS, INSTR with a start, CHR, ASCII, BYTE_LENGTH,
// CHAR_LENGTH, REPEAT, TRUNC with digits, MOD keeping integers integer and
// SESSION_USER.
// The date arithmetic that needs the dialect's own date parsing
// (DATETIME_ADD, DATETIME_DIFF, FORMAT_DATE) lives in sql_dialect.cc.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_FUNCTIONS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_FUNCTIONS_H

#include <cstdint>
#include <string>

#include <sqlite3.h>

namespace korvel {
namespace cloud {
namespace fake_service {

void RegisterServiceScalarFunctions(sqlite3* db);

// The result type of a service function whose result type is fixed
// (upper-case name), "" for the others.
std::string ServiceFunctionResultType(std::string const& name);

// Appends the code point `cp` to `out` in UTF-8.
void AppendUtf8(std::uint32_t cp, std::string& out);

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_SQL_DIALECT_FUNCTIONS_H
