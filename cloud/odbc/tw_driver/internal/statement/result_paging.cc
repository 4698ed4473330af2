/*
 * Carries a statement's cursor from one answer of its query job to the next. A fetch tries its
 * sources in a fixed order: the storage reader, row ranges read ahead, a prefetched page, and last
 * a read of its own. What arrives replaces the cached rows, the kept answer and the page token
 * once the page trail has admitted it; a failed read closes the cursor instead. Read-ahead works
 * from a PageReadContext copied out of the statement, and the page token is kept current so that a
 * fetch can fall back to reading by token.
 */
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_path.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "absl/strings/str_cat.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/odbc/tw_driver/internal/client_interface/status_conversion.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/statement/row_ranges.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"
#include "cloud/tarnwell/v2/minimal/internal/page_token_scan.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using odbc_internal::StatusRecordOr;

// Serves both answer types, which share the members read here. An incomplete job is refused with
// HY000 before its rows are converted.
template <typename Results>
StatusRecordOr<ResultSet> ProcessServiceResults(const Results& results,
                                                const char* context) {
  if (!results.job_complete) {
    TW_LOG(ERROR) << context
                  << ":: Unexpected value for job_complete: expecting true.";
    return StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Internal Error: Unexpected value for job_complete: expecting true");
  }
  return ProcessResultSetRows(results.schema.fields, results.rows);
}

// Installs a page read for `statement` (the failure of a read included),
// as the statement would after reading it itself.
StatusRecord InstallPage(StatementHandle* statement,
                         StatusRecordOr<tw::GetQueryResults> read,
                         std::optional<ResultSet> rows) {
  // `read` is either a direct read, with `rows` empty, or a prefetched page whose rows are already
  // converted. A prefetch failure arrives through the same parameter, so it closes the cursor just
  // as a direct read's failure does.
  if (!read.ok()) {
    statement->CloseCursor();
    return read.record_or_success();
  }
  tw::GetQueryResults page = *std::move(read);
  if (!rows) {
    auto processed = ProcessGetQueryResults(page);
    if (!processed.ok()) {
      TW_LOG(ERROR) << "FetchNextPageResultSet:: "
                    << processed.record_or_success().message;
      statement->CloseCursor();
      return processed.record_or_success();
    }
    rows = *std::move(processed);
  }
  // The page read is the one the statement's token named.
  StatusRecord admitted =
      statement->page_trail.Admit(statement->page_token, rows->rows.size());
  // Admission takes the token that led to this page, so it has to run before page_token is
  // overwritten below; nothing of the page is stored in the statement until it succeeds.
  if (!admitted.IsEmpty()) {
    statement->CloseCursor();
    return admitted;
  }
  statement->page_token = page.page_token;
  // The rows live on in the result set; the page keeps its other fields.
  page.rows = tw::RowTable();
  statement->query_results.results = std::move(page);
  statement->result_set = *std::move(rows);
  return StatusRecord();
}

// One switch for the whole process. It is looked at when read-ahead is about to start, so turning
// it off leaves a running prefetch in use.
std::atomic<bool> prefetch_enabled{true};

// The rows a statement's cursor reaches: the announced total, under the
// row limit.
std::uint64_t RowsToRead(const StatementHandle& statement, SQLULEN max_rows) {
  // A limit of 0 means no limit. With 10000 rows announced, a limit of 500 gives 500 and a limit
  // of 0 gives 10000.
  std::uint64_t end = statement.page_trail.announced();
  if (max_rows != 0) end = std::min<std::uint64_t>(end, max_rows);
  return end;
}

// Reads the rows after the cached page as row ranges when the result is
// complete, its total is known and the rest needs more than one answer.
bool StartRowRanges(StatementHandle* statement, const PageReadContext& context,
                    std::int64_t rows_read, SQLULEN max_rows) {
  // The sign is checked before the cast below: a negative count would turn into a huge unsigned
  // row number.
  if (statement->connection == nullptr || rows_read < 0) return false;
  const std::uint64_t first = static_cast<std::uint64_t>(rows_read);
  const std::uint64_t end = RowsToRead(*statement, max_rows);
  if (end <= first) return false;
  const std::int32_t max_threads =
      statement->connection->dsn_configuration.MaxThreads;
  RowRangeReader::Plan plan;
  plan.first_row = first;
  plan.end_row = end;
  plan.threads = max_threads > 0 ? static_cast<std::size_t>(max_threads) : 1;
  plan.row_bytes = EstimatedRowBytes(statement->result_set, 100);
  plan.timeout_seconds = QueryTimeoutSeconds(*statement);
  // What one answer holds is read as before, by its token.
  if (end - first <= RangeRowsFor(plan.row_bytes, plan.threads)) return false;
  std::string job_id = context.job_id;
  // The fetch function holds its own copy of the context. The job id and the row limit are given
  // along so that Serves can later tell whether the ranges still match the statement.
  statement->row_ranges = std::make_unique<RowRangeReader>(
      [context](std::uint64_t start, std::uint64_t count,
                const std::function<bool()>& stop,
                const RowRangeReader::ParseGate& gate) {
        return FetchRowRangeOfQueryResults(context, start, count, stop, gate);
      },
      std::move(job_id), max_rows, plan);
  statement->SetPrefetchStop(statement->row_ranges->stop());
  return true;
}

// Installs the next rows of the statement's row ranges.
StatusRecord FetchNextRowRange(StatementHandle* statement) {
  statement->result_set.rows.clear();
  StatementCall bounded(statement);
  std::optional<PrefetchedPage> taken = statement->row_ranges->Take();
  if (!taken) {
    // Dropping the ranges and emptying the token makes the end final: a further fetch finds
    // neither and returns no data again, instead of reading on by a token.
    statement->DropPagePrefetch();
    statement->page_token.clear();
    return StatusRecord(odbc_internal::kSqlNoDataState,
                        "No more data to return.");
  }
  if (!taken->failure.IsEmpty()) {
    statement->CloseCursor();
    return taken->failure;
  }
  // Ranges are read by row number, not by token, so the row count names the answer in the trail:
  // after 5000 rows the label is "rows from 5000".
  StatusRecord admitted = statement->page_trail.Admit(
      absl::StrCat("rows from ", statement->page_trail.rows()),
      taken->result_set.rows.size());
  if (!admitted.IsEmpty()) {
    statement->CloseCursor();
    return admitted;
  }
  // The token of the row after this answer: reading on by tokens, should
  // the ranges be dropped, goes on from here.
  statement->page_token = taken->page.page_token;
  statement->query_results.results = std::move(taken->page);
  statement->result_set = std::move(taken->result_set);
  return StatusRecord();
}

}  // namespace

void EnablePagePrefetch(bool enabled) { prefetch_enabled = enabled; }
bool PagePrefetchEnabled() { return prefetch_enabled; }

// Starts reading ahead of the cursor, with at most one reader per statement. Row ranges are tried
// first, and reading by page token is the fallback. An early return just leaves the statement
// without read-ahead; the next fetch then reads for itself.
void StartPagePrefetch(StatementHandle* statement) {
  if (!prefetch_enabled || statement->page_prefetch || statement->row_ranges ||
      statement->page_token.empty()) {
    return;
  }
  auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
  if (!max_rows.ok()) return;
  const ResultSet& result = statement->result_set;
  // Counts from the start of the result: with 2000 rows before the page and 1000 in it, reading
  // ahead begins at row index 3000.
  const std::int64_t rows_read =
      result.rows_before_page + static_cast<std::int64_t>(result.rows.size());
  if (*max_rows != 0 && rows_read >= static_cast<std::int64_t>(*max_rows)) {
    return;
  }
  PageReadContext context = MakePageReadContext(*statement);
  if (!context.client) return;
  if (StartRowRanges(statement, context, rows_read, *max_rows)) return;
  // Copied first because the context is moved into the function object below, and the order in
  // which call arguments are evaluated is not fixed.
  std::string job_id = context.job_id;
  statement->page_prefetch = std::make_unique<PagePrefetch>(
      [context = std::move(context)](
          const std::string& token, const std::function<bool()>& stop,
          const PagePrefetch::TokenSeen& token_seen) {
        return FetchNextPageOfQueryResults(context, token, stop, token_seen);
      },
      std::move(job_id), statement->page_token, rows_read, *max_rows,
      QueryTimeoutSeconds(*statement));
  statement->SetPrefetchStop(statement->page_prefetch->stop());
}

// Copies what a read needs out of the statement, so that it can run without it. The request's
// project and location and the statement's job id are the starting values; each non-empty field of
// the job reference then replaces its counterpart, so a reference without a location keeps the
// request's.
PageReadContext MakePageReadContext(const StatementHandle& statement) {
  PageReadContext context;
  if (statement.connection != nullptr) {
    context.client = statement.connection->client;
  }
  const auto& request = statement.query_request;
  context.project_id = request.project_id;
  context.job_id = statement.job_id;
  context.location = request.query_request.location;
  context.timeout_ms = request.query_request.timeout.count();
  if (statement.job_reference) {
    // The job answered where it runs; its own reference names it.
    const auto& job = *statement.job_reference;
    if (!job.project_id.empty()) context.project_id = job.project_id;
    if (!job.job_id.empty()) context.job_id = job.job_id;
    if (!job.location.empty()) context.location = job.location;
  }
  return context;
}

namespace {

// Sends `request` until the job's answer is complete or holds rows.
StatusRecordOr<tw::GetQueryResults> ReadResultsAnswer(
    const PageReadContext& context, const tw::GetQueryResultsRequest& request,
    const std::function<bool()>& cancelled,
    const std::function<void(const std::string&)>& token_seen,
    const tw::ResultsParseGateOption::Type& parse_gate = nullptr) {
  internal::ExponentialBackoffPolicy backoff(kPagePollInitialDelay,
                                             kPagePollMaximumDelay, 2.0);
  auto clock = context.client->clock();
  if (!clock) clock = std::make_shared<internal::SteadyClock>();
  const auto& sleeper = context.client->sleeper();
  const auto start = clock->Now();
  const auto timeout = std::chrono::milliseconds(context.timeout_ms);
  for (;;) {
    // Checked before each request, so also after each wait, but it does not cut short a request
    // under way. With 5000 ms, a poll due 5001 ms after the start gives HYT00; a time-out of 0
    // does not expire.
    if (context.timeout_ms > 0 && clock->Now() - start > timeout) {
      const auto message = absl::StrCat("The query timeout period of ",
                                        context.timeout_ms, "ms has expired");
      TW_LOG(ERROR) << "FetchNextPageOfQueryResults:: " << message;
      return StatusRecord(odbc_internal::SqlStateHYT00(), message);
    }
    if (cancelled && cancelled()) {
      TW_LOG(INFO) << "FetchNextPageOfQueryResults:: Operation canceled";
      return StatusRecord("HY008", "Operation canceled");
    }
    Options options;
    if (token_seen) options.set<tw::PageTokenSeenOption>(token_seen);
    if (parse_gate) options.set<tw::ResultsParseGateOption>(parse_gate);
    auto page = context.client->QueryResults(request, std::move(options));
    if (!page.ok()) {
      TW_LOG(ERROR) << "FetchNextPageOfQueryResults::QueryResults failed: "
                    << page.status().message();
      return odbc_tarnwell_client_interface::ConvertStatusToStatusRecord(
          page.status());
    }
    // An answer that is both incomplete and without rows is asked for again with the same request.
    // An incomplete one with rows is returned as it stands, leaving job_complete for the caller to
    // check.
    if (!page->job_complete && page->rows.empty()) {
      const auto delay = backoff.OnCompletion();
      if (sleeper) {
        sleeper(delay);
      } else {
        std::this_thread::sleep_for(delay);
      }
      continue;
    }
    TW_LOG(INFO) << "FetchNextPageOfQueryResults:: Response: "
                 << page->rows.size() << " rows"
                 << (page->page_token.empty() ? ", last page" : "");
    return *std::move(page);
  }
}

// Returned by both reads before they build a request, since ReadResultsAnswer uses the client
// without checking it.
StatusRecord NoClient() {
  TW_LOG(ERROR) << "FetchNextPageOfQueryResults:: Invalid or null TW "
                   "Client within the connection handle.";
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "Invalid or null TW Client within the connection "
                      "handle");
}

// Sets what both kinds of read share. The caller adds either a page token or a start index with a
// row count, the two ways of naming the rows wanted.
tw::GetQueryResultsRequest ResultsRequest(const PageReadContext& context) {
  tw::GetQueryResultsRequest request;
  request.project_id = context.project_id;
  request.job_id = context.job_id;
  request.location = context.location;
  request.timeout = std::chrono::milliseconds(context.timeout_ms);
  return request;
}

}  // namespace

StatusRecordOr<tw::GetQueryResults> FetchNextPageOfQueryResults(
    const PageReadContext& context, const std::string& page_token,
    const std::function<bool()>& cancelled,
    const std::function<void(const std::string&)>& token_seen) {
  if (!context.client) return NoClient();
  tw::GetQueryResultsRequest request = ResultsRequest(context);
  request.page_token = page_token;
  TW_LOG(INFO) << "FetchNextPageOfQueryResults:: Request: job " << request.job_id
               << (page_token.empty() ? ", first page" : ", next page");
  return ReadResultsAnswer(context, request, cancelled, token_seen);
}

StatusRecordOr<tw::GetQueryResults> FetchRowRangeOfQueryResults(
    const PageReadContext& context, std::uint64_t start_index,
    std::uint64_t max_results, const std::function<bool()>& cancelled,
    const tw::ResultsParseGateOption::Type& parse_gate) {
  if (!context.client) return NoClient();
  tw::GetQueryResultsRequest request = ResultsRequest(context);
  request.start_index = start_index;
  // The clamp is done in 64 bits before the cast: 4294967301 cut to 32 bits would become 5. A
  // caller asking for more than kMaxRangeRows rows gets a shorter answer and has to ask again for
  // the rest.
  request.max_results = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(max_results, kMaxRangeRows));
  TW_LOG(INFO) << "FetchNextPageOfQueryResults:: Request: job " << request.job_id
               << ", rows from " << start_index << ", at most "
               << request.max_results;
  return ReadResultsAnswer(context, request, cancelled, nullptr, parse_gate);
}

StatusRecordOr<ResultSet> ProcessPostQueryResults(
    const tw::PostQueryResults& results) {
  return ProcessServiceResults(results, "ProcessPostQueryResults");
}

StatusRecordOr<ResultSet> ProcessGetQueryResults(
    const tw::GetQueryResults& results) {
  return ProcessServiceResults(results, "ProcessGetQueryResults");
}

// The alternatives are picked by position, so their order in the variant matters: 1 is a
// PostQueryResults, 2 a GetQueryResults and 3 a result set already converted, which is returned as
// it is. Any other position gives HY000.
StatusRecordOr<ResultSet> ProcessQueryResults(
    const QueryResultsHolder::Results& results) {
  if (const auto* post = std::get_if<1>(&results)) {
    return ProcessPostQueryResults(*post);
  }
  if (const auto* page = std::get_if<2>(&results)) {
    return ProcessGetQueryResults(*page);
  }
  if (const auto* ready = std::get_if<3>(&results)) return *ready;
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "Invalid query results object");
}

StatusRecord FetchNextPageResultSet(StatementHandle* statement) {
  if (statement->storage_reader) return FetchNextStorageBlock(statement);
  if (statement->row_ranges) {
    // The ranges were planned for one job and one row limit; Serves compares both with the
    // statement's present values.
    auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
    if (max_rows.ok() &&
        statement->row_ranges->Serves(MakePageReadContext(*statement).job_id,
                                      *max_rows)) {
      return FetchNextRowRange(statement);
    }
    // The limit changed: read on by the token of the last answer.
    statement->DropPagePrefetch();
  }
  if (statement->page_token.empty()) {
    return StatusRecord(odbc_internal::kSqlNoDataState,
                        "No more data to return.");
  }
  // A token followed before would deliver its rows again, and again.
  StatusRecord repeated =
      statement->page_trail.CheckFollow(statement->page_token);
  if (!repeated.IsEmpty()) {
    statement->CloseCursor();
    return repeated;
  }
  statement->result_set.rows.clear();
  // The fetch is bounded by the query time-out and SQLCancel.
  StatementCall bounded(statement);
  if (statement->page_prefetch) {
    auto max_rows = statement->GetAttribute(SQL_ATTR_MAX_ROWS);
    const PageReadContext context = MakePageReadContext(*statement);
    if (max_rows.ok() &&
        statement->page_prefetch->Serves(context.job_id, statement->page_token,
                                         *max_rows)) {
      std::optional<PrefetchedPage> taken = statement->page_prefetch->Take();
      if (taken) {
        // A prefetch failure surfaces here, at the fetch that needs the page, and goes through
        // InstallPage so that the cursor closes.
        if (!taken->failure.IsEmpty()) {
          return InstallPage(statement, std::move(taken->failure),
                             std::nullopt);
        }
        return InstallPage(statement, std::move(taken->page),
                           std::move(taken->result_set));
      }
    }
    // The prefetch reads for another job, token or limit: read here.
    statement->DropPagePrefetch();
  }
  // A read is new work: a cancel left from earlier work does not count.
  statement->cancel_requested = false;
  // The function is asked before each request, so a cancel made meanwhile ends the polling with
  // HY008. The statement's token stays as it is until InstallPage replaces it.
  auto read = FetchNextPageOfQueryResults(
      MakePageReadContext(*statement), statement->page_token,
      [statement] { return statement->cancel_requested.load(); });
  return InstallPage(statement, std::move(read), std::nullopt);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
