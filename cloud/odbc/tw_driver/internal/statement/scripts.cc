/*
 * Brings a finished script to the state in which its first result can be fetched.
 * CompleteScriptResults reads the parent job whole if a page token is left, then hands over to
 * PopulateScriptChildJobs, which lists the children and, when at least two count, puts the results
 * of one of them in place of the parent's. Both work on the caller's holder and on the statement's
 * `child_jobs` and `page_token`. A failed read of results passes through ReadFailure, which also
 * cancels the job if the read was cancelled.
 */
#include "cloud/odbc/tw_driver/internal/statement/scripts.h"

#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/child_jobs.h"
#include "cloud/odbc/tw_driver/internal/statement/query_execution.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::odbc_internal::StatusRecord;

Options CallOptions(const ConnectionHandle& connection) {
  return Options{}.set<ci::MaxRetriesOption>(
      connection.dsn_configuration.MaxRetries);
}

// Whether the job or the statement was asked to stop.
std::function<bool()> CancelCheck(StatementHandle* statement,
                                  const std::function<bool()>& cancelled) {
  // Captures a copy of `cancelled`, not the reference, but the statement only by pointer, so the
  // statement must outlive the returned check. What the copy itself refers to must live as long
  // too.
  return [statement, cancelled] {
    // Tested before the call because `cancelled` is empty by default, and calling an empty
    // std::function throws.
    return statement->cancel_requested.load() || (cancelled && cancelled());
  };
}

// A failed read of a job's results; a read that stopped on a cancel also
// cancels the job on the service.
StatusRecord ReadFailure(StatementHandle* statement, const char* prefix,
                         const tw::JobReference& job, StatusRecord record) {
  TW_LOG(ERROR) << prefix << record.message;
  // Other failures, such as a timeout, leave the job alone on the service.
  if (record.sql_state == "HY008") {
    auto cancelled = CancelTWJob(statement->connection, job);
    // A cancel that fails is only logged: the caller still gets the record of the read, which is
    // the reason the results are missing.
    if (!cancelled.ok()) {
      TW_LOG(ERROR) << prefix
                    << "CancelTWJob:: " << cancelled.record()->message;
    }
  }
  return record;
}

}  // namespace

// Compares exact upper-case names, so "insert" gives false.
bool TakesChildRowCount(const std::string& statement_type) {
  return statement_type == "INSERT" || statement_type == "UPDATE" ||
         statement_type == "DELETE" || statement_type == "MERGE";
}

StatusRecord CompleteScriptResults(StatementHandle* statement,
                                   QueryResultsHolder& holder,
                                   const tw::PostQueryRequest& request,
                                   const JobWaitLimits& limits) {
  // Holds `limits` by reference, so this check is good only until the function returns.
  const std::function<bool()> cancelled = [&limits] {
    return limits.CancelRequested();
  };
  ConnectionHandle* connection = statement->connection;
  // Without a page token the first answer is already whole, and the holder keeps it without
  // another read.
  if (!statement->page_token.empty() && holder.job_reference.has_value()) {
    if (connection == nullptr || !connection->client) {
      TW_LOG(ERROR) << "CompleteScriptResults:: Invalid or null TW Client "
                       "within the connection handle.";
      return StatusRecord(
          "HY000", "Invalid or null TW Client within the connection handle");
    }
    const tw::JobReference& parent = *holder.job_reference;
    auto all = connection->client->GetAllQueryResults(
        parent.project_id, parent.job_id, parent.location,
        request.query_request.timeout.count(), CallOptions(*connection),
        cancelled);
    if (!all.ok()) {
      return ReadFailure(statement,
                         "CompleteScriptResults::GetAllQueryResults:: ", parent,
                         *all.record());
    }
    // Has to be read before the next line moves the results out of `all`.
    holder.num_dml_affected_rows = all->num_dml_affected_rows;
    holder.results = *std::move(all);
  }
  // The script's results are complete: there is no next page.
  statement->page_token.clear();
  return PopulateScriptChildJobs(statement, holder, request, cancelled);
}

StatusRecord PopulateScriptChildJobs(StatementHandle* statement,
                                     QueryResultsHolder& holder,
                                     const tw::PostQueryRequest& request,
                                     const std::function<bool()>& cancelled) {
  ConnectionHandle* connection = statement->connection;
  if (connection == nullptr || !connection->connected || !connection->client ||
      !holder.job_reference.has_value()) {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  auto client = connection->client;
  const tw::JobReference& parent = *holder.job_reference;
  auto listed = client->ListAllJobs(parent.project_id, parent.job_id,
                                    CallOptions(*connection));
  if (!listed.ok()) {
    TW_LOG(ERROR) << "PopulateScriptChildJobs::ListAllJobs:: "
                  << listed.record()->message;
    return *listed.record();
  }
  // Counts the children added by this call. The size of `child_jobs` would not do, because the
  // list is appended to and may already hold entries.
  int counted = 0;
  for (const tw::ListFormatJob& job : *listed) {
    const std::string& type = job.statistics.job_query_stats.statement_type;
    if (type == "CREATE_PROCEDURE") continue;
    if (job.statistics.script_statistics.evaluation_kind.value != "STATEMENT") {
      continue;
    }
    // A child runs where its script runs: a listing that leaves the project
    // or location out means the parent's.
    ChildJob child{job.job_reference, type};
    if (child.job_reference.project_id.empty()) {
      child.job_reference.project_id = parent.project_id;
    }
    if (child.job_reference.location.empty()) {
      child.job_reference.location = parent.location;
    }
    statement->child_jobs.push_back(std::move(child));
    ++counted;
  }
  // A single child stays in the list, but the script's own results and count are kept.
  if (counted < 2) return odbc_internal::MakeSuccessStatusRecord();

  // Asked only once the list is complete, since the pick depends on the order: for children a, b,
  // c it gives c.
  auto next = GetNextJobData(*statement);
  if (!next.ok()) {
    TW_LOG(ERROR) << "PopulateScriptChildJobs::GetNextJobData:: "
                  << next.record()->message;
    return *next.record();
  }
  const ChildJob& child = *next;
  auto all = client->GetAllQueryResults(
      child.job_reference.project_id, child.job_reference.job_id,
      child.job_reference.location, request.query_request.timeout.count(),
      CallOptions(*connection), CancelCheck(statement, cancelled));
  if (!all.ok()) {
    return ReadFailure(statement,
                       "PopulateScriptChildJobs::GetAllQueryResults:: ",
                       child.job_reference, *all.record());
  }
  // If the script's count was 5 and the child is an UPDATE with 3, the holder ends with 3; if the
  // child is a SELECT, the 5 stays.
  if (TakesChildRowCount(child.statement_type)) {
    holder.num_dml_affected_rows = all->num_dml_affected_rows;
  }
  DescriptorHandle* ird =
      statement->GetDescriptorHandle(kImplementationRowDescriptor);
  // Drops the parent's columns first, so that none remain when the child has fewer.
  ird->UnbindAllDescriptorRecordsFrom(0);
  StatusRecord described =
      StatementHandle::PopulateIrd(ird, all->schema.fields, {}, false);
  // A failure to describe the columns is logged and does not fail the call; the child's results
  // are still installed.
  if (!described.IsEmpty()) {
    TW_LOG(WARNING) << "PopulateScriptChildJobs::PopulateIrd:: "
                    << described.message;
  }
  // Comes last because the count and the schema above are read from `all`.
  holder.results = *std::move(all);
  return odbc_internal::MakeSuccessStatusRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
