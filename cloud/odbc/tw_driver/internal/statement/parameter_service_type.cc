/*
 * Picks the service type name for a parameter from two sources, the dry run's answer and the
 * application's descriptor record. ServiceParameterType decides which source counts and falls back
 * to DeclaredServiceType, a plain mapping from SQL type codes that keeps no state.
 */
#include "cloud/odbc/tw_driver/internal/statement/parameter_service_type.h"

#include <sqlext.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The largest NUMERIC: 38 digits, 9 of them after the point.
constexpr SQLSMALLINT kNumericPrecision = 38;
constexpr SQLSMALLINT kNumericScale = 9;

}  // namespace

std::string DeclaredServiceType(SQLSMALLINT sql_type, SQLSMALLINT precision,
                                SQLSMALLINT scale) {
  switch (sql_type) {
    case SQL_TYPE_DATE:
    case SQL_DATE:  // the ODBC 2 codes
      return "DATE";
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return "TIME";
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return "TIMESTAMP";
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      // Passing either limit is enough: (39, 0) and (12, 10) give BIGNUMERIC, while (38, 9) is
      // still NUMERIC.
      return precision > kNumericPrecision || scale > kNumericScale
                 ? "BIGNUMERIC"
                 : "NUMERIC";
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return "INT64";
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return "FLOAT64";
    case SQL_BIT:
      return "BOOL";
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return "BYTES";
    default:
      // The ODBC interval codes are consecutive from SQL_INTERVAL_YEAR to
      // SQL_INTERVAL_MINUTE_TO_SECOND, so a range test covers them all.
      if (sql_type >= SQL_INTERVAL_YEAR &&
          sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND) {
        return "INTERVAL";
      }
      return "STRING";
  }
}

std::string ServiceParameterType(const std::string& dry_run_type,
                                 const DescriptorRecord& ipd) {
  if (!dry_run_type.empty() && dry_run_type != "STRING") return dry_run_type;
  return DeclaredServiceType(ipd.concise_type, ipd.precision, ipd.scale);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
