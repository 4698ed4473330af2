// SQLBindParameter, SQLNumParams, SQLDescribeParam, SQLParamData and
// SQLPutData. Binding fills the parameter descriptors; the data-at-execution
// exchange collects each such parameter's bytes in its application
// parameter descriptor record, where execution converts them.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using odbc_internal::ToSqlReturn;

// What a binding stores in place of a precision or scale.
constexpr SQLSMALLINT kPrecisionMarker = 111;
// SQLDescribeParamInternal recognises the precision marker and reports a size by type in its
// place. Neither marker changes the result of DeclaredServiceType, which ignores precision and
// scale for the types that get one.
constexpr SQLSMALLINT kScaleMarker = 112;

// Logs the record and turns it into the call's return code along with the statement's diagnostics.
// The context is joined to the message as it is, so callers end it with ":: ".
SQLRETURN Refuse(StatementHandle* statement, const char* context,
                 const StatusRecord& record) {
  TW_LOG(ERROR) << context << record.message;
  return ToSqlReturn(statement->diagnostics, record);
}

// Characters of a time or interval value with `digits` fractional digits.
SQLULEN SecondsTypeSize(SQLSMALLINT type, SQLSMALLINT digits) {
  // The widths follow the text forms: 8 for hh:mm:ss, 19 for a date, a blank and a time, 11 for a
  // two-digit day, a blank and a time, 5 for mm:ss.
  SQLULEN whole = 0;
  switch (type) {
    case SQL_TYPE_TIME:
    case SQL_INTERVAL_HOUR_TO_SECOND:
      whole = 8;
      break;
    case SQL_TYPE_TIMESTAMP:
      whole = 19;
      break;
    case SQL_INTERVAL_SECOND:
      whole = 2;
      break;
    case SQL_INTERVAL_DAY_TO_SECOND:
      whole = 11;
      break;
    case SQL_INTERVAL_MINUTE_TO_SECOND:
      whole = 5;
      break;
    default:
      return 0;
  }
  // The extra 1 is the decimal point, which is there only with a fraction: a timestamp with 6
  // digits takes 19 + 1 + 6 = 26 characters, one with 0 digits takes 19.
  return digits == 0 ? whole : whole + 1 + static_cast<SQLULEN>(digits);
}

// Spreads the column size and decimal digits of a binding over the record fields that the SQL type
// uses. A field that a case does not assign keeps what the record held on entry.
void ConfigureIpdRecord(DescriptorRecord& ipd, SQLSMALLINT type,
                        SQLULEN column_size, SQLSMALLINT digits) {
  switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      ipd.length = column_size;
      ipd.precision = 0;
      ipd.datetime_interval_precision = 0;
      break;
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      ipd.length = column_size;
      ipd.precision = kPrecisionMarker;
      ipd.datetime_interval_precision = 0;
      break;
    // Here the column size is the precision, and DeclaredServiceType later compares it with 38: a
    // column size of 39 makes the parameter a BIGNUMERIC.
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      ipd.length = column_size;
      ipd.precision = static_cast<SQLSMALLINT>(column_size);
      ipd.scale = digits;
      ipd.datetime_interval_precision = 0;
      break;
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_BIT:
      ipd.precision = kPrecisionMarker;
      ipd.datetime_interval_precision = 0;
      break;
    case SQL_TYPE_DATE:
      ipd.datetime_interval_precision = 0;
      break;
    // The length is worked out from the fractional digits and the column size argument is not
    // used. The digits go into precision, from where SQLDescribeParamInternal reports them.
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      ipd.length = SecondsTypeSize(type, digits);
      ipd.precision = digits;
      ipd.scale = 0;
      ipd.datetime_interval_precision = 0;
      break;
    case SQL_INTERVAL_SECOND:
    case SQL_INTERVAL_DAY_TO_SECOND:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
      ipd.length = SecondsTypeSize(type, digits);
      ipd.precision = digits;
      ipd.scale = kScaleMarker;
      break;
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE:
    case SQL_INTERVAL_YEAR_TO_MONTH:
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
      ipd.scale = kScaleMarker;
      break;
    default:
      break;
  }
}

// The size a parameter of an integer type has, for a precision that holds
// the binding's marker.
SQLULEN IntegerTypeSize(SQLSMALLINT type) {
  switch (type) {
    case SQL_TINYINT:
      return 3;
    case SQL_SMALLINT:
      return 5;
    case SQL_INTEGER:
      return 10;
    case SQL_BIGINT:
      return 19;
    // NUMERIC and DECIMAL get here when they were bound with a column size of 111, which equals
    // the marker; returning 111 reports their real precision.
    default:
      return kPrecisionMarker;
  }
}

// Values of these C types may arrive in several pieces and have lengths given by the caller.
// SQLPutDataInternal takes one piece only for other types with a fixed size.
bool IsCharacterOrBinary(SQLSMALLINT c_type) {
  return c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR ||
         c_type == SQL_C_BINARY;
}

// Counts SQLWCHAR units before the terminating zero, not bytes, so the caller multiplies by
// sizeof(SQLWCHAR). The text must be non-null and terminated.
std::size_t WideUnits(const SQLWCHAR* text) {
  std::size_t units = 0;
  while (text[units] != 0) ++units;
  return units;
}

}  // namespace

// Fills one record in each of the two parameter descriptors. The value itself is not read here;
// its pointer is kept for execution, so the application's buffers must still exist then.
SQLRETURN SQLBindParameterInternal(SQLHSTMT statement_handle,
                                   SQLUSMALLINT parameter,
                                   SQLSMALLINT direction, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN column_size,
                                   SQLSMALLINT decimal_digits,
                                   SQLPOINTER value, SQLLEN buffer_length,
                                   SQLLEN* indicator) {
  TW_LOG(INFO) << "SQLBindParameterInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLBindParameter::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  if (parameter == 0) {
    return Refuse(statement, "SQLBindParameter:: ",
                  StatusRecord("07009", "Invalid descriptor index"));
  }
  if (buffer_length < 0) {
    return Refuse(statement, "SQLBindParameter:: ",
                  StatusRecord("HY090", "Invalid buffer length"));
  }
  // Tested before the cast below, since a number above 32767 does not fit the signed SQLSMALLINT
  // that the descriptors are indexed by.
  if (parameter > 0x7FFF) {
    return Refuse(statement, "SQLBindParameter:: ",
                  StatusRecord("07009", "Invalid descriptor index"));
  }
  const SQLSMALLINT number = static_cast<SQLSMALLINT>(parameter);
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
  DescriptorHandle* ipd =
      statement->GetDescriptorHandle(kImplementationParamDescriptor);
  // The changes are made on local copies and stored at the end, so a refused type or direction
  // leaves both descriptors as they were.
  DescriptorRecord apd_record = apd->RecordOrDefault(number);
  DescriptorRecord ipd_record = ipd->RecordOrDefault(number);
  StatusRecord record = ipd_record.SetParameterType(direction);
  // Each step runs only if the one before it succeeded, so the first failure is the one reported.
  if (record.IsEmpty()) record = apd_record.SetConciseType(c_type, apd->kind);
  if (record.IsEmpty()) {
    record = ipd_record.SetConciseType(sql_type,
                                       kImplementationParamDescriptor);
  }
  if (!record.IsEmpty()) {
    return Refuse(statement, "SQLBindParameter:: ", record);
  }
  // Runs after the concise type is set, so the length, precision and scale written here are the
  // ones that get stored.
  ConfigureIpdRecord(ipd_record, sql_type, column_size, decimal_digits);
  ipd_record.described_by_application = true;
  apd_record.data_ptr = value;
  apd_record.octet_length = buffer_length;
  // ODBC passes one pointer for both uses: the same variable gives the value's length and, as
  // SQL_NULL_DATA, tells that it is null.
  apd_record.octet_length_ptr = indicator;
  apd_record.indicator_ptr = indicator;
  apd->SetDescriptorRecord(number, apd_record);
  ipd->SetDescriptorRecord(number, ipd_record);
  return SQL_SUCCESS;
}

SQLRETURN SQLNumParamsInternal(SQLHSTMT statement_handle, SQLSMALLINT* count) {
  TW_LOG(INFO) << "SQLNumParamsInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLNumParams::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  if (statement->state == STMT_ALLOCATED) {
    return Refuse(statement, "SQLNumParams:: ",
                  StatusRecord("HY010",
                               "Function sequence error - statement is not "
                               "prepared"));
  }
  // A null pointer is accepted: the call succeeds and writes nothing.
  if (count != nullptr) {
    *count = static_cast<SQLSMALLINT>(statement->parameters.size());
  }
  return SQL_SUCCESS;
}

// Answers from the implementation parameter descriptor alone, without asking the service. Each
// output pointer may be null and is then skipped.
SQLRETURN SQLDescribeParamInternal(SQLHSTMT statement_handle,
                                   SQLUSMALLINT parameter,
                                   SQLSMALLINT* data_type,
                                   SQLULEN* parameter_size,
                                   SQLSMALLINT* decimal_digits,
                                   SQLSMALLINT* nullable) {
  TW_LOG(INFO) << "SQLDescribeParamInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLDescribeParam::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  if (statement->state == STMT_ALLOCATED) {
    return Refuse(statement, "SQLDescribeParam:: ",
                  StatusRecord("HY010",
                               "Function sequence error - statement is not "
                               "prepared"));
  }
  if (parameter == 0) {
    return Refuse(statement, "SQLDescribeParam:: ",
                  StatusRecord("07009", "Invalid descriptor index"));
  }
  const DescriptorHandle* ipd =
      statement->GetDescriptorHandle(kImplementationParamDescriptor);
  const SQLSMALLINT number = static_cast<SQLSMALLINT>(parameter);
  // The range test stands first so that a number the cast has changed is never looked up.
  if (parameter > 0x7FFF || !ipd->HasRecord(number)) {
    return Refuse(statement, "SQLDescribeParam:: ",
                  StatusRecord("07009",
                               "Invalid descriptor index - no parameter for "
                               "such value"));
  }
  const DescriptorRecord& record = ipd->RecordOrDefault(number);
  const SQLSMALLINT type = record.concise_type;
  if (data_type != nullptr) *data_type = type;
  if (parameter_size != nullptr) {
    // Numbers report their precision and other types their length. An INTEGER bound by the
    // application holds the marker 111 and reports 10; a NUMERIC bound with column size 12 reports
    // 12.
    switch (type) {
      case SQL_TINYINT:
      case SQL_BIGINT:
      case SQL_NUMERIC:
      case SQL_DECIMAL:
      case SQL_INTEGER:
      case SQL_SMALLINT:
        *parameter_size = record.precision == kPrecisionMarker
                              ? IntegerTypeSize(type)
                              : static_cast<SQLULEN>(record.precision);
        break;
      default:
        *parameter_size = record.length;
    }
  }
  if (decimal_digits != nullptr) {
    // Exact numbers keep their digits in scale, time types and intervals with seconds keep them in
    // precision, as ConfigureIpdRecord stored them. A timestamp bound with 6 digits reports 6 here
    // and 26 as its size.
    switch (type) {
      case SQL_BIGINT:
      case SQL_NUMERIC:
      case SQL_DECIMAL:
      case SQL_INTEGER:
      case SQL_SMALLINT:
        *decimal_digits = record.scale;
        break;
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME:
      case SQL_TYPE_TIMESTAMP:
      case SQL_INTERVAL_SECOND:
      case SQL_INTERVAL_DAY_TO_SECOND:
      case SQL_INTERVAL_HOUR_TO_SECOND:
      case SQL_INTERVAL_MINUTE_TO_SECOND:
        *decimal_digits = record.precision;
        break;
      default:
        *decimal_digits = 0;
    }
  }
  if (nullable != nullptr) *nullable = record.nullable;
  return SQL_SUCCESS;
}

// Drives the data-at-execution cycle. Each call files the value just collected, then either asks
// for the next one with SQL_NEED_DATA or, when none is left, executes the statement.
SQLRETURN SQLParamDataInternal(SQLHSTMT statement_handle, SQLPOINTER* value) {
  TW_LOG(INFO) << "SQLParamDataInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLParamData::ValidateStatementHandle",
                             validated);
  }
  StatementHandle* statement = *validated;
  // After a value was asked for, the state is STMT_PUT_DATA and the flag is false, so a second
  // call is refused until SQLPutData has supplied something.
  if (statement->state != STMT_NEED_DATA && !statement->data_at_exec_put) {
    return Refuse(statement, "SQLParamData:: ",
                  StatusRecord("HY010",
                               "Function sequence error: Incorrect statement "
                               "state"));
  }
  const std::size_t count = statement->parameters.size();
  if (statement->data_at_exec_param < 0 ||
      static_cast<std::size_t>(statement->data_at_exec_param) > count) {
    return Refuse(statement, "SQLParamData:: ",
                  StatusRecord("HY000", "Parameter out of bounds"));
  }
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
  // The value just handed over is filed under its set; the next one is
  // asked for set by set, parameter by parameter, and the array runs once
  // every set has its values.
  std::optional<AtExecution> current;
  // Zero means that no value has been asked for yet, so the first call of a cycle has nothing to
  // file.
  if (statement->data_at_exec_param > 0) {
    current = AtExecution{statement->data_at_exec_set,
                          statement->data_at_exec_param};
    DescriptorRecord& record =
        apd->GetOrCreateRecord(statement->data_at_exec_param);
    // The key holds the set as well as the parameter, so the values of one parameter in different
    // sets do not overwrite each other.
    CollectedValue& put = statement->data_at_exec_values[{
        statement->data_at_exec_set, statement->data_at_exec_param}];
    put.bytes = std::move(record.put_data_buffer);
    put.is_null = record.put_data_is_null;
    // The next set may collect into this same record. A moved-from buffer has no guaranteed
    // content, so it is cleared, and a null flag left standing would make SQLPutData refuse the
    // next value with HY020.
    record.put_data_buffer.clear();
    record.put_data_is_null = false;
  }
  const std::optional<AtExecution> next = NextAtExecution(
      *apd, count, ParameterSetCount(*apd, count), current);
  if (next) {
    if (value != nullptr) {
      *value = SetDataPointer(*apd, apd->RecordOrDefault(next->parameter),
                              next->set);
    }
    // This is the request that later calls rely on: SQLPutData collects for this parameter, and
    // the next SQLParamData files the bytes under this set and parameter.
    statement->data_at_exec_set = next->set;
    statement->data_at_exec_param = next->parameter;
    statement->state = STMT_PUT_DATA;
    statement->data_at_exec_put = false;
    // The set whose value is asked for, as the application may read it.
    DescriptorHandle* ipd =
        statement->GetDescriptorHandle(kImplementationParamDescriptor);
    // Sets are counted from 0 here and from 1 for the application, so set 0 is reported as 1.
    if (ipd->header.rows_processed_ptr != nullptr) {
      *ipd->header.rows_processed_ptr = next->set + 1;
    }
    return SQL_NEED_DATA;
  }
  // The lambda limits the life of the StatementCall to the execution itself; it is destroyed
  // before the cycle is reset and the records are handled.
  StatusRecord record = [statement] {
    StatementCall bounded(statement);
    return ActuallyProcessExecute(statement, STMT_PREPARED, true);
  }();
  // The cycle is over whatever the outcome; the next starts afresh.
  statement->ResetDataAtExecution();
  // Comes before the error test, so it runs for a failed execution too.
  PostExecutionRecords(statement);
  if (!record.IsEmpty()) {
    return Refuse(statement, "SQLParamData::ActuallyProcessExecute:: ",
                  record);
  }
  return SQL_SUCCESS;
}

// Appends one piece to the buffer of the parameter that SQLParamData last asked for. The checks
// come before the first change, so a refused piece leaves the bytes collected so far as they were.
SQLRETURN SQLPutDataInternal(SQLHSTMT statement_handle, SQLPOINTER data,
                             SQLLEN length) {
  TW_LOG(INFO) << "SQLPutDataInternal:: Start";
  auto validated = ValidateStatementHandle(statement_handle);
  if (!validated.ok()) {
    return ValidationFailure("SQLPutData::ValidateStatementHandle", validated);
  }
  StatementHandle* statement = *validated;
  if (statement->state != STMT_PUT_DATA) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("HY010",
                               "Function sequence error: Incorrect statement "
                               "state."));
  }
  const SQLSMALLINT number = statement->data_at_exec_param;
  if (number <= 0 ||
      static_cast<std::size_t>(number) > statement->parameters.size()) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("HY000", "No parameter currently expecting "
                                        "data."));
  }
  DescriptorHandle* apd =
      statement->GetDescriptorHandle(kApplicationParamDescriptor);
  if (!apd->HasRecord(number)) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("07002", "Descriptor record does not exist "
                                        "for parameter."));
  }
  DescriptorRecord& record = apd->GetOrCreateRecord(number);
  const SQLSMALLINT c_type = record.concise_type;
  const bool character_or_binary = IsCharacterOrBinary(c_type);
  // A null pointer is accepted for a null value and for an empty character or binary piece. With
  // SQL_NTS it is refused, so the length counting below never gets one.
  if (data == nullptr && length != SQL_NULL_DATA &&
      !(length == 0 && character_or_binary)) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("HY009", "Invalid use of null pointer."));
  }
  // With the other negative lengths refused here, the cast to an unsigned size further down sees
  // only values from 0 up.
  if (length < 0 && length != SQL_NTS && length != SQL_NULL_DATA) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("HY090", "Invalid string or buffer length."));
  }
  // The second half covers an empty piece, which leaves the buffer empty but is still a value: a
  // null after an empty string is refused, a null after a null is accepted.
  const bool has_data = !record.put_data_buffer.empty() ||
                        (statement->data_at_exec_put && !record.put_data_is_null);
  if (length == SQL_NULL_DATA) {
    if (has_data) {
      return Refuse(statement, "SQLPutData:: ",
                    StatusRecord("HY020",
                                 "Attempt to concatenate a null value"));
    }
    record.put_data_is_null = true;
    statement->data_at_exec_put = true;
    return SQL_SUCCESS;
  }
  // The reverse order is refused as well: once the value is null, no bytes may follow.
  if (record.put_data_is_null) {
    return Refuse(statement, "SQLPutData:: ",
                  StatusRecord("HY020", "Attempt to concatenate a null value"));
  }
  std::size_t size = 0;
  const SQLLEN fixed = GetCTypeOctetLength(c_type, 0);
  if (!character_or_binary && fixed > 0) {
    // A value of fixed size must come whole, so any second piece is refused, whatever its length.
    if (statement->data_at_exec_put) {
      return Refuse(statement, "SQLPutData:: ",
                    StatusRecord("HY019",
                                 "Non-character and non-binary data sent in "
                                 "pieces"));
    }
    // The C type decides the size; the length argument plays no part for these types.
    size = static_cast<std::size_t>(fixed);
  } else if (length == SQL_NTS) {
    // The terminator is not counted, so pieces join without a zero between them. Three wide units
    // of 2 bytes each add 6 bytes.
    size = c_type == SQL_C_WCHAR
               ? WideUnits(static_cast<const SQLWCHAR*>(data)) * sizeof(SQLWCHAR)
               : std::strlen(static_cast<const char*>(data));
  } else if (data != nullptr) {
    size = static_cast<std::size_t>(length);
  }
  // The driver asks for no length in advance (SQL_NEED_LONG_DATA_LEN is
  // "N"): a length inside SQL_LEN_DATA_AT_EXEC is not a total to check,
  // and the value is what the pieces add up to when SQLParamData ends it.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // An empty piece may come with a null pointer, so no pointer arithmetic is done for it.
  if (size > 0) {
    record.put_data_buffer.insert(record.put_data_buffer.end(), bytes,
                                  bytes + size);
  }
  // Set for an empty piece too, so that SQLParamData accepts an empty string as the value and
  // moves on.
  statement->data_at_exec_put = true;
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
