/*
 * Reads the metadata of a single table from the service, refusing incomplete names before a
 * request is made. Calls that hold a connection enter through FetchTWTableData, which checks the
 * names, then the connection, then its client, and passes on to ReadTableMetadata. That function
 * checks the names again because it can also be called directly, and then issues the GetTable
 * request. Failures travel back as status records, and nothing is kept between calls.
 */
#include "cloud/odbc/tw_driver/internal/catalog/table_metadata.h"

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Reports the first empty name in the order catalog, dataset, table, so three empty names yield
// the catalog message. An empty record means that all three are present.
StatusRecord CheckNames(const std::string& catalog, const std::string& dataset,
                        const std::string& table) {
  if (catalog.empty()) {
    return StatusRecord("HY000", "Catalog cannot be empty for TW Data source");
  }
  if (dataset.empty()) {
    return StatusRecord("HY000", "Dataset cannot be empty for TW Data source");
  }
  if (table.empty()) {
    return StatusRecord("HY000", "Table cannot be empty for TW Data source");
  }
  return StatusRecord();
}

}  // namespace

StatusRecordOr<tw::Table> ReadTableMetadata(ci::ODBCTWClient& client,
                                            std::int32_t max_retries,
                                            const std::string& catalog,
                                            const std::string& dataset,
                                            const std::string& table) {
  StatusRecord names = CheckNames(catalog, dataset, table);
  if (!names.IsEmpty()) return names;
  auto read = client.GetTable(catalog, dataset, table, {},
                              tw::TableMetadataView::Full(),
                              Options{}.set<ci::MaxRetriesOption>(max_retries));
  // The failure is only logged here. `read` is returned unchanged either way, so the caller still
  // sees the native error code.
  if (!read.ok()) {
    TW_LOG(ERROR) << "FetchTWTableData::GetTable:: "
                  << read.record_or_success().message;
  }
  return read;
}

StatusRecordOr<tw::Table> FetchTWTableData(const ConnectionHandle* connection,
                                           const std::string& catalog,
                                           const std::string& dataset,
                                           const std::string& table) {
  // Names come before the connection, so an empty name gives HY000 even when the connection is
  // null or closed.
  StatusRecord names = CheckNames(catalog, dataset, table);
  if (!names.IsEmpty()) return names;
  if (connection == nullptr || !connection->connected) {
    return StatusRecord("08S01", "Connection to the data source is broken");
  }
  if (!connection->client) {
    return StatusRecord(
        "HY000", "Invalid or null TW Client within the connection handle");
  }
  return ReadTableMetadata(*connection->client,
                           connection->GetDsnConfiguration().MaxRetries,
                           catalog, dataset, table);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
