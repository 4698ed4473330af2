// Catalog name patterns and the checks of catalog function arguments.
//
// The catalog functions (SQLTables, SQLColumns, ...) receive catalog,
// schema, table and column arguments that are either ODBC search patterns
// ("%" any run of characters, "_" one character, "\" escapes the next one)
// or, when SQL_ATTR_METADATA_ID is true, plain identifiers. The catalog
// layer lists objects from the service and keeps the names a matcher made
// here accepts; whether a name must match whole is the caller's choice.
//
// Every character of an argument other than the pattern's own wildcards is
// quoted, so names holding ".", "(" or "*" never act as regular-expression
// syntax, and an argument that cannot be compiled (for example ill-formed
// UTF-8) is reported as "HY000" instead of silently matching nothing.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SEARCH_PATTERN_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SEARCH_PATTERN_H_

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "re2/re2.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The regular expression of an ODBC search pattern: "%" gives ".*", "_"
// gives ".", a backslash makes the next byte literal (a trailing backslash
// is dropped), every other byte is quoted.
std::string SearchPatternToRegex(absl::string_view pattern);

// The matcher for one catalog argument. With `identifier_flag` equal to
// SQL_TRUE the text (trailing white space removed) is matched literally
// and without regard to letter case; otherwise it is an ODBC search pattern
// matched case-sensitively. A matcher that does not compile gives "HY000".
odbc_internal::StatusRecordOr<std::unique_ptr<RE2>> MakeSearchPatternMatcher(
    absl::string_view text, SQLULEN identifier_flag);

// A search pattern that matches exactly `name`: "%", "_" and "\" get a
// backslash in front.
std::string EscapeSearchPattern(absl::string_view name);

// The common checks of the catalog, schema and table arguments: lengths
// must be SQL_NTS or not negative ("HY090"); with SQL_ATTR_METADATA_ID true
// (`metadata_id` 1) none of the three may be null ("HY009"). Failures are
// logged at ERROR. Empty record on success.
odbc_internal::StatusRecord ValidateTableParameters(
    const void* catalog_name, SQLSMALLINT catalog_length,
    const void* schema_name, SQLSMALLINT schema_length, const void* table_name,
    SQLSMALLINT table_length, SQLULEN metadata_id);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SEARCH_PATTERN_H_
