// The rows of SQLProcedureColumns: a routine's parameters read from its
// PARAMETERS rows, and one 19-cell row per selected parameter.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_COLUMN_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_COLUMN_ROWS_H_

#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_arguments.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The string length procedure-column rows report for text-like types.
inline constexpr std::int64_t kProcedureColumnStringLength = 16384;

// One parameter per row (at least eight cells: catalog, schema, routine,
// ordinal, mode, nullability, name, type); nullability is "YES" unless the
// sixth cell is NULL. A shorter row fails the whole read with "HY000"
// "Unexpected column count in the response".
odbc_internal::StatusRecordOr<std::vector<ProcedureParameter>>
ParseProcedureParameters(
    const std::vector<tarnwell_v2_minimal_internal::RowData>& rows);

// The result's schema: the SQLProcedureColumns columns in the order of
// their names, each with its own position.
std::vector<ColumnSchema> CreateProcedureColumnRowSchema();

// The 19 cells of one parameter, in column order. COLUMN_TYPE is 4 for
// "OUT", 2 for "INOUT", else 1; sizes come from the parameter's type with
// 16384 as the string length, and an OUT parameter's CHAR_OCTET_LENGTH is
// 16384. Failures: the type's own record ("Invalid Data Type: ..."),
// "HY000" "Failed to retrieve fixed column metadata", and "HY000" "Invalid
// ordinal position" for an ordinal that is not a decimal within 64 bits or
// is negative.
odbc_internal::StatusRecordOr<DSRow> CreateProcedureColumnDSRow(
    const ProcedureParameter& parameter);

// The rows of the parameters of `procedure` whose names `column` selects:
// every parameter when METADATA_ID is 0 and `column` is empty or "%", else
// those whose whole name the search-pattern matcher of `column` matches.
odbc_internal::StatusRecordOr<ResultSet> ProcessProcedureColumnResults(
    const Procedure& procedure, absl::string_view column, SQLULEN metadata_id);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_COLUMN_ROWS_H_
