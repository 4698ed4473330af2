/*
 * Maps service type names to `DSType` and to ODBC SQL types, and maps `DSType` back to a name,
 * using two constant tables. Both name lookups search `kNamedTypes`, which also holds aliases,
 * while the way back indexes `kServiceNames`, which has one name per type. A round trip can
 * therefore change a name: "RECORD" gives kStruct, which gives "STRUCT". Failures are logged and
 * returned as HY000 records.
 */
#include "cloud/odbc/tw_driver/internal/results/service_types.h"

#include <sqlext.h>

#include <array>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

struct NamedType {
  absl::string_view name;
  DSType type;
  // The SQL type; 0 for "NULL", which has none.
  SQLSMALLINT sql_type;
};

// Names must stay unique, because the search stops at the first match. A new type also needs its
// name in `kServiceNames` at the enumerator's position, or `GetDataTypeInStr` cannot return it.
constexpr std::array<NamedType, 23> kNamedTypes = {{
    {"STRING", DSType::kString, SQL_VARCHAR},
    {"INTEGER", DSType::kInt64, SQL_BIGINT},
    {"INT64", DSType::kInt64, SQL_BIGINT},
    {"BOOL", DSType::kBool, SQL_BIT},
    {"BOOLEAN", DSType::kBool, SQL_BIT},
    {"FLOAT64", DSType::kFloat64, SQL_DOUBLE},
    {"FLOAT", DSType::kFloat64, SQL_DOUBLE},
    {"DECIMAL", DSType::kNumeric, SQL_NUMERIC},
    {"NUMERIC", DSType::kNumeric, SQL_NUMERIC},
    {"BYTES", DSType::kBytes, SQL_VARBINARY},
    {"DATE", DSType::kDate, SQL_TYPE_DATE},
    {"DATETIME", DSType::kDatetime, SQL_TYPE_TIMESTAMP},
    {"TIME", DSType::kTime, SQL_TYPE_TIME},
    {"TIMESTAMP", DSType::kTimestamp, SQL_TYPE_TIMESTAMP},
    {"BIGNUMERIC", DSType::kBigNumeric, SQL_NUMERIC},
    {"RANGE", DSType::kRange, SQL_VARCHAR},
    {"STRUCT", DSType::kStruct, SQL_VARCHAR},
    {"RECORD", DSType::kStruct, SQL_VARCHAR},
    {"JSON", DSType::kJson, SQL_VARCHAR},
    {"NULL", DSType::kNull, 0},
    {"INTERVAL", DSType::kInterval, SQL_VARCHAR},
    {"GEOGRAPHY", DSType::kGeography, SQL_VARCHAR},
    {"ARRAY", DSType::kArray, SQL_VARCHAR},
}};

// Indexed by the enumerator's value.
constexpr std::array<absl::string_view, 18> kServiceNames = {{
    "ARRAY", "BIGNUMERIC", "NUMERIC", "BYTES", "INT64", "DATE", "FLOAT64",
    "INTERVAL", "GEOGRAPHY", "DATETIME", "TIME", "BOOL", "STRING", "RANGE",
    "STRUCT", "JSON", "TIMESTAMP", "NULL",
}};

// The result points into the constant table, so it stays valid and the caller does not own it.
// Null means the name has no row.
const NamedType* FindNamedType(absl::string_view name) {
  for (const NamedType& entry : kNamedTypes) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// `prefix` names the caller in the log line only; the returned message leaves it out.
odbc_internal::StatusRecord InvalidTypeName(absl::string_view prefix,
                                            absl::string_view name) {
  odbc_internal::StatusRecord record(odbc_internal::SqlStateHY000(),
                                     absl::StrCat("Invalid Data Type: ", name));
  TW_LOG(ERROR) << prefix << record.message;
  return record;
}

}  // namespace

odbc_internal::StatusRecordOr<DSType> ConvertDSType(absl::string_view name) {
  const NamedType* entry = FindNamedType(name);
  if (entry == nullptr) return InvalidTypeName("ConvertDSType:: ", name);
  return entry->type;
}

odbc_internal::StatusRecordOr<std::string> GetDataTypeInStr(DSType type) {
  const auto index = static_cast<std::int32_t>(type);
  // A `DSType` can be cast from a number outside the enumeration, so both ends are checked: 17
  // gives "NULL", while -1 and 18 give the error.
  if (index < 0 || index >= static_cast<std::int32_t>(kServiceNames.size())) {
    odbc_internal::StatusRecord record(
        odbc_internal::SqlStateHY000(),
        absl::StrCat("Invalid TW Data Type: ", index));
    TW_LOG(ERROR) << "GetDataTypeInStr:: " << record.message;
    return record;
  }
  return std::string(kServiceNames[index]);
}

odbc_internal::StatusRecordOr<SQLSMALLINT> GetSQLDataType(
    absl::string_view name, bool is_repeated) {
  // Decided before the lookup, so "NULL" or an unknown name also gives SQL_VARCHAR when the column
  // is repeated.
  if (is_repeated) return static_cast<SQLSMALLINT>(SQL_VARCHAR);
  const NamedType* entry = FindNamedType(name);
  // The 0 of "NULL" is a marker and must not reach the caller as an SQL type.
  if (entry == nullptr || entry->sql_type == 0) {
    return InvalidTypeName("GetSQLDataType:: ", name);
  }
  return entry->sql_type;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
