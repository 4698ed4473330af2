// SQLGetData: one cell of the current row into the application's buffer.
//
// Character and binary values of the variable-length types are converted
// whole into the result set's buffer first (a text that fits the
// application's char or wide buffer whole goes there directly, without that
// copy). When the converted value (and its terminator) fits the
// application's buffer it is delivered at once;
// otherwise it goes out in pieces, one per call, each ending with
// "01004" and the length of what was left before it (bytes; UTF-16 units
// times 2 for wide text), until the last, whose length is its own.
// Once a value has been delivered whole, another call on the same column
// gives SQL_NO_DATA.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/rowset_writer.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;

SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

bool IsError(const StatusRecord& record) {
  return odbc_internal::GetSqlReturnCode(record) == SQL_ERROR;
}

// Values that are texts of any length as `c_type`: the character and
// binary forms of the text types (an INTERVAL's bytes too) can be read in
// pieces.
bool ReadInPieces(DSType type, SQLSMALLINT c_type) {
  if (!IsCharOrBinaryCType(c_type)) return false;
  if (type == DSType::kInterval) return c_type == SQL_C_BINARY;
  switch (type) {
    case DSType::kString:
    case DSType::kBytes:
    case DSType::kJson:
    case DSType::kStruct:
    case DSType::kArray:
    case DSType::kGeography:
    case DSType::kRange:
      return true;
    default:
      return false;
  }
}

SQLLEN TerminatorSize(SQLSMALLINT c_type) {
  switch (c_type) {
    case SQL_C_BINARY:
      return 0;
    case SQL_C_WCHAR:
      return 2;
    default:
      return 1;
  }
}

SQLSMALLINT ResolveTargetType(const StatementHandle& statement,
                              SQLUSMALLINT column, SQLSMALLINT target_type) {
  const auto number = static_cast<SQLSMALLINT>(column);
  if (target_type == SQL_ARD_TYPE) {
    const DescriptorHandle* ard =
        statement.GetDescriptorHandle(kApplicationRowDescriptor);
    if (ard->HasRecord(number)) {
      target_type = ard->RecordOrDefault(number).concise_type;
    }
  }
  return ResolveDefaultCType(
      target_type, *statement.GetDescriptorHandle(kImplementationRowDescriptor),
      number);
}

// SQL_ARD_TYPE reads the column as its ARD record describes it: the
// record's precision and scale for SQL_C_NUMERIC. SQL_C_NUMERIC itself
// takes them too when the application set them in that record. Otherwise
// each value keeps its own.
std::optional<NumericShape> ArdNumericShape(const StatementHandle& statement,
                                            SQLUSMALLINT column,
                                            SQLSMALLINT target_type) {
  const auto number = static_cast<SQLSMALLINT>(column);
  if (target_type != SQL_ARD_TYPE && target_type != SQL_C_NUMERIC) {
    return std::nullopt;
  }
  const DescriptorHandle* ard =
      statement.GetDescriptorHandle(kApplicationRowDescriptor);
  if (!ard->HasRecord(number)) return std::nullopt;
  const DescriptorRecord& record = ard->RecordOrDefault(number);
  if (target_type == SQL_C_NUMERIC && !record.numeric_shape_set) {
    return std::nullopt;
  }
  return NumericShape{record.precision, record.scale};
}

const ColumnSchema* FindColumn(const ResultSet& result, SQLUSMALLINT column) {
  const auto position = static_cast<std::int32_t>(column) - 1;
  const auto index = static_cast<std::size_t>(position);
  if (index < result.schema.size() &&
      result.schema[index].col_index == position) {
    return &result.schema[index];
  }
  for (const ColumnSchema& entry : result.schema) {
    if (entry.col_index == position) return &entry;
  }
  return nullptr;
}

// Converts the whole value into the result set's buffer; its converted
// byte length (without terminator) through `length`.
StatusRecord ConvertWhole(const DSCell& cell, DSType type, SQLSMALLINT c_type,
                          ResultSet& result, SQLLEN& length) {
  const SQLLEN terminator = TerminatorSize(c_type);
  std::vector<std::uint8_t>& buffer = result.get_data_buffer;
  const SQLLEN wide = c_type == SQL_C_WCHAR ? 2 : 1;
  buffer.assign(static_cast<std::size_t>((cell.size() + 1) * wide), 0);
  for (int attempt = 0;; ++attempt) {
    length = 0;
    StatusRecord converted =
        GetColumnData(cell, type, c_type, buffer.data(),
                      static_cast<SQLLEN>(buffer.size()), &length);
    if (IsError(converted)) return converted;
    const auto capacity = static_cast<SQLLEN>(buffer.size()) - terminator;
    if (length >= 0 && length <= capacity) return converted;
    if (attempt > 0 || length < 0) {
      // A converter that cannot say how long its text is: keep what fits.
      length = std::max<SQLLEN>(0, capacity);
      return converted;
    }
    buffer.assign(static_cast<std::size_t>(length + terminator), 0);
  }
}

// The first read of a text as char or wide text: converted straight into
// the application's buffer when it fits there whole with its terminator,
// which is what handing out the value whole from the result set's buffer
// would write. False, with the buffer to be written again, otherwise.
bool ConvertedInPlace(const DSCell& cell, DSType type, SQLSMALLINT c_type,
                      void* target, SQLLEN buffer_length, SQLLEN* indicator) {
  if (type != DSType::kString ||
      (c_type != SQL_C_CHAR && c_type != SQL_C_WCHAR)) {
    return false;
  }
  SQLLEN length = 0;
  const StatusRecord converted =
      GetColumnData(cell, type, c_type, target, buffer_length, &length);
  if (!converted.IsEmpty() || length < 0 ||
      length + TerminatorSize(c_type) > buffer_length) {
    return false;
  }
  if (indicator != nullptr) *indicator = length;
  return true;
}

// Hands out the next piece of the value converted into the buffer.
SQLRETURN DeliverPiece(StatementHandle* statement, SQLSMALLINT c_type,
                       void* target, SQLLEN buffer_length, SQLLEN* indicator,
                       const StatusRecord& conversion) {
  ResultSet& result = statement->result_set;
  if (c_type != result.get_data_c_type) {
    return Refuse(statement, "SQLGetData:: ",
                  StatusRecord(odbc_internal::SqlStateHY000(),
                               "Changing types between multipart "
                               "SQLGetData() calls is not supported"));
  }
  const SQLLEN terminator = TerminatorSize(c_type);
  const auto total = static_cast<SQLLEN>(result.get_data_buffer.size());
  const SQLLEN rest = total - result.get_data_offset;
  auto* out = static_cast<std::uint8_t*>(target);
  const std::uint8_t* from =
      result.get_data_buffer.data() + result.get_data_offset;
  if (rest + terminator <= buffer_length) {
    if (rest > 0) std::memcpy(out, from, static_cast<std::size_t>(rest));
    std::memset(out + rest, 0, static_cast<std::size_t>(terminator));
    if (indicator != nullptr) *indicator = rest;
    result.get_data_complete = true;
    result.get_data_buffer.clear();
    result.get_data_c_type = 0;
    result.get_data_offset = 0;
    return ToSqlReturn(statement->diagnostics, conversion);
  }
  SQLLEN piece = 0;
  if (c_type == SQL_C_BINARY) {
    piece = buffer_length;
  } else if (c_type == SQL_C_WCHAR) {
    piece = buffer_length >= 2 ? (buffer_length / 2 - 1) * 2 : -1;
  } else {
    piece = buffer_length >= 1 ? buffer_length - 1 : -1;
  }
  if (piece >= 0) {
    if (piece > 0) std::memcpy(out, from, static_cast<std::size_t>(piece));
    std::memset(out + piece, 0, static_cast<std::size_t>(terminator));
    result.get_data_offset += piece;
  }
  const StatusRecord truncated = odbc_internal::MakeTruncationRecord();
  TW_LOG(INFO) << "SQLGetData:: " << truncated.message;
  // The whole value is held here: report what was left before this piece.
  if (indicator != nullptr) *indicator = rest;
  return ToSqlReturn(statement->diagnostics, truncated);
}

}  // namespace

SQLRETURN SQLGetDataInternal(SQLHSTMT statement_handle, SQLUSMALLINT column,
                             SQLSMALLINT target_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetData::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  if (statement->state == STMT_ALLOCATED) {
    return Refuse(statement, "SQLGetData::StmtState:: ",
                  StatusRecord("HY007", "Associated statement is not prepared"));
  }
  if (column == 0) {
    auto bookmarks = statement->GetAttribute(SQL_ATTR_USE_BOOKMARKS);
    if (!bookmarks.ok()) {
      return Refuse(statement, "SQLGetData::GetAttribute:: ",
                    bookmarks.record_or_success());
    }
    if (*bookmarks == SQL_UB_OFF) {
      return Refuse(statement, "SQLGetData:: ",
                    StatusRecord("07009", "Invalid descriptor index"));
    }
  }
  if (target == nullptr) {
    return Refuse(statement, "SQLGetData:: ",
                  odbc_internal::MakeNullPointerRecord());
  }
  if (buffer_length < 0) {
    return Refuse(statement, "SQLGetData:: ",
                  odbc_internal::MakeInvalidLengthRecord());
  }
  if (!IsValidCType(target_type)) {
    return Refuse(statement, "SQLGetData::CheckTargetType:: ",
                  StatusRecord("HY003", "Program type out of range"));
  }
  ResultSet& result = statement->result_set;
  const ColumnSchema* schema = FindColumn(result, column);
  if (column > result.schema.size() || schema == nullptr) {
    return Refuse(statement, "SQLGetData:: ",
                  StatusRecord("07009", "Invalid Column In Result Set"));
  }
  if (result.cursor < 0) {
    return Refuse(statement, "SQLGetData:: ",
                  StatusRecord("24000",
                               "Invalid cursor state - cursor is positioned "
                               "before the start"));
  }
  if (result.cursor >= static_cast<std::int64_t>(result.rows.size())) {
    TW_LOG(INFO) << "SQLGetData:: Cursor is greater then row size";
    return SQL_NO_DATA;
  }
  const SQLSMALLINT c_type = ResolveTargetType(*statement, column, target_type);
  const DSType type = ConversionType(*schema);
  const DSRowTable::Row row = result.rows[static_cast<std::size_t>(result.cursor)];
  if (static_cast<std::size_t>(schema->col_index) >= row.size()) {
    return Refuse(statement, "SQLGetData:: ",
                  StatusRecord(odbc_internal::SqlStateHY000(),
                               "Row has fewer cells than the result has "
                               "columns"));
  }
  const DSCell cell = row[static_cast<std::size_t>(schema->col_index)];
  if (static_cast<std::int32_t>(column) != result.get_data_column) {
    result.get_data_offset = 0;
    result.get_data_buffer.clear();
    result.get_data_c_type = 0;
    result.get_data_complete = false;
    result.get_data_column = column;
  }
  if (result.get_data_complete) return SQL_NO_DATA;
  if (result.get_data_c_type != 0) {
    return DeliverPiece(statement, c_type, target, buffer_length, indicator,
                        StatusRecord());
  }
  const bool in_pieces = !cell.is_null && ReadInPieces(type, c_type);
  if (!in_pieces) {
    StatusRecord converted =
        GetColumnData(cell, type, c_type, target, buffer_length, indicator,
                      ArdNumericShape(*statement, column, target_type));
    if (!IsError(converted)) result.get_data_complete = true;
    return ToSqlReturn(statement->diagnostics, converted);
  }
  if (ConvertedInPlace(cell, type, c_type, target, buffer_length, indicator)) {
    result.get_data_complete = true;
    return ToSqlReturn(statement->diagnostics, StatusRecord());
  }
  SQLLEN length = 0;
  StatusRecord converted = ConvertWhole(cell, type, c_type, result, length);
  if (IsError(converted)) {
    result.get_data_buffer.clear();
    return ToSqlReturn(statement->diagnostics, converted);
  }
  result.get_data_buffer.resize(static_cast<std::size_t>(length));
  result.get_data_c_type = c_type;
  result.get_data_offset = 0;
  // The converter's own truncation warning concerned the internal buffer,
  // which holds the whole value; pieces report their own.
  if (converted.sql_state == "01004") converted = StatusRecord();
  return DeliverPiece(statement, c_type, target, buffer_length, indicator,
                      converted);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
