/*
 * Turns the outcome of an operation into an SQLRETURN and keeps the diagnostic records behind it.
 * Both ToSqlReturn forms end in AppendOutcome, which filters out the no-data state and success,
 * appends what remains to the handle's Diagnostics and picks the return code. Records pile up in
 * order until Clear runs, so a handle not cleared between calls still shows the earlier ones. The
 * rest builds common records and sorts SQLSTATEs by origin.
 */
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

#include <algorithm>

#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_internal {
// Compares every field, so a field added to StatusRecord must be added here too. This is stricter
// than IsEmpty, which looks only at state and message: a record with just a native error counts as
// success yet differs from the success record.
bool operator==(const StatusRecord& a, const StatusRecord& b) {
  return a.sql_state == b.sql_state && a.message == b.message &&
         a.native_error == b.native_error &&
         a.column_number == b.column_number && a.row_number == b.row_number &&
         a.connection_name == b.connection_name &&
         a.server_name == b.server_name;
}

StatusRecord MakeSuccessStatusRecord() { return StatusRecord(); }

StatusRecord MakeDefaultStatusRecord() {
  return StatusRecord(SqlStateHY001(), "default");
}

StatusRecord MakeNullPointerRecord() {
  return StatusRecord(SqlStateHY009(), "Invalid use of null pointer");
}

// Class "01" makes this a warning: GetSqlReturnCode maps it to SQL_SUCCESS_WITH_INFO, unlike the
// other ready-made error records here, which give SQL_ERROR.
StatusRecord MakeTruncationRecord() {
  return StatusRecord(SqlState01004(), "String data, right truncated");
}

StatusRecord MakeInvalidLengthRecord() {
  return StatusRecord(SqlStateHY090(), "Invalid string or buffer length");
}

SQLRETURN GetSqlReturnCode(const StatusRecord& record) {
  // A record with a message but no state is not empty and falls through to SQL_ERROR below.
  if (record.IsEmpty()) return SQL_SUCCESS;
  if (record.sql_state.size() < 2) return SQL_ERROR;
  if (record.sql_state.compare(0, 2, "01") == 0) return SQL_SUCCESS_WITH_INFO;
  return SQL_ERROR;
}

const std::vector<std::string>& Odbc3SqlStates() {
  // Built once on first use and not freed, so the returned reference stays valid until the process
  // ends.
  static const std::vector<std::string>* const states =
      new std::vector<std::string>{
          "01S00", "01S01", "01S02", "01S06", "01S07", "07S01", "08S01",
          "21S01", "21S02", "25S01", "25S02", "25S03", "42S01", "42S02",
          "42S11", "42S12", "42S21", "42S22", "HY095", "HY097", "HY098",
          "HY099", "HY100", "HY101", "HY105", "HY107", "HY109", "HY110",
          "HY111", "HYT00", "HYT01", "IM001", "IM002", "IM003", "IM004",
          "IM005", "IM006", "IM007", "IM008", "IM010", "IM011", "IM012"};
  return *states;
}

std::string GetClassOrigin(const StatusRecord& record) {
  // Only the first two characters count, so "HYT00" has the ISO class origin although its subclass
  // origin is ODBC 3.0; "IM001" has ODBC 3.0 for both.
  if (record.sql_state.size() >= 2 &&
      record.sql_state.compare(0, 2, "IM") == 0) {
    return std::string(odbc_tw_driver_internal::kOdbc3ClassOrigin);
  }
  return std::string(odbc_tw_driver_internal::kIsoClassOrigin);
}

std::string GetSubclassOrigin(const StatusRecord& record) {
  const auto& states = Odbc3SqlStates();
  // Matches the whole five-character state, so "HY001", which is not in the table, gets the ISO
  // origin even though "HY100" does not.
  return std::find(states.begin(), states.end(), record.sql_state) !=
                 states.end()
             ? std::string(odbc_tw_driver_internal::kOdbc3ClassOrigin)
             : std::string(odbc_tw_driver_internal::kIsoClassOrigin);
}

// Of these states, 01004 and 01S07 lead to SQL_SUCCESS_WITH_INFO and the others to SQL_ERROR,
// unless an outcome carries its own return code.
std::string SqlState01004() { return "01004"; }
std::string SqlState22003() { return "22003"; }
std::string SqlStateHY000() { return "HY000"; }
std::string SqlStateHY001() { return "HY001"; }
std::string SqlStateHY009() { return "HY009"; }
std::string SqlStateHY090() { return "HY090"; }
std::string SqlStateHY024() { return "HY024"; }
std::string SqlStateHY096() { return "HY096"; }
std::string SqlStateHYC00() { return "HYC00"; }
std::string SqlState01S07() { return "01S07"; }
std::string SqlState08S01() { return "08S01"; }
std::string SqlStateHYT00() { return "HYT00"; }

void Diagnostics::AddStatusRecord(const StatusRecord& record) {
  TW_LOG(INFO) << "Diagnostics::AddStatusRecord:: Adding StatusRecord: [SQLSTATE="
               << record.sql_state << "] " << record.message;
  // Appending at the end keeps record number n at index n - 1.
  records.push_back(record);
}

void Diagnostics::Clear() {
  dynamic_function.clear();
  dynamic_function_code = 0;
  cursor_row_count = 0;
  row_count = 0;
  records.clear();
}

namespace diagnostics_internal {

SQLRETURN AppendOutcome(Diagnostics& diagnostics, const StatusRecord& record,
                        const std::optional<SQLRETURN>& override_code) {
  // Tested before the override and before appending, so no-data wins over any override and leaves
  // no record for the application to read.
  if (record.sql_state == kSqlNoDataState) return SQL_NO_DATA;
  // An empty record is success; there is nothing to report.
  if (!record.IsEmpty()) diagnostics.AddStatusRecord(record);
  // An override changes only the return code; a non-empty record has been appended by then.
  // Without one, "HY090" gives SQL_ERROR.
  return override_code ? *override_code : GetSqlReturnCode(record);
}

}  // namespace diagnostics_internal

SQLRETURN ToSqlReturn(Diagnostics& diagnostics, const StatusRecord& record) {
  // A plain record cannot carry an override, so the code comes from the record alone.
  return diagnostics_internal::AppendOutcome(diagnostics, record,
                                             std::nullopt);
}

}  // namespace odbc_internal
}  // namespace cloud
}  // namespace korvel
