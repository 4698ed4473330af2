/*
 * Forwards the driver's service operations to free functions and client objects, and turns a
 * missing client, project or resource-manager client into an error before anything is sent.
 * Operations first test the held clients, then pass their options through `Bounded`, which
 * attaches the time limit that applies, and hand over the matching client, with the shared sleeper
 * where the callee waits. Token fetching takes another path: it uses the token generator, puts the
 * limit into the thread's current options and repeats short refusals itself. The sleeper and clock
 * are settled at construction and serve all calls; the connection time-out is an atomic that is
 * read anew when a call starts.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "cloud/internal/transport_failure.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_with_retry.h"
#include "cloud/odbc/tw_driver/internal/client_interface/project_operations.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

// More attempts for a token endpoint that answered "try later".
constexpr int kTokenFetchRetries = 3;

// 503 and 429 from the token endpoint; a service never reached has its own
// bound and is not repeated here.
bool IsTransientTokenFailure(const Status& status) {
  // The status code alone does not decide. A cancelled call or an expired deadline has to end the
  // attempts at once, whatever code it carries, or the fetch would go on waiting after its caller
  // has given up.
  return (status.code() == StatusCode::kUnavailable ||
          status.code() == StatusCode::kResourceExhausted) &&
         !internal::IsServiceUnreachable(status) &&
         !internal::IsCallCancelled(status) &&
         !internal::IsCallDeadlineExpired(status);
}

Sleeper RealSleeperUnlessGiven(Sleeper sleeper) {
  if (sleeper) return sleeper;
  return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

// Keeps `clock_` non-null for objects made without a clock, including those made by the protected
// constructor.
std::shared_ptr<internal::SteadyClock> RealClockUnlessGiven(
    std::shared_ptr<internal::SteadyClock> clock) {
  if (clock) return clock;
  return std::make_shared<internal::SteadyClock>();
}

// Also the answer of `GetOAuth2Token` when there is no token generator, since an object made
// without clients lacks both.
odbc_internal::StatusRecord NoClients() {
  return odbc_internal::StatusRecord("HY000",
                                     "The service client holds no clients");
}

// A query or job needs a project, and the connection may have been made
// without one.
odbc_internal::StatusRecord NoProject() {
  // `Query`, `PostQuery` and `InsertJob` return this for an empty project id, after the check for
  // clients and before any request leaves.
  return odbc_internal::StatusRecord(
      "HY000",
      "No project to run the statement in: give the project in the Catalog "
      "key of the connection string or data source, or set "
      "SQL_ATTR_CURRENT_CATALOG on the connection");
}

// The case of a client built by the shorter constructor: its REST listing works, but a listing
// through the resource manager has nothing to call.
odbc_internal::StatusRecord NoResourceManagerClients() {
  return odbc_internal::StatusRecord(
      "HY000", "The service client holds no resource-manager clients");
}

}  // namespace

// Defined here because the header only declares it. The constructor fills it by position, so a new
// or moved field needs the same change in that brace list. The three optionals stay empty unless
// the longer constructor sets them.
struct ODBCTWClient::Clients {
  tw::DatasetClient dataset;
  tw::TarnwellJobClient job;
  tw::ProjectClient project;
  tw::TableClient table;
  std::optional<resourcemanager_v3::ProjectsClient> projects;
  std::optional<serviceusage_v1::ServiceUsageClient> service_usage;
  std::optional<tarnwell_storage_v1::TarnwellReadClient> read;
};

ODBCTWClient::ODBCTWClient(
    tw::DatasetClient dataset_client, tw::TarnwellJobClient job_client,
    tw::ProjectClient project_client, tw::TableClient table_client,
    std::shared_ptr<oauth2::AccessTokenGenerator> token_generator,
    Sleeper sleeper, std::shared_ptr<internal::SteadyClock> clock)
    : clients_(new Clients{std::move(dataset_client), std::move(job_client),
                           std::move(project_client), std::move(table_client),
                           std::nullopt, std::nullopt, std::nullopt}),
      token_generator_(std::move(token_generator)),
      sleeper_(RealSleeperUnlessGiven(std::move(sleeper))),
      clock_(RealClockUnlessGiven(std::move(clock))) {}

// Delegates for everything the two constructors have in common, so the sleeper and clock defaults
// are applied in one place.
ODBCTWClient::ODBCTWClient(
    tw::DatasetClient dataset_client, tw::TarnwellJobClient job_client,
    tw::ProjectClient project_client,
    resourcemanager_v3::ProjectsClient projects_client,
    serviceusage_v1::ServiceUsageClient service_usage_client,
    tw::TableClient table_client,
    tarnwell_storage_v1::TarnwellReadClient read_client,
    std::shared_ptr<oauth2::AccessTokenGenerator> token_generator,
    Sleeper sleeper, std::shared_ptr<internal::SteadyClock> clock)
    : ODBCTWClient(std::move(dataset_client), std::move(job_client),
                   std::move(project_client), std::move(table_client),
                   std::move(token_generator), std::move(sleeper),
                   std::move(clock)) {
  // The delegated constructor has finished by now, so `clients_` is allocated and its empty
  // optionals can be assigned.
  clients_->projects = std::move(projects_client);
  clients_->service_usage = std::move(service_usage_client);
  clients_->read = std::move(read_client);
}

// Leaves `clients_` and `token_generator_` null; the operations test for that and return an error
// instead of dereferencing them.
ODBCTWClient::ODBCTWClient(Sleeper sleeper,
                           std::shared_ptr<internal::SteadyClock> clock)
    : sleeper_(RealSleeperUnlessGiven(std::move(sleeper))),
      clock_(RealClockUnlessGiven(std::move(clock))) {}

// Must stay in this file: destroying the `unique_ptr` needs the complete `Clients`, which the
// header does not have.
ODBCTWClient::~ODBCTWClient() = default;

// The thread's own bound comes first, and the connection time-out counts only outside one. With no
// thread bound and a time-out of 30, the options gain a connection bound of 30 seconds; with 0
// they come back unchanged.
Options ODBCTWClient::Bounded(Options options) const {
  if (!CurrentCallBound()) {
    // Loaded once, so the zero test and the bound see the same value even if another thread sets
    // the time-out in between.
    const auto seconds = connection_timeout_seconds_.load();
    // A bound already in the options is kept. `ListAllProjects` relies on this: with a parent set,
    // its options pass through here twice, and the second pass must not replace the first bound
    // with a new one.
    if (seconds != 0 && !options.has<internal::CallControlOption>()) {
      options.set<internal::CallControlOption>(
          MakeCallBound(BoundKind::kConnection, seconds));
    }
    return options;
  }
  return WithCallBound(std::move(options));
}

RecordOr<std::vector<tw::ListFormatDataset>> ODBCTWClient::FilterDatasets(
    const std::string& project_id, const DatasetFilter& filter,
    Options options) {
  if (!clients_) return NoClients();
  // The namespace is spelled out because the plain name would find this member function and not
  // the free one. The same holds for the other forwarding calls.
  return odbc_tarnwell_client_interface::FilterDatasets(
      clients_->dataset, project_id, filter, Bounded(std::move(options)));
}

RecordOr<tw::Table> ODBCTWClient::GetTable(
    const std::string& project_id, const std::string& dataset_id,
    const std::string& table_id,
    const std::vector<std::string>& selected_fields,
    const tw::TableMetadataView& view, Options options) {
  if (!clients_) return NoClients();
  // The sleeper goes along for the waits between retries; the dataset, table and project listings
  // are given none.
  return odbc_tarnwell_client_interface::GetTable(
      clients_->table, project_id, dataset_id, table_id, selected_fields, view,
      Bounded(std::move(options)), sleeper_);
}

RecordOr<std::vector<tw::ListFormatTable>> ODBCTWClient::ListAllTables(
    const std::string& project_id, const std::string& dataset_id,
    Options options) {
  if (!clients_) return NoClients();
  return odbc_tarnwell_client_interface::ListAllTables(
      clients_->table, project_id, dataset_id, Bounded(std::move(options)));
}

RecordOr<std::vector<tw::Project>> ODBCTWClient::ListAllProjects(
    Options options) {
  if (!list_projects_parent_.empty()) {
    // Goes through the virtual overload, which also makes the check for clients, so a subclass
    // that overrides the longer form sees this call too.
    return ListAllProjects(Bounded(std::move(options)), list_projects_parent_, "",
                           true);
  }
  if (!clients_) return NoClients();
  return odbc_tarnwell_client_interface::ListAllProjects(clients_->project,
                                                         Bounded(std::move(options)));
}

RecordOr<std::vector<tw::Project>> ODBCTWClient::ListAllProjects(
    Options options, const std::string& parent, const std::string& query,
    bool use_resource_manager) {
  if (!clients_) return NoClients();
  if (!use_resource_manager) {
    return odbc_tarnwell_client_interface::ListAllProjects(clients_->project,
                                                           Bounded(std::move(options)));
  }
  // Both are needed: the listing finds the projects and service usage tells which are enabled.
  if (!clients_->projects || !clients_->service_usage) {
    return NoResourceManagerClients();
  }
  // A parent outranks the query, which is then dropped. With parent "folders/1" and query "q" the
  // listing under the folder runs and "q" is not used.
  if (!parent.empty()) {
    return ListAllProjectsRM(*clients_->projects, *clients_->service_usage,
                             parent, Bounded(std::move(options)));
  }
  return SearchProjectsRM(*clients_->projects, *clients_->service_usage, query,
                          Bounded(std::move(options)));
}

RecordOr<AccessToken> ODBCTWClient::GetOAuth2Token() {
  if (!token_generator_) return NoClients();
  // The token fetch reads the bound from the thread's current options.
  std::optional<internal::OptionsSpan> span;
  // The span is declared outside this block so that it lasts until the method returns and covers
  // the repeated fetches too. Without any bound the thread's options are left alone.
  if (CurrentCallBound() || connection_timeout_seconds_ != 0) {
    span.emplace(internal::MergeOptions(
        Bounded(Options{}), internal::CurrentOptions()));
  }
  auto token = token_generator_->GetToken();
  // The credentials never repeat a grant; a token endpoint that answers
  // "try later" gets a few more attempts here, within the call's bound.
  std::chrono::milliseconds delay(kRetryInitialDelayMs);
  // Three retries make at most four `GetToken` calls. The waits double from the initial delay, d,
  // 2d, 4d, each held to the maximum; a success or a lasting failure ends the loop at once.
  for (int retry = 0; retry < kTokenFetchRetries && !token.ok() &&
                      IsTransientTokenFailure(token.status());
       ++retry) {
    call_with_retry_internal::SleepFor(sleeper_, delay);
    // Checked after the wait, since the bound may have run out or been cancelled meanwhile.
    // Leaving here keeps the last failed answer in `token`, and that failure is what the caller
    // gets.
    if (const auto& bound = CurrentCallBound()) {
      if (!bound->Check().ok()) break;
    }
    delay = std::min(delay * 2, std::chrono::milliseconds(kRetryMaximumDelayMs));
    token = token_generator_->GetToken();
  }
  if (!token.ok()) return ConvertStatusToStatusRecord(token.status());
  return *std::move(token);
}

RecordOr<tw::PostQueryResults> ODBCTWClient::Query(
    const std::string& project_id, const tw::QueryRequest& request,
    Options options) {
  if (!clients_) return NoClients();
  if (project_id.empty()) return NoProject();
  return odbc_tarnwell_client_interface::Query(
      clients_->job, project_id, request, Bounded(std::move(options)), sleeper_);
}

RecordOr<tw::PostQueryResults> ODBCTWClient::PostQuery(
    const tw::PostQueryRequest& request, Options options) {
  if (!clients_) return NoClients();
  // Here the project travels inside the request, so the check reads it from there.
  if (request.project_id.empty()) return NoProject();
  return odbc_tarnwell_client_interface::Query(clients_->job, request,
                                               Bounded(std::move(options)), sleeper_);
}

RecordOr<tw::Job> ODBCTWClient::InsertJob(const std::string& project_id,
                                          const tw::Job& job,
                                          Options options) {
  if (!clients_) return NoClients();
  if (project_id.empty()) return NoProject();
  return odbc_tarnwell_client_interface::InsertJob(
      clients_->job, project_id, job, Bounded(std::move(options)), sleeper_);
}

RecordOr<tw::Job> ODBCTWClient::GetJob(const std::string& project_id,
                                       const std::string& job_id,
                                       const std::string& location,
                                       Options options) {
  if (!clients_) return NoClients();
  return odbc_tarnwell_client_interface::GetJob(
      clients_->job, project_id, job_id, location, std::move(options),
      sleeper_);
}

tarnwell_storage_v1::TarnwellReadClient* ODBCTWClient::ReadClient() {
  if (!clients_ || !clients_->read) return nullptr;
  // Points into `clients_`: the caller does not own it and must not use it after this object is
  // gone.
  return &*clients_->read;
}

RecordOr<tw::Job> ODBCTWClient::CancelJob(const std::string& project_id,
                                          const std::string& job_id,
                                          const std::string& location,
                                          Options options) {
  if (!clients_) return NoClients();
  return odbc_tarnwell_client_interface::CancelJob(
      clients_->job, project_id, job_id, location, Bounded(std::move(options)),
      sleeper_);
}

RecordOr<std::vector<tw::ListFormatJob>> ODBCTWClient::ListAllJobs(
    const std::string& project_id, const std::string& parent_job_id,
    Options options) {
  if (!clients_) return NoClients();
  // An empty project id is not tested here; the called function refuses it without sending a
  // request.
  return odbc_tarnwell_client_interface::ListAllJobs(
      clients_->job, project_id, parent_job_id, Bounded(std::move(options)));
}

StatusOr<tw::GetQueryResults> ODBCTWClient::QueryResults(
    const tw::GetQueryResultsRequest& request, Options options) {
  if (!clients_) {
    // This method returns the library's `Status` and not a diagnostic record, so the missing
    // clients are reported in that form. The call below goes straight to the job client, with no
    // retry or sleeper of this class.
    return Status(StatusCode::kFailedPrecondition,
                  "The service client holds no clients");
  }
  return clients_->job.QueryResults(request, Bounded(std::move(options)));
}

RecordOr<tw::GetQueryResults> ODBCTWClient::GetAllQueryResults(
    const std::string& project_id, const std::string& job_id,
    const std::string& location, std::int64_t timeout_ms, Options options,
    std::function<bool()> cancelled) {
  if (!clients_) return NoClients();
  // The sleeper and the clock belong together: waits happen on one and the time-out is measured on
  // the other. A test that fakes one should fake both, or waiting would not bring the time-out
  // nearer.
  return odbc_tarnwell_client_interface::GetAllQueryResults(
      clients_->job, project_id, job_id, location, timeout_ms,
      Bounded(std::move(options)), sleeper_, clock_, std::move(cancelled));
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
