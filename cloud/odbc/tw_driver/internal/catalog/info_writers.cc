/*
 * Writes one SQLGetInfo answer, text or number, into the application's buffers. Text goes through
 * StringValueToOutputBufferResponse, whose record decides the return code and may be added to the
 * connection's diagnostics. Both numeric classes share one template that cannot fail, so they
 * ignore the connection and the buffer length.
 */
#include "cloud/odbc/tw_driver/internal/catalog/info_writers.h"

#include <cstring>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Either output may be null and is then skipped; with a null value the application still learns
// the size.
template <typename T>
SQLRETURN StoreNumber(T number, SQLPOINTER value, SQLSMALLINT* length) {
  // The size follows the member's type: 4 for SQLUINTEGER, 2 for SQLUSMALLINT.
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(sizeof(T));
  // The application's buffer need not be aligned for T.
  if (value != nullptr) std::memcpy(value, &number, sizeof(T));
  return SQL_SUCCESS;
}

}  // namespace

// Dereferences the connection without a check, so callers must rule out null first.
void SQLGetInfoVal::AddDiagnostics(ConnectionHandle* connection,
                                   const odbc_internal::StatusRecord& record) {
  TW_LOG(INFO) << "SQLGetInfoVal::AddDiagnostics:: Adding diagnostic record: "
               << "[SQLSTATE=" << record.sql_state << "] " << record.message;
  connection->diagnostics.AddStatusRecord(record);
}

SQLRETURN SQLGetInfoSqlChar::InfoValToResponse(ConnectionHandle* connection,
                                               SQLPOINTER value,
                                               SQLSMALLINT buffer_length,
                                               SQLSMALLINT* length) const {
  const odbc_internal::StatusRecord record = StringValueToOutputBufferResponse(
      text_.data(), static_cast<std::uint32_t>(text_.size()), value,
      buffer_length, length);
  // An empty record means the text was written without anything to report.
  if (record.IsEmpty()) return SQL_SUCCESS;
  TW_LOG(WARNING) << "SQLGetInfoSqlChar::InfoValToResponse:: "
                  << record.message;
  // Without a connection the record is still logged, and its return code still reaches the caller.
  if (connection != nullptr) AddDiagnostics(connection, record);
  return odbc_internal::GetSqlReturnCode(record);
}

SQLRETURN SQLGetInfoSqlUInteger::InfoValToResponse(
    ConnectionHandle* /*connection*/, SQLPOINTER value,
    SQLSMALLINT /*buffer_length*/, SQLSMALLINT* length) const {
  return StoreNumber(number_, value, length);
}

SQLRETURN SQLGetInfoSqlUSmallInt::InfoValToResponse(
    ConnectionHandle* /*connection*/, SQLPOINTER value,
    SQLSMALLINT /*buffer_length*/, SQLSMALLINT* length) const {
  return StoreNumber(number_, value, length);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
