/*
 * Copies cached result rows into application memory, either as whole rowsets into bound columns or
 * as single cells for SQLGetData. WriteRowset turns schema and descriptors into a plan, then
 * writes row after row from the statement's cursor, loading a further page when the cached one is
 * used up. Non-NULL cells go to a direct writer first where the plan has one, and to the general
 * converter when it declines. Status records carry the outcome: empty is success, class 01 is
 * collected while the row goes on, and a no-data marker ends the rowset without being a failure.
 */
#include "cloud/odbc/tw_driver/internal/statement/rowset_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_shape.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Travels in the sql_state field of a record although it is no five-character SQLSTATE, so callers
// test for it before they treat a non-empty record as a failure.
constexpr char kNoDataState[] = "SQL_NO_DATA";

bool IsNoData(const StatusRecord& record) {
  return record.sql_state == kNoDataState;
}

// The length test keeps markers such as "SQL_NO_DATA" out; "01004" passes, "22002" does not.
bool IsWarning(const StatusRecord& record) {
  return record.sql_state.size() == 5 && record.sql_state.compare(0, 2, "01") == 0;
}

// The offset counts bytes, not elements: 24 moves an SQLLEN pointer on by three 8-byte words. Null
// stays null whatever the offset, so the null checks made after the shift still recognise a
// pointer the application did not supply.
template <typename T>
T* Offset(T* pointer, SQLLEN offset) {
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(pointer) + offset);
}

StatusRecord NullWithoutIndicator() {
  return StatusRecord("22002", "Indicator variable required but not supplied");
}

// `WriteToApplicationBuffer` with the converter of `type` already looked up.
StatusRecord WriteCell(const DSCell& cell, DSType type,
                       ResultConverter convert, const DescriptorRecord& record,
                       SQLSMALLINT c_type, SQLLEN data_offset,
                       SQLLEN indicator_offset) {
  SQLLEN* indicator = Offset(record.indicator_ptr, indicator_offset);
  // NULL is settled before the converter is looked at, so a NULL in a column of an unsupported
  // type still succeeds. The data buffer and the octet-length pointer are left untouched.
  if (cell.is_null) {
    if (indicator == nullptr) {
      TW_LOG(ERROR) << "WriteToApplicationBuffer:: Indicator variable "
                       "required but not supplied for NULL data.";
      return NullWithoutIndicator();
    }
    *indicator = SQL_NULL_DATA;
    return StatusRecord();
  }
  if (convert == nullptr) {
    TW_LOG(ERROR) << "WriteToApplicationBuffer:: Data type not supported: "
                  << static_cast<std::int32_t>(type);
    return StatusRecord("HYC00", "Data type not supported");
  }
  // Must come before the conversion. SQLBindCol gives a column one address for both indicator and
  // length, and there the converter's length has to be the value that remains: a five-byte cell
  // "12345" read as a 32-bit integer leaves 4, not 5.
  if (indicator != nullptr) *indicator = static_cast<SQLLEN>(cell.size());
  ApplicationBuffer buffer;
  buffer.c_type = c_type;
  buffer.target = Offset(static_cast<char*>(record.data_ptr), data_offset);
  buffer.buffer_length = record.octet_length;
  buffer.length_indicator = Offset(record.octet_length_ptr, indicator_offset);
  buffer.numeric_shape = BoundNumericShape(record);
  if (WantsShapedNumeric(buffer)) {
    return ConvertToShapedNumeric(type, convert, cell, buffer);
  }
  return convert(cell, buffer);
}

// The application may change the offset between fetches without binding again, so the value is
// read through the pointer each time a plan is made.
SQLLEN BindOffset(const DescriptorHandle& ard) {
  return ard.header.bind_offset_ptr != nullptr ? *ard.header.bind_offset_ptr
                                               : 0;
}

StatusRecord FewerCells() {
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "Row has fewer cells than the result has columns");
}

}  // namespace

// The plan keeps pointers to the ARD's records and copies of their buffer addresses, so it must be
// used up before the descriptor is changed or freed.
RowsetPlan PlanRowset(const std::vector<ColumnSchema>& schema,
                      const DescriptorHandle& ard,
                      const DescriptorHandle& ird) {
  RowsetPlan plan;
  plan.bind_offset = BindOffset(ard);
  plan.columns.reserve(schema.size());
  const SQLULEN bind_type = ard.header.bind_type;
  // Columns come in ascending order: the records are found by walking the
  // (ordered) record map alongside them rather than by a search each.
  auto next = ard.records.begin();
  // Highest column number met so far. The iterator moves forward only, so a number not above this
  // one needs a search of its own. For columns 3, 1, 4 the walk stops at 3, column 1 is searched
  // for, and the walk resumes from 3 to reach 4.
  SQLSMALLINT previous = -1;
  for (const ColumnSchema& column : schema) {
    const auto number = static_cast<SQLSMALLINT>(column.col_index + 1);
    auto found = ard.records.end();
    if (number > previous) {
      while (next != ard.records.end() && next->first < number) ++next;
      if (next != ard.records.end() && next->first == number) found = next;
    } else {
      found = ard.records.find(number);
    }
    previous = (std::max)(previous, number);
    if (found == ard.records.end()) continue;
    const DescriptorRecord& record = found->second;
    // A record without a data pointer (its type, precision and scale set
    // through the descriptor functions, say) binds nothing.
    if (record.data_ptr == nullptr) continue;
    // Type, converter and C type are fixed here for the whole page, which leaves no lookups for
    // the row loop.
    const DSType type = ConversionType(column);
    BoundColumn& bound = plan.columns.emplace_back();
    bound.position = column.col_index;
    bound.type = type;
    bound.record = &record;
    bound.convert = ResultConverterFor(type);
    bound.c_type = ResolveDefaultCType(record.concise_type, ird, number);
    bound.data = static_cast<char*>(record.data_ptr);
    bound.buffer_length = record.octet_length;
    bound.indicator = record.indicator_ptr;
    bound.octet_length = record.octet_length_ptr;
    bound.write_direct =
        bound.data != nullptr && bound.convert != nullptr
            ? BoundCellWriterFor(type, bound.c_type)
            : nullptr;
    // Strides are in bytes. Column-wise, a 20-byte character buffer puts row 3 at 60 and its
    // indicator at 24. Row-wise, the bind type is itself the row size: with 24 bytes per row and a
    // bind offset of 48, row 2 lies at 96 for data and indicator alike.
    if (bind_type == SQL_BIND_BY_COLUMN) {
      bound.data_stride =
          GetCTypeOctetLength(bound.c_type, record.octet_length);
      bound.indicator_stride = static_cast<SQLLEN>(sizeof(SQLLEN));
    } else {
      bound.data_stride = static_cast<SQLLEN>(bind_type);
      bound.indicator_stride = static_cast<SQLLEN>(bind_type);
    }
  }
  return plan;
}

StatusRecord WriteBoundRow(const DSRowTable::Row& row, const RowsetPlan& plan,
                           SQLULEN index, std::vector<StatusRecord>& warnings) {
  const auto cells = row.cells();
  const auto i = static_cast<SQLLEN>(index);
  for (const BoundColumn& column : plan.columns) {
    const auto position = static_cast<std::size_t>(column.position);
    // A row shorter than the schema is an error rather than a NULL; columns earlier in the plan
    // have already been written by then.
    if (position >= cells.size()) return FewerCells();
    const auto cell = cells[position];
    const SQLLEN data_offset = i * column.data_stride + plan.bind_offset;
    const SQLLEN indicator_offset =
        i * column.indicator_stride + plan.bind_offset;
    // A true result ends the cell with no record, so a direct writer has no way to report a
    // warning or an error. Returning false sends the cell through the full conversion below, which
    // can.
    if (column.write_direct != nullptr && !cell.is_null &&
        column.write_direct(
            cell.bytes,
            BoundCellTarget{column.data + data_offset, column.buffer_length,
                            Offset(column.indicator, indicator_offset),
                            Offset(column.octet_length, indicator_offset)})) {
      continue;
    }
    StatusRecord written =
        WriteCell(DSCell(cell.bytes, cell.is_null), column.type,
                  column.convert, *column.record, column.c_type, data_offset,
                  indicator_offset);
    if (written.IsEmpty()) continue;
    // Diagnostics count from one while index and position count from zero: index 4, position 0 is
    // reported as row 5, column 1.
    written.row_number = static_cast<std::int32_t>(index + 1);
    written.column_number = column.position + 1;
    if (IsWarning(written)) {
      warnings.push_back(std::move(written));
      continue;
    }
    TW_LOG(ERROR) << "WriteDSRow::WriteToApplicationBuffer:: "
                  << written.message;
    return written;
  }
  return StatusRecord();
}

// The flag decides, not the values, so a scale of 0 that the application set itself still counts
// as a shape.
std::optional<NumericShape> BoundNumericShape(const DescriptorRecord& record) {
  if (!record.numeric_shape_set) return std::nullopt;
  return NumericShape{record.precision, record.scale};
}

SQLSMALLINT ResolveDefaultCType(SQLSMALLINT c_type,
                                const DescriptorHandle& ird,
                                SQLSMALLINT column) {
  if (c_type != SQL_C_DEFAULT) return c_type;
  const SQLSMALLINT sql_type =
      ird.HasRecord(column) ? ird.RecordOrDefault(column).concise_type
                            : SQLSMALLINT{SQL_VARCHAR};
  return GetDefaultCType(sql_type);
}

StatusRecord WriteToApplicationBuffer(const DSCell& cell, DSType type,
                                      const DescriptorRecord& record,
                                      SQLSMALLINT c_type, SQLLEN data_offset,
                                      SQLLEN indicator_offset) {
  return WriteCell(cell, type, ResultConverterFor(type), record, c_type,
                   data_offset, indicator_offset);
}

// Makes a new plan on every call, which suits a single row; a loop over rows should plan once and
// call WriteBoundRow, as WriteRowset does.
StatusRecord WriteDSRow(const DSRowTable::Row& row,
                        const std::vector<ColumnSchema>& schema,
                        const DescriptorHandle& ard,
                        const DescriptorHandle& ird, SQLULEN index,
                        std::vector<StatusRecord>& warnings) {
  return WriteBoundRow(row, PlanRowset(schema, ard, ird), index, warnings);
}

// Call this when the cached page is used up, since all of its rows are counted as delivered
// whether or not they were written.
StatusRecord FetchNextResultSet(StatementHandle* statement) {
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) {
    const StatusRecord failure = max_rows.record_or_success();
    TW_LOG(ERROR) << "FetchNextResultSet:: " << failure.message;
    return failure;
  }
  const SQLULEN limit = *max_rows;
  ResultSet& current = statement->result_set;
  // Taken before the next page is loaded, because that page replaces the result set these counts
  // come from.
  const std::int64_t delivered =
      current.rows_before_page + static_cast<std::int64_t>(current.rows.size());
  // A limit of 0 means no limit. The subtraction is signed, so more rows delivered than allowed
  // gives a negative number instead of a huge one. With limit 100, 60 rows before the page and 40
  // in it, nothing is left and no page is requested.
  if (limit != 0 && static_cast<std::int64_t>(limit) - delivered <= 0) {
    TW_LOG(INFO) << "FetchNextResultSet:: SQL_ATTR_MAX_ROWS limit reached.";
    return StatusRecord(kNoDataState, "SQL_ATTR_MAX_ROWS limit reached.");
  }
  StatusRecord paged = FetchNextPageResultSet(statement);
  if (!paged.IsEmpty()) {
    if (!IsNoData(paged)) {
      TW_LOG(ERROR) << "FetchNextPageResultSet:: " << paged.message;
    }
    return paged;
  }
  ResultSet& page = statement->result_set;
  if (page.rows.empty()) {
    TW_LOG(INFO) << "FetchNextResultSet:: Empty result set fetched.";
    return StatusRecord(kNoDataState, "Empty result set fetched.");
  }
  page.rows_before_page = delivered;
  if (limit != 0) {
    // With limit 100 and 80 delivered, a page of 40 rows is cut to 20. The next call then counts
    // 80 + 20 = 100 and stops at the limit.
    const auto allowed = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(limit) - delivered);
    if (allowed < page.rows.size()) {
      page.rows.Truncate(static_cast<std::size_t>(allowed));
    }
  }
  statement->state = STMT_CURSOR_OPEN;
  return StatusRecord();
}

StatusRecord WriteRowset(StatementHandle* statement, SQLLEN rowset_size,
                         const DescriptorHandle& ard,
                         const DescriptorHandle& ird,
                         std::vector<StatusRecord>& warnings) {
  if (rowset_size <= 0) {
    TW_LOG(ERROR) << "WriteRowset:: rowset_size should not be <= 0";
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "rowset_size should not be <= 0");
  }
  const auto size = static_cast<SQLULEN>(rowset_size);
  SQLUSMALLINT* statuses = ird.header.array_status_ptr;
  SQLULEN* processed = ird.header.rows_processed_ptr;
  // The status array needs room for rowset_size entries, as all of them are set even when fewer
  // rows follow.
  if (statuses != nullptr) {
    for (SQLULEN i = 0; i < size; ++i) statuses[i] = SQL_ROW_NOROW;
  }
  if (processed != nullptr) *processed = 0;

  RowsetPlan plan = PlanRowset(statement->result_set.schema, ard, ird);
  SQLULEN i = 0;
  // Ends the rowset on a failure: i is the number of complete rows, and the cursor steps back from
  // the row that was next to the last one written. With no row written it stays where it is.
  const auto fail = [&](const StatusRecord& record) {
    if (processed != nullptr) *processed = i;
    if (i > 0) --statement->result_set.cursor;
    return record;
  };
  // A rowset may span pages: with size 10 and 4 rows left in the cache, rows 0 to 3 come from this
  // page and 4 to 9 from the next. The index i runs on while the cursor starts over.
  while (i < size) {
    ResultSet* result = &statement->result_set;
    if (result->cursor >= static_cast<std::int64_t>(result->rows.size())) {
      StatusRecord paged = FetchNextResultSet(statement);
      if (IsNoData(paged)) break;
      if (!paged.IsEmpty()) {
        TW_LOG(ERROR) << "WriteRowset::FetchNextResultSet:: " << paged.message;
        return fail(paged);
      }
      result = &statement->result_set;
      if (result->rows.empty()) break;
      // Moves from before the new page's first row onto it, which relies on a page being installed
      // with its cursor at -1.
      ++result->cursor;
      // A new page may describe its columns afresh.
      plan = PlanRowset(result->schema, ard, ird);
    }
    if (result->cursor < 0 ||
        result->cursor >= static_cast<std::int64_t>(result->rows.size())) {
      break;
    }
    const auto row = static_cast<std::size_t>(result->cursor);
    // Both row numbers run past the last row near the end of a page, and no bounds check is made
    // here.
    result->rows.table().PrefetchCells(row + 16);
    result->rows.table().PrefetchBytes(row + 8);
    // The caller's list may already hold warnings, so growth during this row, not a non-empty
    // list, marks the row as SQL_ROW_SUCCESS_WITH_INFO.
    const std::size_t before = warnings.size();
    StatusRecord written =
        WriteBoundRow(result->rows[static_cast<std::size_t>(result->cursor)],
                      plan, i, warnings);
    if (!written.IsEmpty()) {
      TW_LOG(ERROR) << "WriteRowset::WriteDSRow:: " << written.message;
      return fail(written);
    }
    if (statuses != nullptr) {
      statuses[i] = warnings.size() > before ? SQL_ROW_SUCCESS_WITH_INFO
                                             : SQL_ROW_SUCCESS;
    }
    ++result->cursor;
    ++i;
  }
  // The loop leaves the cursor one past the last row written: starting at 0 with three rows it
  // stands on 3 and goes back to 2. The caller has to advance it before the next rowset, or that
  // last row is written again.
  if (i > 0) --statement->result_set.cursor;
  if (processed != nullptr) *processed = i;
  // A partly filled rowset is still a success; the processed count and the remaining SQL_ROW_NOROW
  // entries show where it ended.
  if (i > 0) return StatusRecord();
  return StatusRecord(kNoDataState, "No more data to return.");
}

StatusRecord GetColumnData(const DSCell& cell, DSType type, SQLSMALLINT c_type,
                           void* target, SQLLEN buffer_length,
                           SQLLEN* indicator,
                           const std::optional<NumericShape>& numeric_shape) {
  if (cell.is_null) {
    if (indicator == nullptr) {
      TW_LOG(ERROR) << "GetColumnData:: Indicator variable required but not "
                       "supplied for NULL data.";
      return NullWithoutIndicator();
    }
    *indicator = SQL_NULL_DATA;
    return StatusRecord();
  }
  const ResultConverter convert = ResultConverterFor(type);
  if (convert == nullptr) {
    TW_LOG(ERROR) << "GetColumnData:: Data type is not supported: "
                  << static_cast<std::int32_t>(type);
    return StatusRecord("HYC00", "Data type is not supported");
  }
  // Indicator and length share one pointer here, so the cell's raw byte length is stored first and
  // gives way to any length the converter writes.
  if (indicator != nullptr) *indicator = static_cast<SQLLEN>(cell.size());
  ApplicationBuffer buffer;
  buffer.c_type = c_type;
  buffer.target = target;
  buffer.buffer_length = buffer_length;
  buffer.length_indicator = indicator;
  buffer.numeric_shape = numeric_shape;
  if (WantsShapedNumeric(buffer)) {
    return ConvertToShapedNumeric(type, convert, cell, buffer);
  }
  return convert(cell, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
