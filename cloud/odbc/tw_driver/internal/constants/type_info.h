// The service's data types as SQLGetTypeInfo reports them.
//
// `TypeInfo` is one row of the SQLGetTypeInfo result (its 19 columns in ODBC
// order). `TypeInfoTable` groups the 17 rows by ODBC SQL type (ascending)
// and, within a type, by type name (byte order), which is the order the
// result is returned in. The table is built on first use and never
// destroyed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_TYPE_INFO_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_TYPE_INFO_H_

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct TypeInfo {
  absl::string_view type_name;
  SQLSMALLINT data_type;
  SQLINTEGER column_size;
  // std::nullopt when the type has no such text.
  std::optional<absl::string_view> literal_prefix;
  std::optional<absl::string_view> literal_suffix;
  std::optional<absl::string_view> create_params;
  SQLSMALLINT nullable;
  SQLSMALLINT case_sensitive;
  SQLSMALLINT searchable;
  SQLSMALLINT unsigned_attribute;
  SQLSMALLINT fixed_prec_scale;
  SQLSMALLINT auto_unique_value;
  absl::string_view local_type_name;
  SQLSMALLINT minimum_scale;
  SQLSMALLINT maximum_scale;
  SQLSMALLINT sql_data_type;
  SQLSMALLINT sql_datetime_sub;
  SQLINTEGER num_prec_radix;
  SQLSMALLINT interval_precision;
};

// The rows of one SQL type, by type name.
using TypeInfoGroup = std::map<absl::string_view, TypeInfo>;
// All rows, by SQL type.
using TypeInfoMap = std::map<SQLSMALLINT, TypeInfoGroup>;

// The 17 rows, in the order they are defined.
const std::array<TypeInfo, 17>& TypeInfoRecords();

const TypeInfoMap& TypeInfoTable();

// The rows of `sql_type`, or nullptr when the driver serves no such type.
const TypeInfoGroup* FindTypeInfoGroup(SQLSMALLINT sql_type);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONSTANTS_TYPE_INFO_H_
