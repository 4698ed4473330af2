// Moving cached rows into the application's buffers: the rowset of one
// fetch into the columns bound in the application row descriptor, and one
// cell into the buffer of an SQLGetData call.
//
// Bound buffers are addressed at x86-64 widths: with column-wise binding
// row i of a column lies i elements of the C type's size (the buffer length
// for character and binary types) after its data pointer and i SQLLEN words
// after its length/indicator; with row-wise binding both lie i row sizes
// further. The bind offset (an SQLLEN) is added to every address. The row
// status array holds SQLUSMALLINT values, the rows-processed count is an
// SQLULEN.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROWSET_WRITER_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROWSET_WRITER_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_type.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_cell.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/bound_cell_writers.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/results/ds_row_table.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The type a column's cells convert as: ARRAY for a repeated column.
inline DSType ConversionType(const ColumnSchema& column) {
  return column.is_repeated ? DSType::kArray : column.ds_type;
}

// `c_type`, or for SQL_C_DEFAULT the default C type of the SQL type that
// the IRD gives column `column` (SQL_C_CHAR for a column it does not
// describe).
SQLSMALLINT ResolveDefaultCType(SQLSMALLINT c_type,
                                const DescriptorHandle& ird,
                                SQLSMALLINT column);

// Converts one cell as `c_type` (the record's type with SQL_C_DEFAULT
// resolved) into the bound column `record` of rowset row `row` (addresses
// as described above). A NULL cell stores SQL_NULL_DATA through the
// indicator pointer, or gives "22002" "Indicator variable required but not
// supplied" without one; otherwise the cell's byte length is stored through
// it and the converter of `type` writes the value and its length (through
// the octet-length pointer). "HYC00" "Data type not supported" for a type
// without converter.
odbc_internal::StatusRecord WriteToApplicationBuffer(
    const DSCell& cell, DSType type, const DescriptorRecord& record,
    SQLSMALLINT c_type, SQLLEN data_offset, SQLLEN indicator_offset);

// A bound column of a rowset as a fetch writes it: where its cells come
// from, how they convert and where each row's element and lengths lie,
// decided once per fetch so that the rows are written without looking
// anything up per cell.
struct BoundColumn {
  std::int32_t position;
  DSType type;
  const DescriptorRecord* record;
  // The converter of `type`; null for a type without one.
  ResultConverter convert;
  // The direct writer of the pair, tried first for non-NULL cells; null
  // when the record has no data pointer or the pair has no direct writer.
  BoundCellWriter write_direct;
  // The bound C type, SQL_C_DEFAULT resolved.
  SQLSMALLINT c_type;
  // The record's pointers and buffer length, for the direct writer.
  char* data;
  SQLLEN buffer_length;
  SQLLEN* indicator;
  SQLLEN* octet_length;
  SQLLEN data_stride;
  SQLLEN indicator_stride;
};

// The bound columns of one fetch and the bind offset every address takes.
struct RowsetPlan {
  std::vector<BoundColumn> columns;
  SQLLEN bind_offset = 0;
};

// The plan of the columns of `schema` that the ARD binds (SQL_C_DEFAULT
// resolved through `ird`), with the ARD's current bind offset.
RowsetPlan PlanRowset(const std::vector<ColumnSchema>& schema,
                      const DescriptorHandle& ard, const DescriptorHandle& ird);

// Writes every column of `plan` from `row` into rowset row `index`, as
// `WriteDSRow` does.
odbc_internal::StatusRecord WriteBoundRow(
    const DSRowTable::Row& row, const RowsetPlan& plan, SQLULEN index,
    std::vector<odbc_internal::StatusRecord>& warnings);

// Writes every bound column of `row` into rowset row `index`, resolving
// SQL_C_DEFAULT bindings through `ird`. A converter's warning (class "01")
// is added to `warnings`, with the row and column numbers, and the row goes
// on; an error stops the row and is returned.
odbc_internal::StatusRecord WriteDSRow(
    const DSRowTable::Row& row, const std::vector<ColumnSchema>& schema,
    const DescriptorHandle& ard, const DescriptorHandle& ird, SQLULEN index,
    std::vector<odbc_internal::StatusRecord>& warnings);

// Writes up to `rowset_size` rows from the statement's cursor into the
// ARD's buffers (SQL_C_DEFAULT bindings resolved through `ird`), reading
// the next page when the cached rows run out. The IRD's status array is set
// to SQL_ROW_NOROW for the whole rowset first; each written row becomes
// SQL_ROW_SUCCESS, or SQL_ROW_SUCCESS_WITH_INFO when it raised a warning;
// the rows-processed count gets the rows written. The cursor is left on the
// last row written. Empty record when a row was written; "SQL_NO_DATA" "No
// more data to return." when none was; a conversion or page failure with
// the rows before it counted.
odbc_internal::StatusRecord WriteRowset(
    StatementHandle* statement, SQLLEN rowset_size, const DescriptorHandle& ard,
    const DescriptorHandle& ird,
    std::vector<odbc_internal::StatusRecord>& warnings);

// Installs the next page in the statement's result set within the row
// limit (SQL_ATTR_MAX_ROWS): "SQL_NO_DATA" once the limit is reached,
// without a further page, or for an empty page ("Empty result set
// fetched."); the page's rows beyond the limit are dropped.
odbc_internal::StatusRecord FetchNextResultSet(StatementHandle* statement);

// The precision and scale of SQL_C_NUMERIC values bound in `record`: the
// ones the application set (SQLSetDescField, SQLSetDescRec), none when it
// left them as binding a type sets them.
std::optional<NumericShape> BoundNumericShape(const DescriptorRecord& record);

// Converts one cell for SQLGetData: NULL stores SQL_NULL_DATA through
// `indicator` (or "22002" without one); else its byte length is stored and
// the converter of `type` runs (SQL_C_NUMERIC in `numeric_shape` when one
// is given). "HYC00" "Data type is not supported" for a type without
// converter.
odbc_internal::StatusRecord GetColumnData(
    const DSCell& cell, DSType type, SQLSMALLINT c_type, void* target,
    SQLLEN buffer_length, SQLLEN* indicator,
    const std::optional<NumericShape>& numeric_shape = std::nullopt);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROWSET_WRITER_H_
