// SQLBindCol, SQLFetch and SQLFetchScroll: column bindings live in the
// application row descriptor; a fetch writes the next rowset of the
// statement's result set into them.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <vector>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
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

// Ends a call with `record`: the context goes to the log only, while the application sees the
// record through the statement's diagnostics and the return code made from it.
SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

// Descriptor fields travel as pointers, so an integer value is carried in the pointer's own bits
// and is not an address to read from.
SQLPOINTER AsPointer(SQLLEN value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(value));
}

// The multipart SQLGetData state ends whenever the cursor moves or tries to.
void ResetGetData(ResultSet& result) {
  result.get_data_offset = 0;
  result.get_data_buffer.clear();
  result.get_data_c_type = 0;
  result.get_data_complete = false;
}

// Makes the application's row count and status array say that no row came. The statement is const
// because only memory the application registered is written; either pointer may be null, and is
// then skipped.
void ClearRowsetCounts(const StatementHandle& statement) {
  const DescriptorHandle* ard =
      statement.GetDescriptorHandle(kApplicationRowDescriptor);
  const DescriptorHandle* ird =
      statement.GetDescriptorHandle(kImplementationRowDescriptor);
  if (ird->header.rows_processed_ptr != nullptr) {
    *ird->header.rows_processed_ptr = 0;
  }
  if (ird->header.array_status_ptr != nullptr) {
    // An array size of 0 counts as one row, the same reading FetchNext uses, so both cover the
    // same number of status elements.
    const SQLULEN size =
        ard->header.array_size == 0 ? SQLULEN{1} : ard->header.array_size;
    for (SQLULEN i = 0; i < size; ++i) {
      ird->header.array_status_ptr[i] = SQL_ROW_NOROW;
    }
  }
}

// Steps common to SQLFetch and SQLFetchScroll(SQL_FETCH_NEXT): advance,
// read the next page when the cache is exhausted, write the rowset.
SQLRETURN FetchNext(StatementHandle* statement, const char* worker,
                    const char* paging_context) {
  // Gives the read-ahead its chance to start before anything else in the fetch; when it is
  // switched off, pages are read on demand further down.
  StartPagePrefetch(statement);
  ResultSet& result = statement->result_set;
  // Between fetches the cursor rests on the last row delivered, or on -1 before the first. With 25
  // rows and rowsets of 10 it rests on 9, 19 and 24, and the step to 25 is what finds the page
  // used up.
  ++result.cursor;
  ResetGetData(result);
  if (result.cursor >= static_cast<std::int64_t>(result.rows.size())) {
    TW_LOG(INFO) << worker << ":: cursor: " << result.cursor
                 << " is >= result set size: " << result.rows.size();
    // An empty record means that a further page is now the statement's result set. Anything else
    // ends the fetch here, including the ordinary end of the data, which is not logged as an
    // error.
    StatusRecord paged = FetchNextResultSet(statement);
    if (!paged.IsEmpty()) {
      if (paged.sql_state != odbc_internal::kSqlNoDataState) {
        TW_LOG(ERROR) << paging_context << paged.message;
      }
      // No row of this fetch: the counts of the last one must not stay.
      ClearRowsetCounts(*statement);
      return ToSqlReturn(statement->diagnostics, paged);
    }
    // The new page arrives with its cursor before the first row, so it needs its own step; without
    // it the rowset would start at -1.
    ++statement->result_set.cursor;
  }
  const DescriptorHandle* ard =
      statement->GetDescriptorHandle(kApplicationRowDescriptor);
  const DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  const SQLULEN array_size = ard->header.array_size == 0
                                 ? SQLULEN{1}
                                 : ard->header.array_size;
  // The rowset may run over the end of this page, in which case WriteRowset goes on to the next
  // ones. Warnings are gathered apart from its result because a converted row with a warning does
  // not stop the rowset.
  std::vector<StatusRecord> warnings;
  StatusRecord written = WriteRowset(
      statement, static_cast<SQLLEN>(array_size), *ard, *ird, warnings);
  for (const StatusRecord& warning : warnings) {
    TW_LOG(INFO) << worker << ":: " << warning.message;
    statement->diagnostics.AddStatusRecord(warning);
  }
  SQLRETURN code = ToSqlReturn(statement->diagnostics, written);
  // ToSqlReturn saw only `written`, so warnings have to lower a plain success here. Errors and
  // other codes stay as they are.
  if (code == SQL_SUCCESS && !warnings.empty()) code = SQL_SUCCESS_WITH_INFO;
  return code;
}

}  // namespace

// Binds a column by writing five fields of its application row descriptor record, or unbinds it
// when `target` is null. Nothing is converted or checked against the result set here, so a column
// can be bound before a statement is executed; FetchNext reads the same descriptor later.
SQLRETURN SQLBindColInternal(SQLHSTMT statement_handle, SQLUSMALLINT column,
                             SQLSMALLINT target_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  TW_LOG(INFO) << "SQLBindColInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLBindCol::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  DescriptorHandle* ard =
      statement->GetDescriptorHandle(kApplicationRowDescriptor);
  auto bookmarks = statement->GetAttribute(SQL_ATTR_USE_BOOKMARKS);
  if (!bookmarks.ok()) {
    return Refuse(statement, "SQLBindCol::GetAttribute:: ",
                  bookmarks.record_or_success());
  }
  // Column 0 is the bookmark column, so it is refused only while bookmarks are off.
  if (column == 0 && *bookmarks == SQL_UB_OFF) {
    return Refuse(statement, "SQLBindCol:: ",
                  StatusRecord("07009", "ColumnNumber should not be 0"));
  }
  // Record numbers are 16-bit signed: a larger column cannot be described.
  if (column > 32767) {
    return Refuse(statement, "SQLBindCol:: ",
                  StatusRecord("07009", "Invalid descriptor index"));
  }
  const auto number = static_cast<SQLSMALLINT>(column);
  // Comes before the length check, so that unbinding a character column with a buffer length of 0
  // succeeds.
  if (target == nullptr) {
    (void)ard->UnbindDescriptorRecord(number);
    return SQL_SUCCESS;
  }
  // Only character and binary targets need a length; a fixed-size type such as SQL_C_SLONG may
  // pass 0.
  if (IsCharOrBinaryCType(target_type) && buffer_length <= 0) {
    return Refuse(statement, "SQLBindCol:: ",
                  StatusRecord("HY090", "BufferLength should not <= 0"));
  }
  const bool existed = ard->HasRecord(number);
  // Type and length go before the data pointer, since in ODBC a change to a record's type or
  // length unbinds it. The one indicator address serves both as the NULL indicator and as the
  // place for the length.
  const struct {
    SQLSMALLINT field;
    SQLPOINTER value;
  } fields[] = {
      {SQL_DESC_CONCISE_TYPE, AsPointer(target_type)},
      {SQL_DESC_OCTET_LENGTH, AsPointer(buffer_length)},
      {SQL_DESC_DATA_PTR, target},
      {SQL_DESC_INDICATOR_PTR, indicator},
      {SQL_DESC_OCTET_LENGTH_PTR, indicator},
  };
  for (const auto& field : fields) {
    StatusRecord set = SetDescField(*ard, number, field.field, field.value, 0);
    if (!set.IsEmpty()) {
      // A record that this call created must not stay behind half filled, or a later fetch would
      // find a column the application was told is not bound.
      if (!existed) (void)ard->UnbindDescriptorRecord(number);
      return Refuse(statement, "SQLBindCol::SetDescField:: ", set);
    }
  }
  return SQL_SUCCESS;
}

SQLRETURN SQLFetchInternal(SQLHSTMT statement_handle) {
  TW_LOG(INFO) << "SQLFetchInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLFetch::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  // A statement that ran without giving a result set gets 24000, apart from one with no execution
  // to fetch from, which gets HY010 below.
  if (statement->state == STMT_EXECUTED) {
    return Refuse(statement, "SQLFetch:: ",
                  StatusRecord("24000", "Invalid cursor state."));
  }
  if (statement->state != STMT_CURSOR_OPEN) {
    return Refuse(
        statement, "SQLFetch:: ",
        StatusRecord("HY010",
                     "No statement has been executed with a resultset"));
  }
  return FetchNext(statement, "SQLFetch", "SQLFetch:: ");
}

SQLRETURN SQLFetchScrollInternal(SQLHSTMT statement_handle,
                                 SQLSMALLINT orientation, SQLLEN /*offset*/) {
  TW_LOG(INFO) << "SQLFetchScrollInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLFetchScroll::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  if (statement->state == STMT_EXECUTED) {
    return Refuse(statement, "SQLFetchScroll:: ",
                  StatusRecord("24000", "Invalid cursor state."));
  }
  if (statement->state != STMT_CURSOR_OPEN) {
    return Refuse(
        statement, "SQLFetchScroll:: ",
        StatusRecord("HY010",
                     "No statement has been executed with result set"));
  }
  // The state checks come first, so an unsupported orientation on a statement without an open
  // cursor reports the state and not HY106.
  switch (orientation) {
    case SQL_FETCH_NEXT:
      return FetchNext(statement, "SQLFetchScroll",
                       "SQLFetchScroll::FetchNextResultSet:: ");
    case SQL_FETCH_FIRST:
    case SQL_FETCH_LAST:
    case SQL_FETCH_PRIOR:
    case SQL_FETCH_ABSOLUTE:
    case SQL_FETCH_RELATIVE:
    case SQL_FETCH_BOOKMARK:
      // These are real orientations that a forward-only cursor cannot serve. The attempt still
      // ends a piecewise SQLGetData, but the cursor stays on its row and SQL_FETCH_NEXT can go on
      // from there.
      ResetGetData(statement->result_set);
      return Refuse(statement, "SQLFetchScroll::fetch_orientation:: ",
                    StatusRecord("HY106",
                                 "Fetch type not supported, as fetch "
                                 "orientation is not compatible with current "
                                 "settings."));
    default:
      return Refuse(statement, "SQLFetchScroll::fetch_orientation:: ",
                    StatusRecord("HY106", "Fetch type out of range"));
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
