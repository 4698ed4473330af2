// The type codes a descriptor record may carry.
//
// Datetime and interval types are described by `ConciseTypeEntry`s: the
// concise SQL type, the concise C type (the same code, as ODBC defines them)
// and the SQL_DESC_DATETIME_INTERVAL_CODE that goes with them. The other
// valid C and SQL types are plain lists. Everything here is a compile-time
// constant.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_TYPES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_TYPES_H_

#include <sql.h>
#include <sqlext.h>

#include <array>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ConciseTypeEntry {
  SQLSMALLINT sql_type;
  SQLSMALLINT c_type;
  SQLSMALLINT datetime_interval_code;
};

inline constexpr std::array<ConciseTypeEntry, 3> kDatetimeConciseTypes = {{
    {SQL_TYPE_DATE, SQL_C_TYPE_DATE, SQL_CODE_DATE},
    {SQL_TYPE_TIME, SQL_C_TYPE_TIME, SQL_CODE_TIME},
    {SQL_TYPE_TIMESTAMP, SQL_C_TYPE_TIMESTAMP, SQL_CODE_TIMESTAMP},
}};

inline constexpr std::array<ConciseTypeEntry, 13> kIntervalConciseTypes = {{
    {SQL_INTERVAL_MONTH, SQL_C_INTERVAL_MONTH, SQL_CODE_MONTH},
    {SQL_INTERVAL_YEAR, SQL_C_INTERVAL_YEAR, SQL_CODE_YEAR},
    {SQL_INTERVAL_YEAR_TO_MONTH, SQL_C_INTERVAL_YEAR_TO_MONTH,
     SQL_CODE_YEAR_TO_MONTH},
    {SQL_INTERVAL_DAY, SQL_C_INTERVAL_DAY, SQL_CODE_DAY},
    {SQL_INTERVAL_HOUR, SQL_C_INTERVAL_HOUR, SQL_CODE_HOUR},
    {SQL_INTERVAL_MINUTE, SQL_C_INTERVAL_MINUTE, SQL_CODE_MINUTE},
    {SQL_INTERVAL_SECOND, SQL_C_INTERVAL_SECOND, SQL_CODE_SECOND},
    {SQL_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_HOUR,
     SQL_CODE_DAY_TO_HOUR},
    {SQL_INTERVAL_DAY_TO_MINUTE, SQL_C_INTERVAL_DAY_TO_MINUTE,
     SQL_CODE_DAY_TO_MINUTE},
    {SQL_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_DAY_TO_SECOND,
     SQL_CODE_DAY_TO_SECOND},
    {SQL_INTERVAL_HOUR_TO_MINUTE, SQL_C_INTERVAL_HOUR_TO_MINUTE,
     SQL_CODE_HOUR_TO_MINUTE},
    {SQL_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_HOUR_TO_SECOND,
     SQL_CODE_HOUR_TO_SECOND},
    {SQL_INTERVAL_MINUTE_TO_SECOND, SQL_C_INTERVAL_MINUTE_TO_SECOND,
     SQL_CODE_MINUTE_TO_SECOND},
}};

// The entry of `entries` whose SQL type or C type is `type`, or nullptr.
template <typename Entries>
constexpr const ConciseTypeEntry* FindConciseType(const Entries& entries,
                                                  SQLSMALLINT type) {
  for (const ConciseTypeEntry& entry : entries) {
    if (entry.sql_type == type || entry.c_type == type) return &entry;
  }
  return nullptr;
}

// C types a descriptor record may carry besides the datetime and interval
// types. SQL_C_VARBOOKMARK shares SQL_C_BINARY's code and is listed as well.
inline constexpr std::array<SQLSMALLINT, 17> kValidDescriptorCTypes = {{
    SQL_C_CHAR,
    SQL_C_WCHAR,
    SQL_C_SSHORT,
    SQL_C_USHORT,
    SQL_C_SLONG,
    SQL_C_ULONG,
    SQL_C_FLOAT,
    SQL_C_DOUBLE,
    SQL_C_BIT,
    SQL_C_STINYINT,
    SQL_C_UTINYINT,
    SQL_C_SBIGINT,
    SQL_C_UBIGINT,
    SQL_C_BINARY,
    SQL_C_VARBOOKMARK,
    SQL_C_NUMERIC,
    SQL_C_GUID,
}};

// SQL types a descriptor record may carry besides the datetime and interval
// types.
inline constexpr std::array<SQLSMALLINT, 20> kValidDescriptorSqlTypes = {{
    SQL_CHAR,     SQL_VARCHAR,   SQL_LONGVARCHAR, SQL_WCHAR,
    SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_DECIMAL,  SQL_NUMERIC,
    SQL_SMALLINT, SQL_INTEGER,   SQL_REAL,        SQL_FLOAT,
    SQL_DOUBLE,   SQL_BIT,       SQL_TINYINT,     SQL_BIGINT,
    SQL_BINARY,   SQL_VARBINARY, SQL_LONGVARBINARY, SQL_GUID,
}};

template <typename Codes>
constexpr bool ContainsTypeCode(const Codes& codes, SQLSMALLINT type) {
  for (SQLSMALLINT code : codes) {
    if (code == type) return true;
  }
  return false;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_DESCRIPTOR_TYPES_H_
