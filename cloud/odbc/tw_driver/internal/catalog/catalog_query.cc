/*
 * Runs catalog SQL and hands back answers that are whole. RunCatalogQuery checks the connection,
 * adds its session to the request, posts it, records the session that came back and passes the
 * first response on. RunCatalogJobsQuery does the same for a bare client, without any session
 * handling, and reduces the answer to rows. Both end in CompleteQueryResults, which either keeps
 * the first response or fetches the job's pages again as one result. Errors travel back as status
 * records.
 */
#include "cloud/odbc/tw_driver/internal/catalog/catalog_query.h"

#include <limits>
#include <memory>
#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/client_options.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/rows_results.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

constexpr char kSessionIdProperty[] = "session_id";

}  // namespace

Options CatalogQueryOptions(const ConnectionHandle& connection) {
  return Options{}.set<ci::MaxRetriesOption>(
      connection.dsn_configuration.MaxRetries);
}

std::int64_t QueryTimeoutMilliseconds(SQLULEN seconds) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Dividing the limit first keeps the multiplication below from overflowing: 9223372036854775
  // seconds is the largest value still multiplied, and anything above becomes kMax. 30 gives
  // 30000, and 0 stays 0.
  if (seconds > static_cast<SQLULEN>(kMax / 1000)) return kMax;
  return static_cast<std::int64_t>(seconds) * 1000;
}

odbc_internal::StatusRecordOr<QueryResultsHolder> CompleteQueryResults(
    ci::ODBCTWClient& client, tw::PostQueryResults first,
    std::int64_t timeout_ms, const Options& options) {
  QueryResultsHolder holder;
  // The job reference and the affected-row count are taken from the first response before it may
  // be moved from, and they stay in the holder even when the rows come from the merged pages.
  holder.job_reference = first.job_reference;
  holder.num_dml_affected_rows = first.num_dml_affected_rows;
  // Both tests are needed: a finished job may still have further pages, and an unfinished one may
  // have no token yet.
  if (first.job_complete && first.page_token.empty()) {
    holder.results = std::move(first);
    return holder;
  }
  const auto& job = first.job_reference;
  auto all = client.GetAllQueryResults(job.project_id, job.job_id,
                                       job.location, timeout_ms, options);
  if (!all.ok()) {
    TW_LOG(ERROR) << "CompleteQueryResults::GetAllQueryResults:: "
                  << all.record_or_success().message;
    return all.record_or_success();
  }
  tw::GetQueryResults merged = *std::move(all);
  // Every page has been read: the answer is complete.
  merged.job_complete = true;
  merged.page_token.clear();
  holder.results = std::move(merged);
  return holder;
}

// The request is taken by value, so the session property added below does not reach the caller's
// copy.
odbc_internal::StatusRecordOr<QueryResultsHolder> RunCatalogQuery(
    ConnectionHandle& connection, tw::PostQueryRequest request,
    std::int64_t timeout_ms) {
  if (!connection.connected) {
    TW_LOG(ERROR) << "RunCatalogQuery:: Connection to the data source is "
                     "broken.";
    return odbc_internal::StatusRecord(
        odbc_internal::SqlState08S01(),
        "Connection to the data source is broken");
  }
  // The local shared_ptr keeps the client alive until the call ends, even if the connection drops
  // its own pointer meanwhile.
  std::shared_ptr<ci::ODBCTWClient> client = connection.client;
  if (!client) {
    TW_LOG(ERROR) << "RunCatalogQuery:: Invalid or null TW Client within the "
                     "connection handle.";
    return odbc_internal::StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Invalid or null TW Client within the connection handle");
  }
  if (const std::string session = connection.session.id(); !session.empty()) {
    request.query_request.connection_properties.push_back(
        {kSessionIdProperty, session});
  }
  const Options options = CatalogQueryOptions(connection);
  auto posted = client->PostQuery(request, options);
  if (!posted.ok()) {
    TW_LOG(ERROR) << "RunCatalogQuery::PostQuery:: "
                  << posted.record_or_success().message;
    return posted.record_or_success();
  }
  tw::PostQueryResults first = *std::move(posted);
  // Adopting has to come before `first` is moved away on the next line. It also means the session
  // is kept when fetching the remaining pages fails.
  connection.session.Adopt(first.session_info.session_id);
  return CompleteQueryResults(*client, std::move(first), timeout_ms, options);
}

// A failure of the first call is returned without a log line here, while a failure during paging
// is logged by CompleteQueryResults.
odbc_internal::StatusRecordOr<std::vector<tw::RowData>> RunCatalogJobsQuery(
    ci::ODBCTWClient& client, const std::string& project_id,
    const tw::QueryRequest& request, std::int64_t timeout_ms,
    const Options& options) {
  auto first = client.Query(project_id, request, options);
  if (!first.ok()) return first.record_or_success();
  auto whole = CompleteQueryResults(client, *std::move(first), timeout_ms,
                                    options);
  if (!whole.ok()) return whole.record_or_success();
  return GetRowsResults(*whole);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
