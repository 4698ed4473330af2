#include "cloud/odbc/tw_driver/internal/statement/rowset_writer.h"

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

constexpr char kNoDataState[] = "SQL_NO_DATA";

bool IsNoData(const StatusRecord& record) {
  return record.sql_state == kNoDataState;
}

bool IsWarning(const StatusRecord& record) {
  return record.sql_state.size() == 5 && record.sql_state.compare(0, 2, "01") == 0;
}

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

// A bound column of a rowset: where its cells come from and how far apart
// its rows lie.
struct BoundColumn {
  std::int32_t position;
  DSType type;
  const DescriptorRecord* record;
  // The converter of `type`; null for a type without one.
  ResultConverter convert;
  // The bound C type, SQL_C_DEFAULT resolved.
  SQLSMALLINT c_type;
  SQLLEN data_stride;
  SQLLEN indicator_stride;
};

std::vector<BoundColumn> BoundColumns(const std::vector<ColumnSchema>& schema,
                                      const DescriptorHandle& ard,
                                      const DescriptorHandle& ird) {
  std::vector<BoundColumn> columns;
  columns.reserve(schema.size());
  const SQLULEN bind_type = ard.header.bind_type;
  for (const ColumnSchema& column : schema) {
    const auto number = static_cast<SQLSMALLINT>(column.col_index + 1);
    auto found = ard.records.find(number);
    if (found == ard.records.end()) continue;
    const DescriptorRecord& record = found->second;
    const DSType type = ConversionType(column);
    BoundColumn bound{column.col_index,
                      type,
                      &record,
                      ResultConverterFor(type),
                      ResolveDefaultCType(record.concise_type, ird, number),
                      0,
                      0};
    if (bind_type == SQL_BIND_BY_COLUMN) {
      bound.data_stride =
          GetCTypeOctetLength(bound.c_type, record.octet_length);
      bound.indicator_stride = static_cast<SQLLEN>(sizeof(SQLLEN));
    } else {
      bound.data_stride = static_cast<SQLLEN>(bind_type);
      bound.indicator_stride = static_cast<SQLLEN>(bind_type);
    }
    columns.push_back(bound);
  }
  return columns;
}

StatusRecord WriteBoundRow(const DSRowTable::Row& row,
                           const std::vector<BoundColumn>& columns,
                           SQLLEN bind_offset, SQLULEN index,
                           std::vector<StatusRecord>& warnings) {
  const auto i = static_cast<SQLLEN>(index);
  for (const BoundColumn& column : columns) {
    if (static_cast<std::size_t>(column.position) >= row.size()) {
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          "Row has fewer cells than the result has columns");
    }
    StatusRecord written = WriteCell(
        row[static_cast<std::size_t>(column.position)], column.type,
        column.convert, *column.record, column.c_type,
        i * column.data_stride + bind_offset,
        i * column.indicator_stride + bind_offset);
    if (written.IsEmpty()) continue;
    if (IsWarning(written)) {
      written.row_number = static_cast<std::int32_t>(index + 1);
      written.column_number = column.position + 1;
      warnings.push_back(std::move(written));
      continue;
    }
    TW_LOG(ERROR) << "WriteDSRow::WriteToApplicationBuffer:: "
                  << written.message;
    written.row_number = static_cast<std::int32_t>(index + 1);
    written.column_number = column.position + 1;
    return written;
  }
  return StatusRecord();
}

SQLLEN BindOffset(const DescriptorHandle& ard) {
  return ard.header.bind_offset_ptr != nullptr ? *ard.header.bind_offset_ptr
                                               : 0;
}

}  // namespace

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

StatusRecord WriteDSRow(const DSRowTable::Row& row,
                        const std::vector<ColumnSchema>& schema,
                        const DescriptorHandle& ard,
                        const DescriptorHandle& ird, SQLULEN index,
                        std::vector<StatusRecord>& warnings) {
  return WriteBoundRow(row, BoundColumns(schema, ard, ird), BindOffset(ard),
                       index, warnings);
}

StatusRecord FetchNextResultSet(StatementHandle* statement) {
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) {
    const StatusRecord failure = max_rows.record_or_success();
    TW_LOG(ERROR) << "FetchNextResultSet:: " << failure.message;
    return failure;
  }
  const SQLULEN limit = *max_rows;
  ResultSet& current = statement->result_set;
  const std::int64_t delivered =
      current.rows_before_page + static_cast<std::int64_t>(current.rows.size());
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
  if (statuses != nullptr) {
    for (SQLULEN i = 0; i < size; ++i) statuses[i] = SQL_ROW_NOROW;
  }
  if (processed != nullptr) *processed = 0;

  const SQLLEN bind_offset = BindOffset(ard);
  std::vector<BoundColumn> columns =
      BoundColumns(statement->result_set.schema, ard, ird);
  SQLULEN i = 0;
  const auto fail = [&](const StatusRecord& record) {
    if (processed != nullptr) *processed = i;
    if (i > 0) --statement->result_set.cursor;
    return record;
  };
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
      ++result->cursor;
      // A new page may describe its columns afresh.
      columns = BoundColumns(result->schema, ard, ird);
    }
    if (result->cursor < 0 ||
        result->cursor >= static_cast<std::int64_t>(result->rows.size())) {
      break;
    }
    const std::size_t before = warnings.size();
    StatusRecord written =
        WriteBoundRow(result->rows[static_cast<std::size_t>(result->cursor)],
                      columns, bind_offset, i, warnings);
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
  if (i > 0) --statement->result_set.cursor;
  if (processed != nullptr) *processed = i;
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
