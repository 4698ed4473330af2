// Building a `ResultSet` from the schema and rows of a query response, and
// the reverse: a service schema from a result's column list.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_ROWS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_ROWS_H_

#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// A fresh `ResultSet` whose schema has one column per field (type by name,
// repeated for mode "REPEATED") and whose rows hold the typed cells of
// `rows` (see ds_value.h for the forms). A null cell is NULL, an empty text
// an empty cell. The first field or cell that cannot be read ends the work
// with its record and no result; so does a row whose cell count differs
// from the field count. Typed cells whose bytes pass `max_table_bytes` (what
// a row table holds; smaller in tests of the refusal) refuse the page:
// "Result page too large".
odbc_internal::StatusRecordOr<ResultSet> ProcessResultSetRows(
    const std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>& fields,
    const tarnwell_v2_minimal_internal::RowTable& rows,
    std::size_t max_table_bytes =
        tarnwell_v2_minimal_internal::RowTable::kMaxBytes);

// Appends the typed cell of `text` (not empty, not NULL) in a column of
// `column` (of service field `field`) to the last row of `table`, as a
// page's cell of that text is typed; a text that does not read as the
// column's type gives its record and appends nothing.
odbc_internal::StatusRecord AddTypedTextCell(
    absl::string_view text, const ColumnSchema& column,
    const tarnwell_v2_minimal_internal::TableFieldSchema& field,
    DSRowTable::Table& table);

// Sets `target` to exactly the bytes of `text` (not NULL).
void StringToDSValue(absl::string_view text, DSValue& target);

// One field per entry of `row_schema`, in its order: the name `names` gives
// the entry's position, the service name of its type, mode "REPEATED" or
// "NULLABLE". An empty schema, a position without a name or an unknown
// type fails with "HY000".
odbc_internal::StatusRecordOr<
    std::vector<tarnwell_v2_minimal_internal::TableFieldSchema>>
BuildTableSchemaFromRowSchema(const std::vector<ColumnSchema>& row_schema,
                              const ColumnList& names);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_ROWS_H_
