// One SQLColumns row per field of a table schema, and the per-type sizes
// the driver reports for service types (shared with the procedure-column
// rows).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_COLUMN_METADATA_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_COLUMN_METADATA_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The fixed sizes of one service type; an absent value is a NULL cell.
struct FixedColumnMetadata {
  std::optional<std::int64_t> column_size;
  std::optional<std::int64_t> decimal_digits;
  std::optional<std::int64_t> buffer_length;
  std::optional<std::int64_t> char_octet_length;
  std::optional<std::int64_t> num_prec_radix;
};

// The sizes of `type` (a service type name or "ARRAY") with `string_length`
// as the length of text-like types. Unknown names fail with "Invalid Data
// Type: ", the NULL type with "Unsupported TW Data Type: ".
odbc_internal::StatusRecordOr<FixedColumnMetadata> GetFixedColumnMetadata(
    absl::string_view type, std::int64_t string_length);

// TYPE_NAME of a service type: the name SQLGetTypeInfo and
// SQL_DESC_TYPE_NAME give the same type ("INT64" for "INTEGER", "STRUCT"
// for "RECORD", "NUMERIC" for "DECIMAL", "ARRAY" for "ARRAY").
odbc_internal::StatusRecordOr<std::string> GetTypeDescription(
    absl::string_view type);

// The field-level sizes: the field's own `precision`, `maxLength` and
// `scale` when positive (saturated to the result's width), else the fixed
// value of its type ("ARRAY" when `repeated`). The radix is the type's
// alone: 10 for the decimal number types, 2 for FLOAT64, none (NULL) for
// every type that is not a number.
using Field = tarnwell_v2_minimal_internal::TableFieldSchema;
odbc_internal::StatusRecordOr<std::optional<std::int32_t>> GetColSize(
    const Field& field, std::int64_t string_length, bool repeated);
odbc_internal::StatusRecordOr<std::optional<std::int32_t>> GetBufferLen(
    const Field& field, std::int64_t string_length, bool repeated);
odbc_internal::StatusRecordOr<std::optional<std::int32_t>> GetCharOctetLen(
    const Field& field, std::int64_t string_length, bool repeated);
odbc_internal::StatusRecordOr<std::optional<std::int16_t>> GetDecimalDigits(
    const Field& field, std::int64_t string_length, bool repeated);
odbc_internal::StatusRecordOr<std::optional<std::int16_t>> GetRadix(
    const Field& field, std::int64_t string_length, bool repeated);

// SQL_DATETIME for the three date and time types, else `concise_type`.
std::optional<std::int16_t> GetSQLVerboseDataType(SQLSMALLINT concise_type);
// The date-time subcode when `sql_data_type` is SQL_DATETIME; none
// otherwise.
odbc_internal::StatusRecordOr<std::optional<std::int16_t>> GetSQLDateTimeSub(
    SQLSMALLINT sql_data_type, SQLSMALLINT concise_type);

// The SQLColumns result schema: the column list in its key order.
odbc_internal::StatusRecordOr<std::vector<ColumnSchema>>
CreateResultSetRowSchema();

// The SQLColumns row of `field` at 1-based `position`.
odbc_internal::StatusRecordOr<DSRow> CreateResultSetDSRow(
    std::int64_t string_length, const std::string& project,
    const std::string& dataset, const std::string& table, const Field& field,
    std::uint16_t position);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_COLUMN_METADATA_H_
