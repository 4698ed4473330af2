// Reading the pages of a query result after the first one.
//
// A page read needs only what `PageReadContext` copies out of the
// statement (the shared service client, the job and the request's project,
// location and time-out), so that it can also run on a thread that never
// touches the statement. `FetchNextPageResultSet` is the statement's form:
// it reads the page after the cached one (from the page prefetch when one
// runs) and installs it as the statement's result set.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_RESULT_PAGING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_RESULT_PAGING_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"
#include "cloud/tarnwell/v2/minimal/internal/results_parse_gate.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The backoff while a job still runs: 10 ms, doubling, at most 200 ms.
inline constexpr std::chrono::milliseconds kPagePollInitialDelay{10};
inline constexpr std::chrono::milliseconds kPagePollMaximumDelay{200};

struct PageReadContext {
  std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient> client;
  std::string project_id;
  std::string job_id;
  std::string location;
  // Milliseconds; 0 or less: no time-out.
  std::int64_t timeout_ms = 0;
};

// The context of the statement's current job: its connection's client, the
// project and location of its `query_request` and its `job_id`.
PageReadContext MakePageReadContext(const StatementHandle& statement);

// The page of the job's results that `page_token` names. While the job runs
// and the answer holds no rows it polls again after the backoff (on the
// client's sleeper). Before every call: a positive time-out that has passed
// on the client's clock gives "HYT00" "The query timeout period of <T>ms
// has expired"; `cancelled` (when set) returning true gives "HY008"
// "Operation canceled". A failing call gives its converted status; no
// client "HY000" "Invalid or null TW Client within the connection handle".
// `token_seen` (when set) hears the next page's token as soon as an answer
// of a complete job names one, before the answer's rows are read.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::GetQueryResults>
FetchNextPageOfQueryResults(
    const PageReadContext& context, const std::string& page_token,
    const std::function<bool()>& cancelled,
    const std::function<void(const std::string&)>& token_seen = nullptr);

// `max_results` rows of the job's results from row `start_index` (fewer
// when the service bounds its answer), as `FetchNextPageOfQueryResults`
// reads a page: the same polling, time-out, cancel and failures.
// `parse_gate` (when set) runs the parse of the answer.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::GetQueryResults>
FetchRowRangeOfQueryResults(
    const PageReadContext& context, std::uint64_t start_index,
    std::uint64_t max_results, const std::function<bool()>& cancelled,
    const tarnwell_v2_minimal_internal::ResultsParseGateOption::Type&
        parse_gate = nullptr);

// The rows of query results as a result set: a `ResultSet` unchanged, a
// payload of a complete job through the row reader; "HY000" "Internal
// Error: Unexpected value for job_complete: expecting true" for an
// incomplete job, "HY000" "Invalid query results object" for none.
odbc_internal::StatusRecordOr<ResultSet> ProcessQueryResults(
    const QueryResultsHolder::Results& results);
odbc_internal::StatusRecordOr<ResultSet> ProcessPostQueryResults(
    const tarnwell_v2_minimal_internal::PostQueryResults& results);
odbc_internal::StatusRecordOr<ResultSet> ProcessGetQueryResults(
    const tarnwell_v2_minimal_internal::GetQueryResults& results);

// Installs the page after the cached one as the statement's result set
// (cursor -1) and keeps the raw page as its query results and its token as
// the statement's page token. No page token: "SQL_NO_DATA" "No more data to
// return.". A failed read or an unreadable page closes the cursor and gives
// its record. SQLCancel from another thread ends a read that is polling
// ("HY008").
odbc_internal::StatusRecord FetchNextPageResultSet(StatementHandle* statement);

// Starts reading the pages after the statement's page token ahead, unless a
// prefetch runs already, there is no further page, the row limit is
// reached or prefetching is off. A complete result whose total is known
// and whose rest needs more than one answer is read as row ranges on up to
// MaxThreads requests at once; any other by its page tokens.
void StartPagePrefetch(StatementHandle* statement);

// Whether fetching reads pages ahead (on by default). Tests that count the
// requests of each fetch turn it off.
void EnablePagePrefetch(bool enabled);
bool PagePrefetchEnabled();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_RESULT_PAGING_H_
