// The constant answers of SQLGetInfo, in eight lookups.
//
// Each lookup takes an information type and returns its value, or the
// "HY096" record of `InvalidType` when the type is not one of its own. No
// type belongs to two lookups. The three types that depend on the
// connection (data-source name, database name, driver ODBC version) are
// answered by the worker itself.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_VALUES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_VALUES_H_

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The version the driver reports for the ODBC interface it implements.
inline constexpr char kDriverOdbcVersion[] = "03.80";

// "HY096" "Invalid infoType: <n>" (not logged: the caller decides whether a
// type no lookup knows is an error).
odbc_internal::StatusRecord InvalidType(SQLUSMALLINT info_type);

// Text types other than those answered "N" or with the empty text.
odbc_internal::StatusRecordOr<std::string> GetCharInfoValue(
    SQLUSMALLINT info_type);
// Text types answered "N" or with the empty text.
odbc_internal::StatusRecordOr<std::string> GetNoOrEmptyCharInfoValue(
    SQLUSMALLINT info_type);
// 32-bit plain numbers.
odbc_internal::StatusRecordOr<SQLUINTEGER> GetUIntegerInfoValue(
    SQLUSMALLINT info_type);
// 32-bit limits and counts answered 0.
odbc_internal::StatusRecordOr<SQLUINTEGER> GetZeroUIntegerInfoValue(
    SQLUSMALLINT info_type);
// Non-zero 16-bit values.
odbc_internal::StatusRecordOr<SQLUSMALLINT> GetUSmallIntInfoValue(
    SQLUSMALLINT info_type);
// 16-bit types answered 0.
odbc_internal::StatusRecordOr<SQLUSMALLINT> GetZeroUSmallIntInfoValue(
    SQLUSMALLINT info_type);
// Non-zero 32-bit bit masks.
odbc_internal::StatusRecordOr<SQLUINTEGER> GetBitmaskInfoValue(
    SQLUSMALLINT info_type);
// 32-bit bit masks answered 0 (conversions, DDL, cursor attributes, grant
// and revoke rules).
odbc_internal::StatusRecordOr<SQLUINTEGER> GetZeroBitmaskInfoValue(
    SQLUSMALLINT info_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFO_VALUES_H_
