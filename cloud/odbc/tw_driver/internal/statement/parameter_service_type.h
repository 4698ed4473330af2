// The service type a positional parameter is sent as.
//
// The dry run infers a parameter's type from where the marker stands
// (`t_date = ?` is a DATE); where the text gives it no context it answers
// STRING. The application's declared SQL type (its IPD record) is used
// exactly where the dry run knows nothing better:
//  - a dry-run type other than STRING is sent as it is;
//  - STRING, or no type reported: the declared type's own service type,
//    STRING for the character types (and for an IPD record that names no
//    type the service has).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_SERVICE_TYPE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_SERVICE_TYPE_H_

#include <sql.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_record.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The service type of a declared SQL type: SQL_TYPE_DATE DATE,
// SQL_TYPE_TIME TIME, SQL_TYPE_TIMESTAMP TIMESTAMP, SQL_NUMERIC and
// SQL_DECIMAL NUMERIC (BIGNUMERIC when `precision` is above 38 or `scale`
// above 9), the integer types INT64, SQL_DOUBLE, SQL_FLOAT and SQL_REAL
// FLOAT64, SQL_BIT BOOL, the binary types BYTES, the interval types
// INTERVAL; the character types and anything else STRING.
std::string DeclaredServiceType(SQLSMALLINT sql_type, SQLSMALLINT precision,
                                SQLSMALLINT scale);

// The type parameter `ipd` is sent as, given the dry run's type for it
// (empty when the dry run reported none).
std::string ServiceParameterType(const std::string& dry_run_type,
                                 const DescriptorRecord& ipd);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_PARAMETER_SERVICE_TYPE_H_
