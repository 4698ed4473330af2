// SQLDescribeCol, SQLColAttribute, SQLNumResultCols and SQLRowCount: the
// column answers come from the implementation row descriptor, the row count
// from the prepared statement's type and the rows the last
// data-manipulation statement affected.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_fields_io.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;

// Every refusal after handle validation goes through here, so the logged text and the diagnostic
// come from the same record. The return code depends on the record's SQLSTATE: 01004 and 01000
// come back as SQL_SUCCESS_WITH_INFO, HY010 as SQL_ERROR. A caller must therefore return or
// inspect the code rather than assume failure.
SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

// Decides whether SQLDescribeCol reports a column's size from precision or from length. A NUMERIC
// column gives 38 from its precision. SQL_DOUBLE is left to the default because its precision
// counts binary digits, 53, while its length holds the 15 decimal digits.
bool SizeIsPrecision(SQLSMALLINT type) {
  switch (type) {
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
      return true;
    default:
      return false;
  }
}

// Integer and exact numeric types answer with their scale, so NUMERIC gives 9.
SQLSMALLINT DecimalDigits(const DescriptorRecord& record) {
  switch (record.concise_type) {
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
      return record.scale;
    // For types with a seconds part the digits are fractional seconds, which an ODBC descriptor
    // keeps in precision rather than scale; a TIMESTAMP with precision 6 gives 6.
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_INTERVAL_SECOND:
    case SQL_INTERVAL_DAY_TO_SECOND:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
      return record.precision;
    default:
      return 0;
  }
}

// Statement types whose affected rows SQLRowCount reports.
bool CountsRows(const std::string& type) {
  // The match is exact and case-sensitive. An empty type matches nothing, which lets
  // SQLRowCountInternal pass the child type even when there is no child job.
  return type == "INSERT" || type == "UPDATE" || type == "DELETE" ||
         type == "MERGE";
}

}  // namespace

// The checks run from handle to state to column before any output is written, so a refused call
// leaves the caller's variables as they were.
SQLRETURN SQLDescribeColInternal(SQLHSTMT statement_handle,
                                 SQLUSMALLINT column, SQLCHAR* name,
                                 SQLSMALLINT buffer_length,
                                 SQLSMALLINT* name_length,
                                 SQLSMALLINT* data_type, SQLULEN* column_size,
                                 SQLSMALLINT* decimal_digits,
                                 SQLSMALLINT* nullable) {
  TW_LOG(INFO) << "SQLDescribeColInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  // Without a valid handle there is no statement to hold a diagnostic, so this path uses
  // ValidationFailure instead of Refuse. The handle may be dereferenced only after this test.
  if (!validated.ok()) {
    return ValidationFailure("SQLDescribeCol::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // Only the allocated state is refused here. A prepared statement can be described before it is
  // executed.
  if (statement->state == STMT_ALLOCATED) {
    return Refuse(statement, "SQLDescribeCol:: ",
                  StatusRecord("HY010",
                               "Function sequence error - statement is not "
                               "prepared"));
  }
  auto bookmarks = statement->GetAttribute(SQL_ATTR_USE_BOOKMARKS);
  if (!bookmarks.ok()) {
    return Refuse(statement, "SQLDescribeCol::GetAttribute:: ",
                  *bookmarks.record());
  }
  // Column 0 is the bookmark column in ODBC, so it is refused while bookmarks are off. With
  // bookmarks on it still has to pass the record check below.
  if (column == 0 && *bookmarks == SQL_UB_OFF) {
    return Refuse(statement, "SQLDescribeCol:: ",
                  StatusRecord("07006",
                               "Invalid column number value for bookmark "
                               "attribute - should not be 0"));
  }
  const DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  const SQLSMALLINT number = static_cast<SQLSMALLINT>(column);
  // The unsigned value is tested first because the cast can wrap: 0xFFFF becomes -1 as a 16-bit
  // number. The short circuit keeps such a number away from HasRecord. With four columns, column 5
  // passes the first test and fails the second.
  if (column > 0x7FFF || !ird->HasRecord(number)) {
    return Refuse(statement, "SQLDescribeCol:: ",
                  StatusRecord("07009",
                               "Invalid descriptor index - no column for such "
                               "value"));
  }
  const DescriptorRecord& record = ird->RecordOrDefault(number);
  const std::size_t name_size = std::strlen(record.name.c_str());
  StatusRecord copied = StringValueToOutputBufferResponse(
      record.name.data(), static_cast<std::uint32_t>(name_size), name,
      buffer_length, name_length);
  // The code stays SQL_SUCCESS unless the copy reports something. For "amount" and a 4-byte buffer
  // the copy writes "amo" and a terminator, gives the full length 6 and reports 01004; the code
  // becomes SQL_SUCCESS_WITH_INFO and the outputs below are still filled.
  SQLRETURN code = SQL_SUCCESS;
  if (!copied.IsEmpty()) {
    code = Refuse(statement, "SQLDescribeCol::StringValueToOutputBufferResponse:: ",
                  copied);
    // A truncated name still describes the column; an error does not.
    if (code != SQL_SUCCESS_WITH_INFO) return code;
  }
  // Each of the remaining outputs is optional, and a null pointer skips it.
  if (data_type != nullptr) *data_type = record.concise_type;
  if (column_size != nullptr) {
    *column_size = SizeIsPrecision(record.concise_type)
                       ? static_cast<SQLULEN>(record.precision)
                       : record.length;
  }
  if (decimal_digits != nullptr) *decimal_digits = DecimalDigits(record);
  if (nullable != nullptr) *nullable = record.nullable;
  return code;
}

// Unlike SQLDescribeColInternal, this reads one field per call and leaves the read itself to
// GetDescField, adding only the check that the column exists.
SQLRETURN SQLColAttributeInternal(SQLHSTMT statement_handle,
                                  SQLUSMALLINT column, SQLUSMALLINT field,
                                  SQLPOINTER character_attribute,
                                  SQLSMALLINT buffer_length,
                                  SQLSMALLINT* string_length,
                                  SQLLEN* numeric_attribute) {
  TW_LOG(INFO) << "SQLColAttributeInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLColAttribute::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  const DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  // Every field but the count belongs to a column, which must exist (the
  // IRD of a statement without result is refused below, by the read).
  const auto columns =
      static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(ird->header.count, 0));
  // The count was clamped at 0 before it became unsigned; otherwise -1 would turn into 65535 and
  // every column would seem to exist. SQL_DESC_COUNT skips the check because it is a header field,
  // so it can be read with column 0.
  if (field != SQL_DESC_COUNT && statement->state != STMT_ALLOCATED &&
      (column == 0 || column > columns)) {
    auto bookmarks = statement->GetAttribute(SQL_ATTR_USE_BOOKMARKS);
    if (!bookmarks.ok()) {
      return Refuse(statement, "SQLColAttribute::GetAttribute:: ",
                    *bookmarks.record());
    }
    // Only column 0 with bookmarks on goes on to the read. A column past the last is refused
    // whatever the bookmark setting is.
    if (column != 0 || *bookmarks == SQL_UB_OFF) {
      return Refuse(statement, "SQLColAttribute:: ",
                    StatusRecord("07009",
                                 "Invalid descriptor index - no column for "
                                 "such value"));
    }
  }
  const SQLSMALLINT number = static_cast<SQLSMALLINT>(column);
  const SQLSMALLINT identifier = static_cast<SQLSMALLINT>(field);
  // The kind of field picks the caller's buffer. Text goes to character_attribute with its length
  // outputs; any other field goes to numeric_attribute, which has no length to report. The last
  // argument differs too, and the numeric answer fills a whole SQLLEN.
  odbc_internal::StatusRecordOr<bool> read =
      IsStringDescField(static_cast<SQLSMALLINT>(field))
          ? GetDescField(*ird, number, identifier, character_attribute,
                         buffer_length, string_length, false)
          : GetDescField(*ird, number, identifier, numeric_attribute,
                         static_cast<SQLSMALLINT>(0),
                         static_cast<SQLSMALLINT*>(nullptr), true);
  // This branch only logs. Success and failure alike are turned into the return code by the
  // ToSqlReturn call below.
  if (!read.ok()) {
    TW_LOG(ERROR) << "SQLColAttribute::GetDescField:: "
                  << read.record()->message;
  }
  return ToSqlReturn(statement->diagnostics, read);
}

SQLRETURN SQLNumResultColsInternal(SQLHSTMT statement_handle,
                                   SQLSMALLINT* count) {
  TW_LOG(INFO) << "SQLNumResultColsInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLNumResultCols::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // This test must stay ahead of the write of 0 that follows it. From there on, a refused call
  // leaves the count at 0 rather than at a stale value.
  if (count == nullptr) {
    return Refuse(statement, "SQLNumResultCols:: ",
                  StatusRecord("HY001",
                               "Parameter 'column_count_ptr' cannot be null"));
  }
  *count = 0;
  switch (statement->state) {
    case STMT_PREPARED:
    case STMT_CURSOR_OPEN:
      break;
    case STMT_EXECUTING:
      return Refuse(statement, "SQLNumResultCols::StmtState:: ",
                    StatusRecord("HY010", "Statement is still executing"));
    // SQLSTATE 01000 makes this SQL_SUCCESS_WITH_INFO with a count of 0, so a statement that ran
    // without a result is not reported as an error.
    case STMT_EXECUTED:
      return Refuse(statement, "SQLNumResultCols::StmtState:: ",
                    StatusRecord("01000", "Statement Executed without Data"));
    case STMT_PUT_DATA:
      return Refuse(statement, "SQLNumResultCols::StmtState:: ",
                    StatusRecord("HY010",
                                 "Statement needs Data to be executed"));
    // Catches the states not named above, among them allocated, need-data and the two running
    // states that SQLRowCountInternal names.
    default:
      return Refuse(statement, "SQLNumResultCols::StmtState:: ",
                    StatusRecord("HY010", "No statement has been executed"));
  }
  const SQLSMALLINT columns =
      statement->GetDescriptorHandle(kImplementationRowDescriptor)
          ->header.count;
  // A negative header count is refused before it is copied out, so the caller keeps the 0 written
  // earlier.
  if (columns < 0) {
    return Refuse(statement, "SQLNumResultCols::GetHeaderRecord:: ",
                  StatusRecord("07006",
                               "ColumnCount should not be less than 0"));
  }
  *count = columns;
  return SQL_SUCCESS;
}

// The answer is the affected row count or -1, and row_count is written only on the paths that
// succeed.
SQLRETURN SQLRowCountInternal(SQLHSTMT statement_handle, SQLLEN* row_count) {
  TW_LOG(INFO) << "SQLRowCountInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLRowCount::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  if (row_count == nullptr) {
    return Refuse(statement, "SQLRowCount::RowCount ",
                  StatusRecord("HY001",
                               "Parameter 'row_count' cannot be null"));
  }
  switch (statement->state) {
    case STMT_ALLOCATED:
      return Refuse(statement, "SQLRowCount::StmtState:: ",
                    StatusRecord("HY001", "Statement is not prepared"));
    case STMT_PREPARE_RUNNING:
    case STMT_EXECUTE_RUNNING:
    case STMT_EXECUTING:
      return Refuse(statement, "SQLRowCount::StmtState:: ",
                    StatusRecord("HY010", "Function sequence error"));
    case STMT_PUT_DATA:
      return Refuse(statement, "SQLRowCount::StmtState:: ",
                    StatusRecord("HY010",
                                 "Statement needs Data to be executed"));
    // Prepared, executed and open-cursor statements arrive here; what they answer depends on the
    // job and its type, not on the state.
    default:
      break;
  }
  // Catalog and type-information results have no dry-run job and no
  // affected rows.
  if (!statement->prepared_job.has_value()) {
    *row_count = -1;
    return SQL_SUCCESS;
  }
  // The reference points into prepared_job, which the test above has shown to hold a value.
  const std::string& prepared_type =
      statement->prepared_job->statistics.job_query_stats.statement_type;
  std::string child_type;
  // A script's own type is "SCRIPT", which counts no rows, so the type of a child job can decide
  // instead. A script with an UPDATE child reports the affected rows; with a SELECT child it
  // reports -1. If reading the child job fails, the call is refused.
  if (!statement->child_jobs.empty()) {
    auto next = GetNextJobData(*statement);
    if (!next.ok()) {
      return Refuse(statement, "SQLRowCount::GetNextJobData:: ",
                    *next.record());
    }
    child_type = next->statement_type;
  }
  *row_count = CountsRows(prepared_type) || CountsRows(child_type)
                   ? static_cast<SQLLEN>(statement->dml_affected_rows)
                   : -1;
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
