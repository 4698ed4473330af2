// SQLGetTypeInfo and SQLNativeSql.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/constants/type_info.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/results/type_info_rows.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/service_statement_text.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;

// Appends the rows of `group` while `max_rows` (0: no limit) allows.
void AppendGroup(const TypeInfoGroup& group, SQLULEN max_rows,
                 ResultSet& result) {
  for (const auto& entry : group) {
    // The limit is compared with all rows in the result, not with those of this group, so it holds
    // across groups: with a limit of 3 and 2 rows from earlier groups, one more is added and later
    // groups add none.
    if (max_rows != 0 && result.rows.size() >= max_rows) return;
    result.rows.push_back(TypeInfoToDSRow(entry.second));
  }
}

}  // namespace

// Builds the rows and schema in a local result and moves it into the statement only after the
// attribute read and the descriptor fill have succeeded, so a failure leaves the statement's
// previous result set and state in place. A type without a group in the table is no error: it
// gives an open cursor over zero rows.
SQLRETURN SQLGetTypeInfoInternal(SQLHSTMT statement_handle,
                                 SQLSMALLINT data_type) {
  TW_LOG(INFO) << "SQLGetTypeInfoInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetTypeInfo::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) {
    TW_LOG(ERROR) << "SQLGetTypeInfo::GetAttribute:: "
                  << max_rows.record()->message;
    return ToSqlReturn(statement->diagnostics, *max_rows.record());
  }
  ResultSet result;
  if (data_type == SQL_ALL_TYPES) {
    for (const auto& group : TypeInfoTable()) {
      AppendGroup(group.second, *max_rows, result);
    }
  } else if (const TypeInfoGroup* group = FindTypeInfoGroup(data_type)) {
    AppendGroup(*group, *max_rows, result);
  }
  // Set whatever the number of rows, so that an empty result still has its columns.
  TypeInfoResultSchema(result.schema);
  // The columns are described too, so that SQLNumResultCols and
  // SQLDescribeCol answer for this result.
  DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  StatusRecord described = PopulateTypeInfoIrd(ird);
  if (!described.IsEmpty()) {
    TW_LOG(ERROR) << "SQLGetTypeInfo::PopulateTypeInfoIrd:: "
                  << described.message;
    return ToSqlReturn(statement->diagnostics, described);
  }
  statement->result_set = std::move(result);
  statement->state = STMT_CURSOR_OPEN;
  return SQL_SUCCESS;
}

// Returns the statement text as ServiceStatementText rewrites it for the connection's query
// project. Once the handle is validated, outcomes are reported through the connection's
// diagnostics. A refusal of the input or of the rewriting leaves both output arguments untouched.
SQLRETURN SQLNativeSqlInternal(SQLHDBC connection_handle, SQLCHAR* in_text,
                               SQLINTEGER in_length, SQLCHAR* out_text,
                               SQLINTEGER buffer_length,
                               SQLINTEGER* out_length) {
  TW_LOG(INFO) << "SQLNativeSqlInternal:: Start";
  auto validated = ValidateConnectionHandle(connection_handle, true);
  if (!validated.ok()) {
    return ValidationFailure("SQLNativeSql::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* connection = *validated;
  // The return code follows from the record's state, so one helper serves both kinds of outcome:
  // HY009 and HY090 come back as SQL_ERROR, 01004 as SQL_SUCCESS_WITH_INFO.
  const auto refuse = [connection](const char* state, const char* message) {
    TW_LOG(ERROR) << "SQLNativeSql:: " << message;
    return ToSqlReturn(connection->diagnostics, StatusRecord(state, message));
  };
  if (in_text == nullptr) {
    return refuse("HY009", "Invalid use of null pointer");
  }
  // SQL_NTS (-3) is the one negative length with a meaning; -5, for example, is refused. The check
  // must come before the cast to std::size_t below, which would turn a negative length into a huge
  // one.
  if (in_length < 0 && in_length != SQL_NTS) {
    return refuse("HY090", "Invalid string or buffer length");
  }
  const char* chars = reinterpret_cast<const char*>(in_text);
  const std::string written =
      in_length == SQL_NTS
          ? std::string(chars)
          : std::string(chars, static_cast<std::size_t>(in_length));
  // Catches a length of 0 as well as a terminated text with no characters.
  if (written.empty()) return refuse("HY090", "Empty SQL statement");
  // The text as execution would send it: escape clauses rewritten.
  auto rewritten = ServiceStatementText(written, connection->QueryProject());
  if (!rewritten.ok()) {
    const StatusRecord refused = rewritten.record_or_success();
    TW_LOG(ERROR) << "SQLNativeSql::ServiceStatementText:: " << refused.message;
    return ToSqlReturn(connection->diagnostics, refused);
  }
  const std::string text = *std::move(rewritten);
  const SQLINTEGER full_length = static_cast<SQLINTEGER>(text.size());
  // With no room even for a terminator nothing is written to out_text, but the length is stored
  // before the warning is returned. For a rewritten text of 38 characters the caller reads 38 and
  // can come back with a buffer of 39 bytes.
  if (buffer_length == 0) {
    if (out_length != nullptr) *out_length = full_length;
    return refuse("01004", "String data, right truncated");
  }
  // The whole text, zero bytes included: a text given with its length may
  // hold them, and what is written and the length reported must agree.
  StatusRecord record = StringValueToOutputBufferResponse(
      text.data(), static_cast<std::uint32_t>(text.size()), out_text,
      buffer_length, out_length);
  // A record here can be a mere warning: a 7-byte buffer takes 6 characters and the terminator,
  // and gives 01004 with the full length reported. It is logged, then turned into the return code
  // like a success.
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "SQLNativeSql::StringValueToOutputBufferResponse:: "
                  << record.message;
  }
  return ToSqlReturn(connection->diagnostics, record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
