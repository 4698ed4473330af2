// SQLSetCursorName and SQLGetCursorName. The driver keeps the name only to
// hand it back: it never appears in SQL.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Checks run in a fixed order: length, reserved prefix, then statement state. The first that fails
// decides the SQLSTATE, and the stored name changes only after all have passed.
SQLRETURN SQLSetCursorNameInternal(SQLHSTMT statement_handle, SQLCHAR* name,
                                   SQLSMALLINT name_length) {
  TW_LOG(INFO) << "SQLSetCursorNameInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLSetCursorName::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // Logs the refusal and turns it into the return code through the statement's own diagnostics,
  // where the application looks for the SQLSTATE.
  const auto refuse = [statement](const char* state, const char* message) {
    odbc_internal::StatusRecord record(state, message);
    TW_LOG(ERROR) << "SQLSetCursorName:: " << record.message;
    return odbc_internal::ToSqlReturn(statement->diagnostics, record);
  };
  // The length decides how much is read, so it is checked before the name.
  if (name_length < 0 && name_length != SQL_NTS) {
    return refuse("HY090", "Invalid string length");
  }
  std::string text;
  // A null name leaves the text empty, so it is stored as an empty name.
  if (name != nullptr) {
    const char* chars = reinterpret_cast<const char*>(name);
    // SQL_NTS reads up to the first NUL. An explicit length copies exactly that many bytes and
    // needs no terminator; it cannot be negative here because of the check above.
    text = name_length == SQL_NTS
               ? std::string(chars)
               : std::string(chars, static_cast<std::size_t>(name_length));
  }
  // The comparison is case-sensitive: "SQL_CUR9" is refused while "sql_cur_lower" passes.
  if (absl::StartsWith(text, "SQLCUR") || absl::StartsWith(text, "SQL_CUR")) {
    return refuse("34000", "Invalid cursor name");
  }
  // A name can be set only before execution or after the cursor is closed.
  if (statement->state != STMT_ALLOCATED &&
      statement->state != STMT_PREPARED) {
    return refuse("24000", "Invalid cursor state");
  }
  statement->cursor_name = std::move(text);
  return SQL_SUCCESS;
}

// Works in any statement state, since it only reads the stored name.
SQLRETURN SQLGetCursorNameInternal(SQLHSTMT statement_handle, SQLCHAR* name,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* name_length) {
  TW_LOG(INFO) << "SQLGetCursorNameInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetCursorName::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  const std::string& text = statement->cursor_name;
  // Copies the name with its terminator and reports the full length even when it is cut. For
  // "orders_cursor" and a 5-byte buffer the application gets "orde" plus NUL, length 13, and
  // SQL_SUCCESS_WITH_INFO with 01004.
  odbc_internal::StatusRecord record = StringValueToOutputBufferResponse(
      text.data(), static_cast<std::uint32_t>(text.size()), name,
      buffer_length, name_length);
  TW_LOG(INFO) << "SQLGetCursorName::StringValueToOutputBufferResponse:: "
               << record.message;
  return odbc_internal::ToSqlReturn(statement->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
