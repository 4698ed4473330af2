/*
 * Checks the choice of a parameter's service type with one table that pairs a dry-run answer with
 * a declared SQL type. The rows first show that an inferred type wins over the declaration, then
 * go through the declared types with the dry run answering STRING or nothing. Each row goes
 * through ServiceParameterType, so DeclaredServiceType is tested by way of it.
 */
#include "cloud/odbc/tw_driver/internal/statement/parameter_service_type.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ServiceParameterTypeTest, DryRunTypeUnlessStringThenTheDeclaredOne) {
  struct Case {
    const char* dry_run;
    SQLSMALLINT declared;
    SQLSMALLINT precision;
    SQLSMALLINT scale;
    const char* sent;
  };
  // Precision and scale matter to the NUMERIC and DECIMAL rows alone. The 111 and 112 elsewhere
  // are the marker values that SQLBindParameterInternal stores for such types, and these rows show
  // that they do not change the result.
  const Case cases[] = {
      // An inferred type stands whatever was declared.
      {"DATETIME", SQL_TYPE_TIMESTAMP, 0, 0, "DATETIME"},
      {"INT64", SQL_VARCHAR, 0, 0, "INT64"},
      {"NUMERIC", SQL_DOUBLE, 0, 0, "NUMERIC"},
      {"ARRAY", SQL_INTEGER, 0, 0, "ARRAY"},
      // STRING, or nothing reported: the declared type's own.
      {"STRING", SQL_TYPE_DATE, 0, 0, "DATE"},
      {"", SQL_TYPE_DATE, 0, 0, "DATE"},
      {"STRING", SQL_DATE, 0, 0, "DATE"},
      {"STRING", SQL_TYPE_TIME, 0, 0, "TIME"},
      {"STRING", SQL_TIME, 0, 0, "TIME"},
      {"STRING", SQL_TYPE_TIMESTAMP, 0, 0, "TIMESTAMP"},
      {"STRING", SQL_TIMESTAMP, 0, 0, "TIMESTAMP"},
      {"STRING", SQL_NUMERIC, 38, 9, "NUMERIC"},
      {"STRING", SQL_DECIMAL, 10, 2, "NUMERIC"},
      {"STRING", SQL_NUMERIC, 39, 0, "BIGNUMERIC"},
      {"STRING", SQL_DECIMAL, 12, 10, "BIGNUMERIC"},
      {"STRING", SQL_TINYINT, 111, 0, "INT64"},
      {"STRING", SQL_SMALLINT, 111, 0, "INT64"},
      {"STRING", SQL_INTEGER, 111, 0, "INT64"},
      {"", SQL_BIGINT, 111, 0, "INT64"},
      {"STRING", SQL_REAL, 0, 0, "FLOAT64"},
      {"STRING", SQL_FLOAT, 0, 0, "FLOAT64"},
      {"STRING", SQL_DOUBLE, 0, 0, "FLOAT64"},
      {"STRING", SQL_BIT, 111, 0, "BOOL"},
      {"STRING", SQL_BINARY, 0, 0, "BYTES"},
      {"STRING", SQL_VARBINARY, 0, 0, "BYTES"},
      {"", SQL_LONGVARBINARY, 0, 0, "BYTES"},
      {"STRING", SQL_INTERVAL_YEAR, 0, 112, "INTERVAL"},
      {"STRING", SQL_INTERVAL_MINUTE_TO_SECOND, 6, 112, "INTERVAL"},
      // Character types, and types the service has no own type for.
      {"STRING", SQL_CHAR, 0, 0, "STRING"},
      {"STRING", SQL_VARCHAR, 0, 0, "STRING"},
      {"", SQL_LONGVARCHAR, 111, 0, "STRING"},
      {"STRING", SQL_WCHAR, 111, 0, "STRING"},
      {"STRING", SQL_WVARCHAR, 111, 0, "STRING"},
      {"", SQL_WLONGVARCHAR, 111, 0, "STRING"},
      {"STRING", SQL_GUID, 0, 0, "STRING"},
      {"", 0, 0, 0, "STRING"},
  };
  for (const Case& c : cases) {
    // The trace names both inputs, because many rows share the same dry-run answer.
    SCOPED_TRACE(std::string(c.dry_run) + " / " + std::to_string(c.declared));
    // A new record for each row keeps one row's values out of the next; the three fields set here
    // are the ones ServiceParameterType reads.
    DescriptorRecord ipd;
    ipd.concise_type = c.declared;
    ipd.precision = c.precision;
    ipd.scale = c.scale;
    EXPECT_EQ(ServiceParameterType(c.dry_run, ipd), c.sent);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
