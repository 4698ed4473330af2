#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"

#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

constexpr char kNoClient[] =
    "Invalid or null TW Client within the connection handle";
constexpr char kBroken[] = "Connection to the data source is broken";
constexpr std::uint64_t kCancelJobTimeoutSeconds = 10;

Options CallOptions(const ConnectionHandle& connection) {
  return Options{}.set<ci::MaxRetriesOption>(
      connection.dsn_configuration.MaxRetries);
}

}  // namespace

StatusRecord MakeCanceledRecord() {
  return StatusRecord("HY008", "Operation canceled");
}

StatusRecordOr<tw::PostQueryResults> PostQueryWithoutResults(
    const std::shared_ptr<ci::ODBCTWClient>& client,
    const tw::PostQueryRequest& request, Options options) {
  if (!client) {
    TW_LOG(ERROR) << "PostQueryWithoutResults:: " << kNoClient << ".";
    return StatusRecord(odbc_internal::SqlStateHY000(), kNoClient);
  }
  auto results = client->PostQuery(request, std::move(options));
  if (!results.ok()) {
    TW_LOG(ERROR) << "PostQueryWithoutResults::PostQuery:: "
                  << results.record_or_success().message;
  }
  return results;
}

StatusRecordOr<tw::PostQueryResults> PostQueryWithoutResults(
    ConnectionHandle* connection, const tw::PostQueryRequest& request) {
  if (connection == nullptr || !connection->connected) {
    TW_LOG(ERROR) << "PostQueryWithoutResults:: " << kBroken << ".";
    return StatusRecord(odbc_internal::SqlState08S01(), kBroken);
  }
  // Held for the call: a reconnect may replace the connection's client.
  std::shared_ptr<ci::ODBCTWClient> client = connection->client;
  auto results =
      PostQueryWithoutResults(client, request, CallOptions(*connection));
  if (results.ok() && connection->session_id.empty() &&
      !results->session_info.session_id.empty()) {
    connection->session_id = results->session_info.session_id;
  }
  return results;
}

StatusRecordOr<QueryResultsHolder> FetchTWData(
    StatementHandle* statement, const tw::PostQueryRequest& request,
    const std::function<bool()>& cancelled) {
  const auto stop = [statement, &cancelled] {
    return statement->cancel_requested.load() || (cancelled && cancelled());
  };
  // Work canceled before it reached the service sends nothing.
  if (stop()) return MakeCanceledRecord();
  auto posted = PostQueryWithoutResults(statement->connection, request);
  if (!posted.ok()) return posted.record_or_success();
  tw::PostQueryResults& response = *posted;

  tw::PostQueryRequest working = request;
  const tw::JobReference& reference = response.job_reference;
  if (!reference.location.empty()) {
    working.query_request.location = reference.location;
  }
  if (!reference.project_id.empty()) working.project_id = reference.project_id;
  if (!statement->prepared_job.has_value()) {
    tw::Job job;
    job.job_reference = reference;
    job.statistics.job_query_stats.statement_type = response.statement_type;
    job.statistics.job_query_stats.schema = response.schema;
    statement->prepared_job = std::move(job);
    if (!response.schema.fields.empty()) {
      DescriptorHandle* ird =
          statement->GetDescriptorHandle(kImplementationRowDescriptor);
      ird->connection = statement->connection;
      ird->UnbindAllDescriptorRecordsFrom(0);
      // A column that cannot be described does not stop the execution.
      StatementHandle::PopulateIrd(ird, response.schema.fields, {}, false);
    }
  }
  // Paging and cancelling address the job the service made, where it runs.
  statement->query_request = working;
  statement->job_reference = reference;

  QueryResultsHolder holder;
  holder.num_dml_affected_rows = response.num_dml_affected_rows;
  holder.job_reference = reference;
  statement->job_id = reference.job_id;
  statement->page_token = response.page_token;
  if (response.job_complete) {
    holder.results = std::move(response);
    return holder;
  }

  auto page = FetchNextPageOfQueryResults(MakePageReadContext(*statement),
                                          statement->page_token, stop);
  if (!page.ok()) {
    StatusRecord failure = page.record_or_success();
    TW_LOG(ERROR) << "FetchTWData::FetchNextPageOfQueryResults:: "
                  << failure.message;
    // A canceled or timed-out job is cancelled at the service too.
    if (failure.sql_state == "HY008" ||
        failure.sql_state == odbc_internal::SqlStateHYT00()) {
      auto cancel = CancelTWJob(statement->connection, reference);
      if (!cancel.ok()) {
        TW_LOG(ERROR) << "FetchTWData::CancelTWJob:: "
                      << cancel.record_or_success().message;
      }
    }
    return failure;
  }
  statement->page_token = page->page_token;
  holder.num_dml_affected_rows = page->num_dml_affected_rows;
  holder.results = std::move(*page);
  return holder;
}

StatusRecordOr<tw::Job> CancelTWJob(ConnectionHandle* connection,
                                    const tw::JobReference& job) {
  const auto refuse = [](const char* state, const char* message) {
    TW_LOG(ERROR) << "CancelTWJob:: " << message << ".";
    return StatusRecord(state, message);
  };
  if (job.job_id.empty()) return refuse("HY000", "Invalid or empty job id");
  if (connection == nullptr || !connection->connected) {
    return refuse("08S01", kBroken);
  }
  std::shared_ptr<ci::ODBCTWClient> client = connection->client;
  if (!client) return refuse("HY000", kNoClient);
  // Often sent after the statement's own bound ended the work: bounded by
  // the connection time-out, else by a short bound of its own.
  const auto timeout =
      connection->integer_attributes.find(SQL_ATTR_CONNECTION_TIMEOUT);
  const bool has_timeout = timeout != connection->integer_attributes.end() &&
                           timeout->second != 0;
  ci::CallBoundScope bounded(
      has_timeout ? nullptr
                  : ci::MakeCallBound(ci::BoundKind::kConnection,
                                      kCancelJobTimeoutSeconds));
  const std::string project = job.project_id.empty()
                                  ? connection->dsn_configuration.Catalog
                                  : job.project_id;
  if (project.empty()) {
    return refuse("HY000", "Invalid or empty catalog in connection handle");
  }
  return client->CancelJob(project, job.job_id, job.location,
                           CallOptions(*connection));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
