/*
 * Answers an application's questions about the diagnostics stored on a handle, either one field at
 * a time or one whole status record. Both workers begin with GetDiagnostics, which checks the
 * handle and hands back a copy, so everything after it reads local data. Values then leave through
 * WriteInteger or through StringValueToOutputBufferResponse, whose outcome becomes the ODBC return
 * code. Record numbers count from 1, and a number past the last record gives SQL_NO_DATA rather
 * than an error.
 */
#include "cloud/odbc/tw_driver/odbc_diagnostics.h"

#include <sqlext.h>

#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::Diagnostics;
using odbc_internal::GetSqlReturnCode;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// T decides how many bytes reach the caller, so each call casts to the exact ODBC type of its
// field. No buffer length is taken: `value` must have room for sizeof(T) bytes. With SQLINTEGER, 4
// bytes are written and `*length` becomes 4.
template <typename T>
SQLRETURN WriteInteger(T number, SQLPOINTER value, SQLSMALLINT* length) {
  // Copying bytes puts no alignment demand on the caller's pointer. A null `value` is skipped, and
  // the length is still reported.
  if (value != nullptr) std::memcpy(value, &number, sizeof(number));
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(sizeof(number));
  return SQL_SUCCESS;
}

// The text's size is passed along explicitly, and the record that comes back, which tells of
// success, truncation or a bad buffer, is turned into the return code. It is never stored on the
// handle.
SQLRETURN WriteText(const std::string& text, SQLPOINTER value,
                    SQLSMALLINT buffer_length, SQLSMALLINT* length) {
  StatusRecord record = StringValueToOutputBufferResponse(
      text.data(), static_cast<std::uint32_t>(text.size()), value,
      buffer_length, length);
  return GetSqlReturnCode(record);
}

}  // namespace

// The order of the checks matters: null is ruled out first, and the handle is read as a header
// only after its tag is found to match `handle_type`. Null and a mismatched tag answer
// SQL_INVALID_HANDLE, while an unknown type is an ordinary error.
StatusRecordOr<Diagnostics> GetDiagnostics(SQLSMALLINT handle_type,
                                           SQLHANDLE handle) {
  if (handle == nullptr) {
    return StatusRecordOr<Diagnostics>(NullHandleRecord(), SQL_INVALID_HANDLE);
  }
  // kFreedHandleTag is the answer for a type that has no tag of its own, such as 7. Testing it
  // here keeps such a type from being compared with the handle's tag below.
  if (TagForOdbcHandleType(handle_type) == kFreedHandleTag) {
    return StatusRecordOr<Diagnostics>(
        StatusRecord("HY000", "handleType is not recognized"));
  }
  if (!HasTagOf(handle, handle_type)) {
    return StatusRecordOr<Diagnostics>(InvalidHandleTypeRecord(),
                                       SQL_INVALID_HANDLE);
  }
  return AsHandleHeader(handle)->diagnostics;
}

// Works in two passes over `identifier`. The first switch answers the header fields; anything it
// doesn't know falls through to the record number checks and then to the second switch. An unknown
// identifier is therefore refused as such only when the record exists: with two records and record
// number 9 it gives SQL_NO_DATA.
SQLRETURN SQLGetDiagFieldInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                                  SQLSMALLINT record_number,
                                  SQLSMALLINT identifier, SQLPOINTER value,
                                  SQLSMALLINT buffer_length,
                                  SQLSMALLINT* string_length) {
  TW_LOG(INFO) << "SQLGetDiagFieldInternal:: Start";
  auto diagnostics = GetDiagnostics(handle_type, handle);
  if (!diagnostics.ok()) {
    TW_LOG(ERROR) << "SQLGetDiagField::GetDiagnostics:: "
                  << diagnostics.record()->message;
    return diagnostics.GetReturnCode();
  }
  // `d`, and `record` further down, refer into the local copy, so they must not outlive this call.
  const Diagnostics& d = *diagnostics;
  switch (identifier) {
    case SQL_DIAG_NUMBER:
      return WriteInteger(static_cast<SQLINTEGER>(d.records.size()), value,
                          string_length);
    case SQL_DIAG_ROW_COUNT:
      return WriteInteger(static_cast<SQLLEN>(d.row_count), value,
                          string_length);
    case SQL_DIAG_CURSOR_ROW_COUNT:
      return WriteInteger(static_cast<SQLLEN>(d.cursor_row_count), value,
                          string_length);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      return WriteInteger(static_cast<SQLINTEGER>(d.dynamic_function_code),
                          value, string_length);
    case SQL_DIAG_DYNAMIC_FUNCTION:
      return WriteText(d.dynamic_function, value, buffer_length,
                       string_length);
    default:
      break;
  }
  // This must come before the unsigned comparison below. Zero would pass that comparison and then
  // index element -1, and a negative number would turn into a huge one and be answered with
  // SQL_NO_DATA.
  if (record_number < 1) {
    TW_LOG(ERROR) << "SQLGetDiagField:: recNumber is less than 1";
    return SQL_ERROR;
  }
  if (static_cast<std::size_t>(record_number) > d.records.size()) {
    TW_LOG(WARNING)
        << "SQLGetDiagField:: There is no Status Record for such recNumber";
    return SQL_NO_DATA;
  }
  // Record 1 is element 0; the two checks above keep the index within the vector.
  const StatusRecord& record = d.records[record_number - 1];
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
      return WriteText(record.sql_state, value, buffer_length, string_length);
    case SQL_DIAG_NATIVE:
      return WriteInteger(static_cast<SQLINTEGER>(record.native_error), value,
                          string_length);
    case SQL_DIAG_MESSAGE_TEXT:
      // The prefix is added on reading and is not part of the stored message, so "abc" is returned
      // as "[Korvel][ODBC Tarnwell Driver] abc".
      return WriteText(odbc_internal::kDiagMessagePrefix + record.message,
                       value, buffer_length, string_length);
    case SQL_DIAG_CLASS_ORIGIN:
      return WriteText(odbc_internal::GetClassOrigin(record), value,
                       buffer_length, string_length);
    case SQL_DIAG_SUBCLASS_ORIGIN:
      return WriteText(odbc_internal::GetSubclassOrigin(record), value,
                       buffer_length, string_length);
    case SQL_DIAG_CONNECTION_NAME:
      return WriteText(record.connection_name, value, buffer_length,
                       string_length);
    case SQL_DIAG_SERVER_NAME:
      return WriteText(record.server_name, value, buffer_length,
                       string_length);
    case SQL_DIAG_ROW_NUMBER:
      return WriteInteger(static_cast<SQLLEN>(record.row_number), value,
                          string_length);
    case SQL_DIAG_COLUMN_NUMBER:
      return WriteInteger(static_cast<SQLINTEGER>(record.column_number), value,
                          string_length);
    // SQL_DIAG_RETURNCODE also ends here, as neither switch has a case for it.
    default:
      TW_LOG(ERROR) << "SQLGetDiagField:: diagIdentifier is invalid";
      return SQL_ERROR;
  }
}

// Each output pointer is optional and is handled separately. The state and the native error are
// delivered even when the message is cut or its buffer length is refused, and the return code then
// tells how writing the message went.
SQLRETURN SQLGetDiagRecInternal(SQLSMALLINT handle_type, SQLHANDLE handle,
                                SQLSMALLINT record_number, SQLCHAR* sql_state,
                                SQLINTEGER* native_error, SQLCHAR* message,
                                SQLSMALLINT buffer_length,
                                SQLSMALLINT* message_length) {
  TW_LOG(INFO) << "SQLGetDiagRecInternal:: Start";
  auto diagnostics = GetDiagnostics(handle_type, handle);
  if (!diagnostics.ok()) {
    TW_LOG(ERROR) << "SQLGetDiagRec::GetDiagnostics "
                  << diagnostics.record()->message;
    return diagnostics.GetReturnCode();
  }
  const Diagnostics& d = *diagnostics;
  // As in the field worker, the lower bound is tested first so that zero and negative numbers
  // never reach the cast or the index.
  if (record_number < 1) {
    TW_LOG(ERROR) << "SQLGetDiagRec:: recNumber is less than 1";
    return SQL_ERROR;
  }
  if (static_cast<std::size_t>(record_number) > d.records.size()) {
    TW_LOG(WARNING)
        << "SQLGetDiagRec:: There is no Status Record for such recNumber";
    return SQL_NO_DATA;
  }
  const StatusRecord& record = d.records[record_number - 1];
  if (sql_state != nullptr) {
    // For "42S02", `count` is 5 and the zero byte goes to index 5, so the caller's buffer needs
    // six bytes. A shorter state is copied whole and terminated right after it.
    const std::size_t count = std::min<std::size_t>(record.sql_state.size(), 5);
    std::memcpy(sql_state, record.sql_state.data(), count);
    sql_state[count] = '\0';
    if (record.sql_state.size() > 5) return SQL_SUCCESS_WITH_INFO;
  }
  const std::string text = odbc_internal::kDiagMessagePrefix + record.message;
  // The length reported is that of the whole text, not of the part that fits. With a buffer of 10,
  // the 34-character "[Korvel][ODBC Tarnwell Driver] abc" is cut to nine characters and a zero
  // byte, while `*message_length` is 34.
  StatusRecord written = StringValueToOutputBufferResponse(
      text.data(), static_cast<std::uint32_t>(text.size()), message,
      buffer_length, message_length);
  // The native error is at hand also when the message did not fit.
  if (native_error != nullptr) *native_error = record.native_error;
  return GetSqlReturnCode(written);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
