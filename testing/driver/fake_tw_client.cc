/*
 * Stands in for the service client: each operation flattens its arguments to strings, has Record
 * log them, and returns what that operation's own responder gives from Next. Requests whose
 * details the flat record would lose are also kept whole, in posted_ and inserted_, and the latest
 * cancellation callback is kept too. mu_ guards this recorded state, and the accessors return
 * copies taken under it.
 */
#include "testing/driver/fake_tw_client.h"

#include "absl/strings/str_join.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

// The returned copy is what a handler receives, so the order of arguments is a contract:
// FakeCatalog reads them by index. The lock ends with this method, before Next runs, so a handler
// may call calls() without deadlock.
FakeTWCall FakeTWClient::Record(std::string operation,
                                std::vector<std::string> arguments,
                                const Options& options,
                                const tw::QueryRequest* request) {
  FakeTWCall call;
  call.operation = std::move(operation);
  call.arguments = std::move(arguments);
  call.max_retries = options.get<ci::MaxRetriesOption>();
  // Only Query and PostQuery pass a request; for other operations the parameter fields keep their
  // defaults.
  if (request != nullptr) {
    call.parameter_mode = request->parameter_mode;
    for (const auto& p : request->query_parameters) {
      // A parameter id of type INT64 with value 5 is recorded as "id=INT64:5"; with an empty name
      // it becomes "=INT64:5".
      call.parameters.push_back(p.name + "=" + p.parameter_type.type + ":" +
                                p.parameter_value.value);
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(call);
  return call;
}

std::vector<FakeTWCall> FakeTWClient::calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

ci::RecordOr<std::vector<tw::ListFormatDataset>> FakeTWClient::FilterDatasets(
    const std::string& project_id, const ci::DatasetFilter& filter,
    Options options) {
  return filter_datasets_.Next(Record(
      "FilterDatasets",
      {project_id, filter.filter, filter.all_datasets ? "true" : "false"},
      options));
}

ci::RecordOr<tw::Table> FakeTWClient::GetTable(
    const std::string& project_id, const std::string& dataset_id,
    const std::string& table_id,
    const std::vector<std::string>& selected_fields,
    const tw::TableMetadataView& view, Options options) {
  // The fields a and b are joined into the single argument "a,b". An empty list still takes its
  // place as an empty string, so the view stays at position 4.
  return get_table_.Next(Record("GetTable",
                                {project_id, dataset_id, table_id,
                                 absl::StrJoin(selected_fields, ","),
                                 view.value},
                                options));
}

ci::RecordOr<std::vector<tw::ListFormatTable>> FakeTWClient::ListAllTables(
    const std::string& project_id, const std::string& dataset_id,
    Options options) {
  return list_all_tables_.Next(
      Record("ListAllTables", {project_id, dataset_id}, options));
}

ci::RecordOr<std::vector<tw::Project>> FakeTWClient::ListAllProjects(
    Options options) {
  return list_all_projects_.Next(Record("ListAllProjects", {}, options));
}

ci::RecordOr<AccessToken> FakeTWClient::GetOAuth2Token() {
  // The interface passes no options here, so the recorded retry limit is whatever an empty Options
  // yields.
  return get_oauth2_token_.Next(Record("GetOAuth2Token", {}, Options{}));
}

ci::RecordOr<tw::PostQueryResults> FakeTWClient::Query(
    const std::string& project_id, const tw::QueryRequest& request,
    Options options) {
  return query_.Next(
      Record("Query", {project_id, request.query}, options, &request));
}

ci::RecordOr<tw::PostQueryResults> FakeTWClient::PostQuery(
    const tw::PostQueryRequest& request, Options options) {
  {
    // The inner scope must end before Record, which takes the same non-recursive mutex and would
    // otherwise deadlock. Storing the request first also lets a PostQuery handler find it in
    // posted().
    std::lock_guard<std::mutex> lock(mu_);
    posted_.push_back(request);
  }
  return post_query_.Next(
      Record("PostQuery", {request.project_id, request.query_request.query},
             options, &request.query_request));
}

ci::RecordOr<tw::Job> FakeTWClient::InsertJob(const std::string& project_id,
                                              const tw::Job& job,
                                              Options options) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The whole job is kept because the call record holds only its project and query text.
    inserted_.push_back(job);
  }
  return insert_job_.Next(Record(
      "InsertJob", {project_id, job.configuration.query.query}, options));
}

ci::RecordOr<tw::Job> FakeTWClient::GetJob(const std::string& project_id,
                                           const std::string& job_id,
                                           const std::string& location,
                                           Options options) {
  return get_job_.Next(
      Record("GetJob", {project_id, job_id, location}, options));
}

ci::RecordOr<tw::Job> FakeTWClient::CancelJob(const std::string& project_id,
                                              const std::string& job_id,
                                              const std::string& location,
                                              Options options) {
  return cancel_job_.Next(
      Record("CancelJob", {project_id, job_id, location}, options));
}

ci::RecordOr<std::vector<tw::ListFormatJob>> FakeTWClient::ListAllJobs(
    const std::string& project_id, const std::string& parent_job_id,
    Options options) {
  return list_all_jobs_.Next(
      Record("ListAllJobs", {project_id, parent_job_id}, options));
}

// Errors come back as a plain Status here, while the other operations return a RecordOr. The page
// token is recorded last, so a test can tell the requests for successive pages apart.
StatusOr<tw::GetQueryResults> FakeTWClient::QueryResults(
    const tw::GetQueryResultsRequest& request, Options options) {
  return query_results_.Next(Record(
      "QueryResults",
      {request.project_id, request.job_id, request.location, request.page_token},
      options));
}

ci::RecordOr<tw::GetQueryResults> FakeTWClient::GetAllQueryResults(
    const std::string& project_id, const std::string& job_id,
    const std::string& location, std::int64_t timeout_ms, Options options,
    std::function<bool()> cancelled) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The callback is stored, not called, and each new call replaces it. The call record does not
    // mention it, so last_cancelled() is the way to reach it.
    last_cancelled_ = cancelled;
  }
  return get_all_query_results_.Next(
      Record("GetAllQueryResults",
             {project_id, job_id, location, std::to_string(timeout_ms)},
             options));
}

std::vector<tw::Job> FakeTWClient::inserted() const {
  std::lock_guard<std::mutex> lock(mu_);
  return inserted_;
}

std::vector<tw::PostQueryRequest> FakeTWClient::posted() const {
  std::lock_guard<std::mutex> lock(mu_);
  return posted_;
}

// Returning a copy lets the test run the callback after the lock is released. It can be empty if
// the caller passed an empty function, so test it before calling.
std::function<bool()> FakeTWClient::last_cancelled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return last_cancelled_;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
