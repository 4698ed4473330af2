/*
 * Sends catalog requests through the REST clients and turns the answers into vectors, a table or a
 * diagnostic record. Each function fills a request, passes it to its client and converts a failed
 * status with `ConvertStatusToStatusRecord`. The listings walk a stream in which every element is
 * either an entry or an error, and they stop at the first error. `GetTable` is the one call that
 * runs under `CallWithRetry`. No state is kept between calls; the caller owns the clients.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/catalog_operations.h"

#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/log_text.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

// Collects a stream; the first error ends it and drops what was gathered.
template <typename T, typename Stream>
odbc_internal::StatusRecordOr<std::vector<T>> Collect(
    Stream stream, const char* operation, bool log_entries) {
  // A failure return abandons this vector, so a caller gets either the complete listing or a
  // record and can't mistake a partial list for a full one.
  std::vector<T> items;
  for (auto& element : stream) {
    if (!element.ok()) {
      TW_LOG(ERROR) << operation << ":: " << element.status().message();
      return ConvertStatusToStatusRecord(element.status());
    }
    // Logging has to come before the `push_back` below, which moves the entry out and leaves
    // `element` with unspecified contents.
    if (log_entries) {
      TW_LOG(INFO) << operation
                   << ":: Response body: " << ModelJson(*element);
    }
    items.push_back(*std::move(element));
  }
  return items;
}

}  // namespace

odbc_internal::StatusRecordOr<std::vector<tw::ListFormatDataset>>
FilterDatasets(tw::DatasetClient& client, const std::string& project_id,
               const DatasetFilter& filter, Options options) {
  tw::ListDatasetsRequest request;
  request.project_id = project_id;
  request.all_datasets = filter.all_datasets;
  // This is a page size and not a limit on the result: 2500 datasets arrive as pages of 1000, 1000
  // and 500, and `Collect` joins them.
  request.max_results = kListPageSize;
  request.filter = filter.filter;
  // The request is written once per listing, whatever the number of pages, while `Collect` writes
  // one line per entry. A listing of 2500 datasets therefore adds 2501 info lines.
  TW_LOG(INFO) << "FilterDatasets:: Request body: " << DebugText(request);
  return Collect<tw::ListFormatDataset>(
      client.ListDatasets(request, std::move(options)), "FilterDatasets",
      true);
}

odbc_internal::StatusRecordOr<tw::Table> GetTable(
    tw::TableClient& client, const std::string& project_id,
    const std::string& dataset_id, const std::string& table_id,
    const std::vector<std::string>& selected_fields,
    const tw::TableMetadataView& view, Options options, Sleeper sleeper) {
  tw::GetTableRequest request;
  request.project_id = project_id;
  request.dataset_id = dataset_id;
  request.table_id = table_id;
  request.selected_fields = selected_fields;
  request.view = view;
  TW_LOG(INFO) << "GetTable:: Request body: " << DebugText(request);
  const auto max_retries = options.get<MaxRetriesOption>();
  // The lambda may run several times, so it uses `request` and `options` by reference and must not
  // move from them. With `MaxRetriesOption` at 2, two rate-limited answers followed by a good one
  // make three calls.
  auto result = CallWithRetry(
      [&] { return client.GetTable(request, options); }, "GetTable",
      max_retries, kRetryInitialDelayMs, kRetryMaximumDelayMs, kRetryScaling,
      std::move(sleeper));
  if (!result.ok()) {
    TW_LOG(WARNING) << "GetTable:: Request failed: " << result.status();
    return ConvertStatusToStatusRecord(result.status());
  }
  TW_LOG(INFO) << "GetTable:: Response body: " << ModelJson(*result);
  return *std::move(result);
}

odbc_internal::StatusRecordOr<std::vector<tw::ListFormatTable>> ListAllTables(
    tw::TableClient& client, const std::string& project_id,
    const std::string& dataset_id, Options options) {
  tw::ListTablesRequest request;
  request.project_id = project_id;
  request.dataset_id = dataset_id;
  request.max_results = kListPageSize;
  TW_LOG(INFO) << "ListAllTables:: Request body: " << DebugText(request);
  return Collect<tw::ListFormatTable>(
      client.ListTables(request, std::move(options)), "ListAllTables", true);
}

odbc_internal::StatusRecordOr<std::vector<tw::Project>> ListAllProjects(
    tw::ProjectClient& client, Options options) {
  tw::ListProjectsRequest request;
  request.max_results = kListPageSize;
  std::vector<tw::Project> projects;
  // This loop stands apart from `Collect`: its error line carries the extra `Project::` part, and
  // a successful run writes neither the request nor the entries to the log from here.
  for (auto& element : client.ListProjects(request, std::move(options))) {
    if (!element.ok()) {
      TW_LOG(ERROR) << "ListAllProjects::Project:: "
                    << element.status().message();
      // Returning here discards the projects of earlier pages, as `Collect` does for the other
      // listings.
      return ConvertStatusToStatusRecord(element.status());
    }
    projects.push_back(*std::move(element));
  }
  return projects;
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
