// SQLGetStmtAttr and SQLSetStmtAttr.
//
// Attributes that are descriptor header fields live only in the
// statement's current descriptors; the others live in the statement's
// attribute map. Every value is pointer-sized: it is stored whole and read
// back whole, written as 8 bytes with a reported length of 8.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// The header field behind a descriptor-backed attribute.
enum class HeaderField {
  kNone,
  kBindType,
  kBindOffset,
  kArrayStatus,
  kRowsProcessed,
  kArraySize,
};

// A default slot has `field` kNone, which marks an attribute no descriptor header holds. `role` is
// then just 0, so callers must test `field` before they use it.
struct DescriptorSlot {
  int role = 0;
  HeaderField field = HeaderField::kNone;
};

// The read and write workers both route through this one mapping, so a value set through an
// attribute is read back from the same place. Role and field must both be right:
// SQL_ATTR_ROW_OPERATION_PTR and SQL_ATTR_ROW_STATUS_PTR share kArrayStatus and differ only in the
// descriptor, application against implementation.
DescriptorSlot DescriptorSlotOf(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_ROW_BIND_TYPE:
      return {kApplicationRowDescriptor, HeaderField::kBindType};
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      return {kApplicationParamDescriptor, HeaderField::kBindOffset};
    case SQL_ATTR_PARAM_BIND_TYPE:
      return {kApplicationParamDescriptor, HeaderField::kBindType};
    case SQL_ATTR_PARAM_OPERATION_PTR:
      return {kApplicationParamDescriptor, HeaderField::kArrayStatus};
    case SQL_ATTR_PARAM_STATUS_PTR:
      return {kImplementationParamDescriptor, HeaderField::kArrayStatus};
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      return {kImplementationParamDescriptor, HeaderField::kRowsProcessed};
    case SQL_ATTR_PARAMSET_SIZE:
      return {kApplicationParamDescriptor, HeaderField::kArraySize};
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      return {kApplicationRowDescriptor, HeaderField::kBindOffset};
    case SQL_ATTR_ROW_OPERATION_PTR:
      return {kApplicationRowDescriptor, HeaderField::kArrayStatus};
    case SQL_ATTR_ROW_STATUS_PTR:
      return {kImplementationRowDescriptor, HeaderField::kArrayStatus};
    case SQL_ATTR_ROWS_FETCHED_PTR:
      return {kImplementationRowDescriptor, HeaderField::kRowsProcessed};
    case SQL_ATTR_ROW_ARRAY_SIZE:
      return {kApplicationRowDescriptor, HeaderField::kArraySize};
    default:
      return {};
  }
}

// Pointer fields come back as their address in integer form, so the caller can copy any field out
// the same way. kNone yields 0, but the caller filters it out beforehand.
SQLULEN ReadHeaderField(const HeaderRecord& header, HeaderField field) {
  switch (field) {
    case HeaderField::kBindType:
      return header.bind_type;
    case HeaderField::kBindOffset:
      return reinterpret_cast<std::uintptr_t>(header.bind_offset_ptr);
    case HeaderField::kArrayStatus:
      return reinterpret_cast<std::uintptr_t>(header.array_status_ptr);
    case HeaderField::kRowsProcessed:
      return reinterpret_cast<std::uintptr_t>(header.rows_processed_ptr);
    case HeaderField::kArraySize:
      return header.array_size;
    case HeaderField::kNone:
      break;
  }
  return 0;
}

// `value` is either a real address or a number carried in the pointer itself, and it is never
// dereferenced here. An array size of 7 arrives as a pointer whose bits are 7. Nothing is
// range-checked: the field takes whatever the application passed.
void WriteHeaderField(HeaderRecord& header, HeaderField field,
                      SQLPOINTER value) {
  // Meaningful for the bind type and the array size only; the pointer fields store `value` itself.
  const SQLULEN number = reinterpret_cast<std::uintptr_t>(value);
  switch (field) {
    case HeaderField::kBindType:
      header.bind_type = number;
      break;
    case HeaderField::kBindOffset:
      header.bind_offset_ptr = static_cast<SQLLEN*>(value);
      break;
    case HeaderField::kArrayStatus:
      header.array_status_ptr = static_cast<SQLUSMALLINT*>(value);
      break;
    case HeaderField::kRowsProcessed:
      header.rows_processed_ptr = static_cast<SQLULEN*>(value);
      break;
    case HeaderField::kArraySize:
      header.array_size = number;
      break;
    case HeaderField::kNone:
      break;
  }
}

// The 1-based position of the current row in the whole result.
odbc_internal::StatusRecordOr<SQLULEN> RowNumber(
    const StatementHandle& statement) {
  const ResultSet& result = statement.result_set;
  const char* failure = nullptr;
  // The state is tested first, because the cursor index says something about a current row only
  // while a cursor is open.
  if (statement.state != STMT_CURSOR_OPEN) {
    failure = "Invalid cursor state - cursor is not open";
  } else if (result.cursor < 0) {
    failure = "Invalid cursor state - cursor is positioned before the start";
  } else if (result.cursor >= static_cast<std::int64_t>(result.rows.size())) {
    // `cursor` indexes the rows of the page in memory, so with 10 rows 0 to 9 are valid and 10 is
    // past the end. With no rows, even 0 is past the end. The size is cast to signed to match the
    // signed cursor.
    failure = "Invalid cursor state - cursor is positioned after the end";
  }
  if (failure != nullptr) return StatusRecord("24000", failure);
  // Rows of earlier pages are counted in, and 1 turns the index into a position: 10 rows before
  // the page and cursor 3 give 10 + 3 + 1 = 14.
  return static_cast<SQLULEN>(result.rows_before_page + result.cursor + 1);
}

}  // namespace

// Finds the value in one of four places: computed from the cursor, a descriptor header, a
// descriptor's own handle, or the attribute map. The buffer length is ignored, so `value` must
// have room for a whole SQLULEN whatever the attribute. Unlike the setter, this does not look for
// pending work.
SQLRETURN SQLGetStmtAttrInternal(SQLHSTMT statement_handle,
                                 SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER /*buffer_length*/,
                                 SQLINTEGER* string_length) {
  TW_LOG(INFO) << "SQLGetStmtAttrInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  // Without a valid statement there are no statement diagnostics to post to, hence the separate
  // failure path.
  if (!validated.ok()) {
    return ValidationFailure("SQLGetStmtAttr::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  SQLULEN result = 0;
  const DescriptorSlot slot = DescriptorSlotOf(attribute);
  // The row number is worked out on demand; it is neither a header field nor taken from the map.
  if (attribute == SQL_ATTR_ROW_NUMBER) {
    auto number = RowNumber(*statement);
    if (!number.ok()) {
      TW_LOG(ERROR) << "SQLGetStmtAttr:: " << number.record()->message;
      // Failures return before the copy at the end, so the caller's buffer and length stay
      // untouched.
      return odbc_internal::ToSqlReturn(statement->diagnostics, *number.record());
    }
    result = *number;
  } else if (slot.field != HeaderField::kNone) {
    // The descriptor is looked up on each call, not remembered. Once the application attaches its
    // own row descriptor, reads follow it.
    result = ReadHeaderField(statement->GetDescriptorHandle(slot.role)->header,
                             slot.field);
  } else if (attribute == SQL_ATTR_APP_ROW_DESC ||
             attribute == SQL_ATTR_APP_PARAM_DESC ||
             attribute == SQL_ATTR_IMP_ROW_DESC ||
             attribute == SQL_ATTR_IMP_PARAM_DESC) {
    // The last arm needs no test, since the enclosing condition leaves only
    // SQL_ATTR_IMP_PARAM_DESC.
    const int role = attribute == SQL_ATTR_APP_ROW_DESC
                         ? kApplicationRowDescriptor
                     : attribute == SQL_ATTR_APP_PARAM_DESC
                         ? kApplicationParamDescriptor
                     : attribute == SQL_ATTR_IMP_ROW_DESC
                         ? kImplementationRowDescriptor
                         : kImplementationParamDescriptor;
    result = reinterpret_cast<std::uintptr_t>(
        static_cast<SQLHANDLE>(statement->GetDescriptorHandle(role)));
  } else {
    // All other attributes end up here, including ones the map refuses, such as
    // SQL_ATTR_SIMULATE_CURSOR with HY092.
    auto stored = statement->GetAttribute(attribute);
    if (!stored.ok()) {
      TW_LOG(ERROR) << "SQLGetStmtAttr::GetAttribute:: "
                    << stored.record()->message;
      return odbc_internal::ToSqlReturn(statement->diagnostics, *stored.record());
    }
    result = *stored;
  }
  // Both outputs are optional. memcpy writes the bytes without requiring the caller's buffer to be
  // aligned for a SQLULEN.
  if (value != nullptr) std::memcpy(value, &result, sizeof(result));
  if (string_length != nullptr) *string_length = sizeof(result);
  return SQL_SUCCESS;
}

// The checks run from general to specific: handle, pending work, statement state, then the target
// that takes the value. Each refusal returns before anything is written, so the old value
// survives.
SQLRETURN SQLSetStmtAttrInternal(SQLHSTMT statement_handle,
                                 SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER /*string_length*/) {
  TW_LOG(INFO) << "SQLSetStmtAttrInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLSetStmtAtt::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // Comes before the pending-work test so that the test judges the statement as this call leaves
  // it.
  statement->FinishAbandonedTask();
  // Only switching asynchronous execution may happen beside pending work.
  if (statement->HasPendingTask() && attribute != SQL_ATTR_ASYNC_ENABLE) {
    StatusRecord record(
        "HY010", "Function sequence error - statement is still executing");
    TW_LOG(ERROR) << "SQLSetStmtAtt:: " << record.message;
    return odbc_internal::ToSqlReturn(statement->diagnostics, record);
  }
  // These four settings shape the cursor, so they are refused once the statement is prepared or
  // its cursor is open, before the value is even looked at. SQL_ATTR_CURSOR_TYPE 0 is accepted on
  // an allocated statement and gets HY011 on a prepared one. Other attributes skip this block.
  if (attribute == SQL_ATTR_CURSOR_TYPE || attribute == SQL_ATTR_CONCURRENCY ||
      attribute == SQL_ATTR_SIMULATE_CURSOR ||
      attribute == SQL_ATTR_USE_BOOKMARKS) {
    if (statement->state == STMT_PREPARED) {
      StatusRecord record(
          "HY011", "Attribute cannot be set now - statement was prepared");
      TW_LOG(ERROR) << "SQLSetStmtAtt::StmtState:: " << record.message;
      return odbc_internal::ToSqlReturn(statement->diagnostics, record);
    }
    if (statement->state == STMT_CURSOR_OPEN) {
      StatusRecord record("24000", "Invalid cursor state - cursor is open");
      TW_LOG(ERROR) << "SQLSetStmtAtt::Cursor:: " << record.message;
      return odbc_internal::ToSqlReturn(statement->diagnostics, record);
    }
  }
  const DescriptorSlot slot = DescriptorSlotOf(attribute);
  // Header fields go straight into the descriptor and always succeed; the attribute map never sees
  // them.
  if (slot.field != HeaderField::kNone) {
    WriteHeaderField(statement->GetDescriptorHandle(slot.role)->header,
                     slot.field, value);
    return SQL_SUCCESS;
  }
  if (attribute == SQL_ATTR_APP_ROW_DESC ||
      attribute == SQL_ATTR_APP_PARAM_DESC ||
      attribute == SQL_ATTR_IMP_ROW_DESC ||
      attribute == SQL_ATTR_IMP_PARAM_DESC) {
    // The implementation descriptors are routed here too, although they cannot be replaced: the
    // call answers them with HY017. A null application descriptor brings the statement's own one
    // back.
    return SetDescriptorHandle(statement, attribute, value);
  }
  // The pointer's bits are passed on at full width, so a value above 32 bits reaches the map's
  // checks whole. SQL_ATTR_ROW_NUMBER, which can only be read, also lands here and is refused with
  // HY092.
  StatusRecord record = statement->SetAttribute(
      attribute, static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(value)));
  // Success takes this path as well: an empty record becomes SQL_SUCCESS.
  return odbc_internal::ToSqlReturn(statement->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
