// Reading one table's full metadata, for SQLColumns, SQLPrimaryKeys and
// SQLForeignKeys.
//
// `FetchTWTableData` checks the names and the connection and reads through
// the connection's client; `ReadTableMetadata` is its handle-free core,
// which parallel tasks call with a copy of the client and of the retry
// count.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_TABLE_METADATA_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_TABLE_METADATA_H_

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

// The table with view "FULL", retried up to `max_retries` times. Empty
// names fail with "HY000" ("Catalog cannot be empty for TW Data source",
// "Dataset cannot be empty ...", "Table cannot be empty ..."); a service
// failure comes back with its native error (404 not found, 403 denied).
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::Table>
ReadTableMetadata(odbc_tarnwell_client_interface::ODBCTWClient& client,
                  std::int32_t max_retries, const std::string& catalog,
                  const std::string& dataset, const std::string& table);

// The same through `connection`: "08S01" when it is not connected, "HY000"
// "Invalid or null TW Client within the connection handle" without a
// client; the retry count is the connection's MaxRetries.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::Table>
FetchTWTableData(const ConnectionHandle* connection, const std::string& catalog,
                 const std::string& dataset, const std::string& table);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_TABLE_METADATA_H_
