// The one object through which the driver reaches the service. A
// connection owns one, made by `CreateTWClient`, and shares it with its
// statements; the catalog functions and statement execution call its
// operations from several threads at once. It holds one client per service
// connection and forwards each operation to the function that owns the
// logic; it adds no check, lock or log of its own.
//
// The operations are virtual and a protected constructor makes an object
// without clients, so tests can put a double (`FakeTWClient`) in its place.
// Waits between retries go through the sleeper given at construction.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_ODBC_TW_CLIENT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_ODBC_TW_CLIENT_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/access_token.h"
#include "cloud/internal/clock.h"
#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_with_retry.h"
#include "cloud/odbc/tw_driver/internal/client_interface/catalog_operations.h"
#include "cloud/odbc/tw_driver/internal/client_interface/job_operations.h"
#include "cloud/odbc/tw_driver/internal/client_interface/rest_connection_opener.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/options.h"
#include "cloud/resourcemanager/v3/projects_client.h"
#include "cloud/serviceusage/v1/service_usage_client.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

template <typename T>
using RecordOr = odbc_internal::StatusRecordOr<T>;

class ODBCTWClient {
 public:
  // An empty sleeper blocks the calling thread; a null clock is the real
  // steady clock.
  ODBCTWClient(tw::DatasetClient dataset_client, tw::TarnwellJobClient job_client,
               tw::ProjectClient project_client, tw::TableClient table_client,
               std::shared_ptr<oauth2::AccessTokenGenerator> token_generator,
               Sleeper sleeper = {},
               std::shared_ptr<internal::SteadyClock> clock = {});
  // With the resource-manager projects and service-usage clients that the
  // listings under a parent and the searches use, and the storage read
  // client, which is held and not called.
  ODBCTWClient(tw::DatasetClient dataset_client, tw::TarnwellJobClient job_client,
               tw::ProjectClient project_client,
               resourcemanager_v3::ProjectsClient projects_client,
               serviceusage_v1::ServiceUsageClient service_usage_client,
               tw::TableClient table_client,
               tarnwell_storage_v1::TarnwellReadClient read_client,
               std::shared_ptr<oauth2::AccessTokenGenerator> token_generator,
               Sleeper sleeper = {},
               std::shared_ptr<internal::SteadyClock> clock = {});
  virtual ~ODBCTWClient();

  ODBCTWClient(const ODBCTWClient&) = delete;
  ODBCTWClient& operator=(const ODBCTWClient&) = delete;

  // The datasets of a project, all pages, in service order.
  virtual RecordOr<std::vector<tw::ListFormatDataset>> FilterDatasets(
      const std::string& project_id, const DatasetFilter& filter,
      Options options);
  // One table, retried as the options' `MaxRetriesOption` allows.
  virtual RecordOr<tw::Table> GetTable(
      const std::string& project_id, const std::string& dataset_id,
      const std::string& table_id,
      const std::vector<std::string>& selected_fields,
      const tw::TableMetadataView& view, Options options);
  // The tables of a dataset, all pages, in service order.
  virtual RecordOr<std::vector<tw::ListFormatTable>> ListAllTables(
      const std::string& project_id, const std::string& dataset_id,
      Options options);
  // The projects the credentials can see: with a list-projects parent set,
  // the enabled projects under it (resource manager), else the REST listing.
  virtual RecordOr<std::vector<tw::Project>> ListAllProjects(Options options);
  // Without `use_resource_manager` the REST listing; with it, the enabled
  // projects under `parent`, or (no parent) those `query` finds.
  virtual RecordOr<std::vector<tw::Project>> ListAllProjects(
      Options options, const std::string& parent, const std::string& query,
      bool use_resource_manager);
  // Set while the connection is being made, read afterwards.
  void SetListProjectsParent(std::string parent) {
    list_projects_parent_ = std::move(parent);
  }
  const std::string& ListProjectsParent() const {
    return list_projects_parent_;
  }
  // Fetches an access token, proving the credentials against the service.
  virtual RecordOr<AccessToken> GetOAuth2Token();
  // How the connect opens the REST connection ahead (none: it does not).
  using RestConnectionOpenerFactory =
      std::function<std::unique_ptr<RestConnectionOpener>()>;
  void SetRestConnectionOpenerFactory(RestConnectionOpenerFactory factory) {
    open_rest_connection_ = std::move(factory);
  }
  // Starts opening the REST connection (building a client starts nothing).
  void StartOpeningRestConnection() {
    if (open_rest_connection_ && !rest_connection_opener_) {
      rest_connection_opener_ = open_rest_connection_();
    }
  }
  // OK, or the failure of a REST endpoint that could not be reached at
  // all; waits at most `wait` for a connection still being set up.
  Status AwaitRestConnection(std::chrono::milliseconds wait) {
    return rest_connection_opener_
               ? rest_connection_opener_->AwaitConnection(wait)
               : Status();
  }

  // Runs a query (jobs.query), retried as `MaxRetriesOption` allows.
  virtual RecordOr<tw::PostQueryResults> Query(
      const std::string& project_id, const tw::QueryRequest& request,
      Options options);
  virtual RecordOr<tw::PostQueryResults> PostQuery(
      const tw::PostQueryRequest& request, Options options);
  virtual RecordOr<tw::Job> InsertJob(const std::string& project_id,
                                      const tw::Job& job, Options options);
  // One job (jobs.get), retried as `MaxRetriesOption` allows.
  virtual RecordOr<tw::Job> GetJob(const std::string& project_id,
                                   const std::string& job_id,
                                   const std::string& location,
                                   Options options);
  virtual RecordOr<tw::Job> CancelJob(const std::string& project_id,
                                      const std::string& job_id,
                                      const std::string& location,
                                      Options options);
  virtual RecordOr<std::vector<tw::ListFormatJob>> ListAllJobs(
      const std::string& project_id, const std::string& parent_job_id,
      Options options);
  // One page of results, the client library's answer unchanged.
  virtual StatusOr<tw::GetQueryResults> QueryResults(
      const tw::GetQueryResultsRequest& request, Options options);
  // Every page of a job's results merged; HYT00 once `timeout_ms` (when
  // positive) has passed on the client's clock, HY008 once `cancelled`
  // says so.
  virtual RecordOr<tw::GetQueryResults> GetAllQueryResults(
      const std::string& project_id, const std::string& job_id,
      const std::string& location, std::int64_t timeout_ms, Options options,
      std::function<bool()> cancelled = {});

  // The storage read client, which the large-results path reads through;
  // null when this client was made without one.
  virtual tarnwell_storage_v1::TarnwellReadClient* ReadClient();

  // SQL_ATTR_CONNECTION_TIMEOUT: bounds each operation called outside any
  // bound of the thread (a statement's execution or fetch, a connect);
  // past it the operation fails with HYT01. 0: no bound.
  void SetConnectionTimeout(std::uint64_t seconds) {
    connection_timeout_seconds_ = seconds;
  }

  const Sleeper& sleeper() const { return sleeper_; }
  const std::shared_ptr<internal::SteadyClock>& clock() const {
    return clock_;
  }

 protected:
  // For doubles: no clients; the operations of this class then fail.
  explicit ODBCTWClient(Sleeper sleeper = {},
                        std::shared_ptr<internal::SteadyClock> clock = {});

 private:
  struct Clients;
  // `options` with the thread's bound, else a bound of the connection
  // time-out when one is set.
  Options Bounded(Options options) const;

  std::unique_ptr<Clients> clients_;
  std::shared_ptr<oauth2::AccessTokenGenerator> token_generator_;
  Sleeper sleeper_;
  std::shared_ptr<internal::SteadyClock> clock_;
  std::string list_projects_parent_;
  std::atomic<std::uint64_t> connection_timeout_seconds_{0};
  RestConnectionOpenerFactory open_rest_connection_;
  std::unique_ptr<RestConnectionOpener> rest_connection_opener_;
};

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_ODBC_TW_CLIENT_H_
