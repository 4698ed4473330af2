/*
 * Takes one query for a statement from submission to an installed result, and cancels jobs at the
 * service. RunQuery drives the path: SubmitQuery posts the request and records the job on the
 * statement, WaitForJobCompletion yields a CompletedJob, and InstallCompletedJob turns that into
 * statement state and a QueryResultsHolder. The order matters, because the query_request that
 * SubmitQuery stores supplies the project, location and time-out used by the wait. A wait that
 * ends in HY008 or HYT00 leads to CancelTWJob before the failure is returned.
 */
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"

#include <utility>
#include <variant>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
#include "cloud/odbc/tw_driver/internal/statement/scripts.h"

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
// In seconds, while kSubmitAnswerGrace is in milliseconds. It applies when the connection sets no
// time-out of its own.
constexpr std::uint64_t kCancelJobTimeoutSeconds = 10;
// Appended to the failure's own message, hence the leading colon.
constexpr char kSentAndMayHaveRun[] =
    ": the statement had been sent to the service and may have run";

// A submit that was stopped after its request went out: the application
// must not take the statement for one that never ran.
StatusRecord SentButUnanswered(StatusRecord failure) {
  // Only the cancel and time-out states gain the suffix. "Operation canceled" with HY008 becomes
  // "Operation canceled: the statement had been sent to the service and may have run", while a
  // failure with HY000 passes through unchanged.
  if (failure.sql_state == "HY008" ||
      failure.sql_state == odbc_internal::SqlStateHYT00()) {
    failure.message += kSentAndMayHaveRun;
  }
  return failure;
}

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
  // The connection overload hands its client over unchecked, so a connection that is marked
  // connected but holds no client ends here with HY000, not with 08S01.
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
  // Tested before the client is read, so a closed connection reports 08S01 even if it still holds
  // a client.
  if (connection == nullptr || !connection->connected) {
    TW_LOG(ERROR) << "PostQueryWithoutResults:: " << kBroken << ".";
    return StatusRecord(odbc_internal::SqlState08S01(), kBroken);
  }
  // Held for the call: a reconnect may replace the connection's client.
  std::shared_ptr<ci::ODBCTWClient> client = connection->client;
  auto results =
      PostQueryWithoutResults(client, request, CallOptions(*connection));
  // Only a successful answer is offered to the session, so a failed post leaves it as it was.
  // ConstructPostQueryRequest sends the adopted id with later queries.
  if (results.ok()) connection->session.Adopt(results->session_info.session_id);
  return results;
}

JobWaitLimits MakeStatementWaitLimits(const StatementHandle& statement,
                                      std::chrono::milliseconds timeout,
                                      std::function<bool()> cancelled) {
  std::shared_ptr<internal::SteadyClock> clock;
  // The deadline is counted on the client's own clock when there is one. A new steady clock serves
  // just a statement without a connection or a client.
  if (statement.connection != nullptr && statement.connection->client) {
    clock = statement.connection->client->clock();
  }
  if (!clock) clock = std::make_shared<internal::SteadyClock>();
  // The cancel flag goes in by address, so a cancel raised after this call can still be seen
  // during the wait. The statement therefore has to outlive the limits.
  return MakeJobWaitLimits(*clock, timeout, &statement.cancel_requested,
                           std::move(cancelled));
}

tw::PostQueryRequest RequestKeptByStatement(
    const tw::PostQueryRequest& request) {
  // Copying member by member means the parameter values are never duplicated, not even for a
  // moment. The price is that a member added to QueryRequest has to be added here as well, or
  // paging and cancelling will work with its default.
  const tw::QueryRequest& from = request.query_request;
  tw::PostQueryRequest kept;
  kept.project_id = request.project_id;
  kept.json_keys_to_omit = request.json_keys_to_omit;
  tw::QueryRequest& to = kept.query_request;
  to.query = from.query;
  to.kind = from.kind;
  to.parameter_mode = from.parameter_mode;
  to.location = from.location;
  to.request_id = from.request_id;
  to.query_results_format = from.query_results_format;
  to.dry_run = from.dry_run;
  to.preserve_nulls = from.preserve_nulls;
  to.use_query_cache = from.use_query_cache;
  to.use_legacy_sql = from.use_legacy_sql;
  to.create_session = from.create_session;
  to.max_results = from.max_results;
  to.maximum_bytes_billed = from.maximum_bytes_billed;
  to.timeout = from.timeout;
  to.connection_properties = from.connection_properties;
  to.labels = from.labels;
  to.default_dataset = from.default_dataset;
  to.format_options = from.format_options;
  to.job_creation_mode = from.job_creation_mode;
  return kept;
}

StatusRecordOr<tw::PostQueryResults> SubmitQuery(
    StatementHandle* statement, const tw::PostQueryRequest& request,
    const JobWaitLimits& limits) {
  // Work canceled before it reached the service sends nothing.
  if (limits.CancelRequested()) return MakeCanceledRecord();
  // Stays empty when the thread has no current bound. The post then runs under an empty bound, and
  // the sent() check below is skipped.
  ci::CallBound submit;
  if (const ci::CallBound& call = ci::CurrentCallBound()) {
    submit = internal::CallControl::WithGrace(call, kSubmitAnswerGrace);
  }
  // The lambda limits the extended bound to the post itself: the scope object ends with it, so
  // what follows runs under the caller's bound again.
  auto posted = [&] {
    ci::CallBoundScope bounded(submit);
    return PostQueryWithoutResults(statement->connection, request);
  }();
  if (!posted.ok()) {
    // Separates a request that never went out, whose failure is returned as it is, from one that
    // did and needs the warning that it may have run.
    if (submit && submit->sent()) {
      return SentButUnanswered(posted.record_or_success());
    }
    return posted;
  }
  // Paging and cancelling address the job the service made, where it runs.
  const tw::JobReference& reference = posted->job_reference;
  // Starts from what was asked for and lets the answer override it. A request without a location
  // answered with "EU" is kept with "EU"; an answer without a location leaves the requested one in
  // place.
  tw::PostQueryRequest working = RequestKeptByStatement(request);
  if (!reference.location.empty()) {
    working.query_request.location = reference.location;
  }
  if (!reference.project_id.empty()) working.project_id = reference.project_id;
  // The statement is written only after a successful post, so a failed submit leaves its previous
  // job and request untouched. The reference points into posted, hence the copies.
  statement->query_request = std::move(working);
  statement->job_reference = reference;
  statement->job_id = reference.job_id;
  return posted;
}

QueryResultsHolder InstallCompletedJob(StatementHandle* statement,
                                       CompletedJob completed) {
  // A prepared job from before is kept as it is; the row descriptor below is what follows the
  // schema actually returned.
  if (!statement->prepared_job.has_value()) {
    tw::Job job;
    job.job_reference = completed.job_reference;
    job.statistics.job_query_stats.statement_type = completed.statement_type;
    job.statistics.job_query_stats.schema = completed.schema;
    statement->prepared_job = std::move(job);
  }
  if (!completed.schema.fields.empty()) {
    // The columns are those of the result returned, whatever a dry run
    // described before.
    DescriptorHandle* ird =
        statement->GetDescriptorHandle(kImplementationRowDescriptor);
    ird->connection = statement->connection;
    // Clearing from record 0 comes before populating, so that columns of an earlier, wider
    // description do not linger: after five described columns and a result of three, the fourth
    // and fifth must not remain.
    ird->UnbindAllDescriptorRecordsFrom(0);
    // A column that cannot be described does not stop the execution.
    StatementHandle::PopulateIrd(ird, completed.schema.fields, {}, false);
  }
  statement->page_token = completed.page_token;
  // The first page is either the post's own answer or a page fetched afterwards; with neither, the
  // count stays 0. The rows have to be counted before first_page is moved into the holder below.
  std::size_t first_rows = 0;
  if (const auto* post =
          std::get_if<tw::PostQueryResults>(&completed.first_page)) {
    first_rows = post->rows.size();
  } else if (const auto* page =
                 std::get_if<tw::GetQueryResults>(&completed.first_page)) {
    first_rows = page->rows.size();
  }
  statement->page_trail = PageTrail(completed.total_rows, first_rows);
  QueryResultsHolder holder;
  holder.num_dml_affected_rows = completed.num_dml_affected_rows;
  holder.job_reference = completed.job_reference;
  holder.results = std::move(completed.first_page);
  return holder;
}

StatusRecordOr<QueryOutcome> RunQuery(StatementHandle* statement,
                                      const tw::PostQueryRequest& request,
                                      const std::string& known_statement_type,
                                      const JobWaitLimits& limits) {
  auto posted = SubmitQuery(statement, request, limits);
  if (!posted.ok()) return posted.record_or_success();
  // A copy, since posted is moved into the wait below while the reference is still needed.
  const tw::JobReference reference = posted->job_reference;
  JobWaitTarget target;
  if (statement->connection != nullptr) {
    target.client = statement->connection->client;
    target.options = CallOptions(*statement->connection);
  }
  target.job = reference;
  // Gaps in the answer's reference are filled from the request SubmitQuery kept, so the wait and a
  // later cancel address the same job in the same place.
  if (target.job.project_id.empty()) {
    target.job.project_id = statement->query_request.project_id;
  }
  if (target.job.location.empty()) {
    target.job.location = statement->query_request.query_request.location;
  }
  target.request_timeout_ms =
      statement->query_request.query_request.timeout.count();
  auto completed = WaitForJobCompletion(target, *std::move(posted),
                                        known_statement_type, limits);
  if (!completed.ok()) {
    StatusRecord failure = completed.record_or_success();
    // A canceled or timed-out job is cancelled at the service too.
    if (failure.sql_state == "HY008" ||
        failure.sql_state == odbc_internal::SqlStateHYT00()) {
      // Uses target.job, which has its gaps filled, and not the bare reference. If the cancel
      // fails too, that is only logged, and the caller still gets the failure that ended the wait.
      auto cancel = CancelTWJob(statement->connection, target.job);
      if (!cancel.ok()) {
        TW_LOG(ERROR) << "RunQuery::CancelTWJob:: "
                      << cancel.record_or_success().message;
      }
    }
    return failure;
  }
  QueryOutcome outcome;
  // Copied out before completed is moved into InstallCompletedJob.
  outcome.statement_type = completed->statement_type;
  outcome.results = InstallCompletedJob(statement, *std::move(completed));
  // Has to follow the installation, as it works on the installed results and the kept request. A
  // non-empty record fails the whole run, although the statement already carries the job's state
  // by then.
  if (outcome.statement_type == "SCRIPT") {
    StatusRecord script = CompleteScriptResults(statement, outcome.results,
                                                statement->query_request,
                                                limits);
    if (!script.IsEmpty()) return script;
  }
  return outcome;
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
  // In ODBC a connection time-out of 0 means none, so an entry holding 0 counts the same as a
  // missing one.
  const bool has_timeout = timeout != connection->integer_attributes.end() &&
                           timeout->second != 0;
  // Takes the place of the thread's current bound until the function returns. With a connection
  // time-out the bound is null and that time-out governs; otherwise the cancel gets 10 seconds.
  ci::CallBoundScope bounded(
      has_timeout ? nullptr
                  : ci::MakeCallBound(ci::BoundKind::kConnection,
                                      kCancelJobTimeoutSeconds));
  // The catalog stands in when the reference names no project; the check below refuses the cancel
  // when both are empty.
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
