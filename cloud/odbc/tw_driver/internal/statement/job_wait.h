// Waiting until a query's job is complete, and what the completed job
// answered: the one place where an execution waits for the service.
//
// A post whose answer already says complete is taken as it is (a wait of
// no length). Otherwise the job's first page of results is asked for again
// and again, with a backoff, until the service says the job is complete;
// the job itself is then read once when the statement type is not yet
// known. Both roads end in the same `CompletedJob`.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_JOB_WAIT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_JOB_WAIT_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/internal/clock.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Until when, and until what, a wait for a job may last.
struct JobWaitLimits {
  using TimePoint = std::chrono::steady_clock::time_point;

  // On the polling client's clock; `TimePoint::max()`: no deadline.
  TimePoint deadline = TimePoint::max();
  // The time-out the deadline was made from, named in the HYT00 message.
  std::chrono::milliseconds timeout{0};
  // The statement's SQLCancel flag; null: none.
  const std::atomic<bool>* cancel_flag = nullptr;
  // A further stop (the token of an asynchronous task); empty: none.
  std::function<bool()> cancelled;

  // Whether the flag or the further stop says to stop.
  bool CancelRequested() const;
  // Whether `now` is past the deadline.
  bool Expired(TimePoint now) const { return now > deadline; }
};

// Limits whose deadline is `timeout` after `clock`'s now (0 or less: no
// deadline).
JobWaitLimits MakeJobWaitLimits(internal::SteadyClock& clock,
                                std::chrono::milliseconds timeout,
                                const std::atomic<bool>* cancel_flag,
                                std::function<bool()> cancelled);

// Where the waited job runs and who asks.
struct JobWaitTarget {
  std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient> client;
  tarnwell_v2_minimal_internal::JobReference job;
  // Sent with each results request (milliseconds; 0 none).
  std::int64_t request_timeout_ms = 0;
  // For the reading of the job itself (the connection's MaxRetries).
  Options options;
};

// A job the service reports complete: what its result is installed from.
struct CompletedJob {
  tarnwell_v2_minimal_internal::JobReference job_reference;
  std::string statement_type;
  tarnwell_v2_minimal_internal::TableSchema schema;
  std::int64_t num_dml_affected_rows = 0;
  // The first page of rows: the post's answer or a page of results.
  QueryResultsHolder::Results first_page;
  // The token of the page after the first one (empty: none).
  std::string page_token;
  // The rows the service announced for the whole result (0: none).
  std::uint64_t total_rows = 0;
};

// The completed job of `posted`. `known_statement_type` (the dry run's, or
// empty) stands in when an answer names none; when it is empty and the
// answer came by polling, the job is read for its statement type. Before
// every request: past the deadline "HYT00" "The query timeout period of
// <T>ms has expired"; a cancel "HY008" "Operation canceled" (the job is
// not cancelled here). A failing request gives its record.
odbc_internal::StatusRecordOr<CompletedJob> WaitForJobCompletion(
    const JobWaitTarget& target,
    tarnwell_v2_minimal_internal::PostQueryResults posted,
    const std::string& known_statement_type, const JobWaitLimits& limits);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_JOB_WAIT_H_
