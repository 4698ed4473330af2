// The dataset, table and project operations of the service-client
// interface over the REST clients. Each writes its request and answers to
// the driver log and turns client-library failures into records; a listing
// that fails on any page returns only the failure.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CATALOG_OPERATIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CATALOG_OPERATIONS_H_

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/call_with_retry.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"
#include "cloud/tarnwell/v2/minimal/internal/project_client.h"
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// The caller's selection of datasets: the service's filter expression
// (empty for none) and the all-datasets flag.
struct DatasetFilter {
  std::string filter;
  bool all_datasets = false;
};

// The entries the listings ask for per page.
inline constexpr std::int32_t kListPageSize = 1000;

// Every dataset of the project, in service order.
odbc_internal::StatusRecordOr<std::vector<tw::ListFormatDataset>>
FilterDatasets(tw::DatasetClient& client, const std::string& project_id,
               const DatasetFilter& filter, Options options);

// One table's metadata, retried through `CallWithRetry` as the options'
// `MaxRetriesOption` allows. The table id goes to the service as one path
// segment, percent-encoded once by the request builder.
odbc_internal::StatusRecordOr<tw::Table> GetTable(
    tw::TableClient& client, const std::string& project_id,
    const std::string& dataset_id, const std::string& table_id,
    const std::vector<std::string>& selected_fields,
    const tw::TableMetadataView& view, Options options, Sleeper sleeper = {});

// Every table of the dataset, in service order.
odbc_internal::StatusRecordOr<std::vector<tw::ListFormatTable>> ListAllTables(
    tw::TableClient& client, const std::string& project_id,
    const std::string& dataset_id, Options options);

// The projects the credentials can see, through the REST listing.
odbc_internal::StatusRecordOr<std::vector<tw::Project>> ListAllProjects(
    tw::ProjectClient& client, Options options);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CATALOG_OPERATIONS_H_
