// The project, dataset and table listings behind SQLTables (and, for the
// dataset listing, SQLColumns and the procedure functions), and the
// catalog, schema, table-type and table results SQLTables answers with.
//
// Catalogs are projects, schemas are datasets. Nothing here touches a
// handle: the callers pass the shared client and copies of the settings,
// so the same functions serve the parallel tasks and the DSN window. Every
// result lists rows in the order of the project list and of the service's
// listings; nothing is sorted by name.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_LISTING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_LISTING_H_

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using CatalogClient = std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient>;

// What the listings read of a connection, copied for one call.
struct CatalogListingSettings {
  std::string additional_projects;
  std::string allowed_projects;
  std::int32_t max_retries = 0;
};

// One listed table: its name and its reported type.
struct TableEntry {
  std::string name;
  std::string type;
};

// "HY000" "MaxThreads must be configured with a positive value".
odbc_internal::StatusRecord MaxThreadsNotConfigured();

// Whether a listing failure means "skip this object": native error 403 or
// 404.
bool IsInaccessible(const odbc_internal::StatusRecord& record);

// "BASE TABLE", "BASE_TABLE", "CLONE" and "TABLE" give "TABLE"; any other
// type gets each "_" replaced by a space.
std::string NormalizeTableType(absl::string_view type);

// The literal name an argument stands for. With METADATA_ID 1: the text
// without its trailing white space. Otherwise none for an empty text or one
// with an unescaped "%" or "_"; else the text with each escaping backslash
// removed.
std::optional<std::string> GetLiteralName(absl::string_view argument,
                                          SQLULEN metadata_id);

// The ids of `list` (comma separated; pieces trimmed, empty and repeated
// pieces dropped) that pass the name test of `pattern`.
odbc_internal::StatusRecordOr<std::vector<std::string>> FilterProjectList(
    absl::string_view list, absl::string_view pattern, SQLULEN metadata_id);

// The projects whose ids pass the name test: from `allowed_projects` when
// it is not empty (no service call), else from the project listing.
odbc_internal::StatusRecordOr<std::vector<std::string>> GetFilteredProjectIds(
    odbc_tarnwell_client_interface::ODBCTWClient& client,
    absl::string_view pattern, SQLULEN metadata_id,
    absl::string_view allowed_projects);

// `projects` followed by each project of `additional` (comma separated)
// not yet present whose datasets can be listed. Never fails: a project
// that cannot be listed is left out and logged.
std::vector<std::string> AddAdditionalProjects(
    odbc_tarnwell_client_interface::ODBCTWClient& client, SQLULEN metadata_id,
    std::vector<std::string> projects, absl::string_view additional);

// The datasets of `project` whose ids pass the name test. A failure keeps
// the service's native error.
odbc_internal::StatusRecordOr<std::vector<std::string>> GetFilteredDatasetIds(
    odbc_tarnwell_client_interface::ODBCTWClient& client,
    const std::string& project, absl::string_view pattern,
    SQLULEN metadata_id);

// The tables of one dataset whose names pass the name test and whose
// reported types are accepted ("%" accepts every type, otherwise the items
// of the comma-separated `types`). A dataset answering 403 or 404 gives no
// tables.
odbc_internal::StatusRecordOr<std::vector<TableEntry>> GetFilteredTables(
    odbc_tarnwell_client_interface::ODBCTWClient& client,
    const std::string& project, const std::string& dataset,
    absl::string_view pattern, absl::string_view types, SQLULEN metadata_id,
    std::int32_t max_retries);

// The five-column SQLTables results.
ResultSet BuildProjectsResultSet(const std::vector<std::string>& projects);
ResultSet BuildDatasetsResultSet(const std::vector<std::string>& datasets);
ResultSet BuildTablesResultSet(
    const std::vector<std::array<std::string, 5>>& rows);
ResultSet BuildTableTypesResultSet();

// The catalog list: every visible project (then the additional ones).
odbc_internal::StatusRecordOr<ResultSet> GetResultSetForProjects(
    const CatalogClient& client, SQLULEN metadata_id,
    absl::string_view additional_projects, absl::string_view allowed_projects);

// The schema list of every project matching `catalog_pattern`, listed in a
// window of `window_limit` tasks (none: "MaxThreads must be configured with
// a positive value"). `dataset_pattern` narrows the datasets (SQLTables'
// default-dataset rule); "%" keeps all.
odbc_internal::StatusRecordOr<ResultSet> GetResultSetForDatasets(
    const CatalogClient& client, SQLULEN metadata_id,
    absl::string_view catalog_pattern, absl::string_view additional_projects,
    absl::string_view allowed_projects,
    std::optional<std::int32_t> window_limit,
    absl::string_view dataset_pattern = "%");

// The table list for the arguments as given.
odbc_internal::StatusRecordOr<ResultSet> GetResultSetForTables(
    const CatalogClient& client, const CatalogListingSettings& settings,
    const std::string& catalog, const std::string& schema,
    const std::string& table, const std::string& table_type,
    SQLULEN metadata_id, std::optional<std::int32_t> window_limit);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_LISTING_H_
