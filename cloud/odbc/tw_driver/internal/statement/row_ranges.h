// Reading the rest of a complete query result as row ranges, several at once.
//
// Once the first answer of a complete job says how many rows the result
// holds, the rows after it need no page token: a `RowRangeReader` asks for
// them as ranges (`startIndex` and `maxResults`) on up to `threads`
// requests at once while the application fetches, and hands the answers
// out in row order, each row exactly once.
//
// What is asked for and not yet taken (the ranges in flight, and the
// answers built and waiting) is bounded in bytes, estimated from the size
// of the rows seen (`bytes_ahead`), and to `kAnswersWaiting` answers;
// a range is asked for only when it fits beside them, or when nothing is
// ahead at all. The size of a range comes
// from the same estimate. The service bounds an answer by its size: an
// answer that holds fewer rows than asked for makes the rest of its range
// a range of its own, asked for next, and no later range asks for more rows
// than that answer held.
//
// A range that fails (after the retries the transport makes on its own) is
// handed out as its record at its place, after every row before it, and
// nothing is handed out after it. An answer that holds no rows for a range
// inside the announced count fails the same way (the service said the rows
// exist; asking again would never end).
//
// Destroying the reader stops it: every read in progress is stopped where
// it waits (a transfer, a retry sleep) and waited for, and nothing more is
// sent. The same stop runs at the process's exit (the exit hook), and the
// reader's `stop()` control, which SQLCancel reaches through the statement,
// ends every read in progress and every later one. The threads work only
// on what they were given; they never touch a statement.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROW_RANGES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROW_RANGES_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/internal/call_control.h"
#include "cloud/internal/process_threads.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"
#include "cloud/tarnwell/v2/minimal/internal/results_parse_gate.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The bytes the ranges in flight and the answers waiting may hold together:
// each row counts its answer's bytes and those of its row table.
inline constexpr std::size_t kRangeBytesAhead = std::size_t{32} << 20;
// The answer a range asks for at most: large enough that a service far
// away is asked a few hundred times for a million rows, small enough that
// the answers parsed at once stay a small part of the bound.
inline constexpr std::size_t kRangeAnswerBytes = std::size_t{1} << 20;
// Answers parsed (and turned into result sets) at once: parsing takes
// several times an answer's memory, waiting for an answer none, so the
// requests in flight hide the service's latency while only these parse.
inline constexpr std::size_t kParsesAtOnce = 2;
// Answers read and not yet taken: enough to cover the unevenness of the
// service's answers; the requests in flight hide its latency.
inline constexpr std::size_t kAnswersWaiting = 4;
// The most rows one range asks for (`maxResults` is a 32-bit count).
inline constexpr std::uint64_t kMaxRangeRows = 1000000;

// The rows of one range for rows of `row_bytes`: an answer of at most
// `kRangeAnswerBytes`, and a share of `bytes_ahead` for each of `threads`
// requests in flight and an answer waiting beside each.
std::uint64_t RangeRowsFor(std::size_t row_bytes, std::size_t threads,
                           std::size_t bytes_ahead = kRangeBytesAhead);

// The bytes a row of `result` takes in an answer, estimated from its cells
// (at least 1; `fallback` for a result without rows).
std::size_t EstimatedRowBytes(const ResultSet& result, std::size_t fallback);

class RowRangeReader {
 public:
  // Runs the parse of an answer when the reader lets it.
  using ParseGate = tarnwell_v2_minimal_internal::ResultsParseGateOption::Type;
  // Reads `count` rows from row `start`; `stop` says when to give up
  // polling; `gate` runs the parse of the answer.
  using Reader = std::function<odbc_internal::StatusRecordOr<
      tarnwell_v2_minimal_internal::GetQueryResults>(
      std::uint64_t start, std::uint64_t count,
      const std::function<bool()>& stop, const ParseGate& gate)>;
  using Builder = PagePrefetch::Builder;

  struct Plan {
    // The first row to read and one past the last.
    std::uint64_t first_row = 0;
    std::uint64_t end_row = 0;
    // The estimated bytes of a row in an answer.
    std::size_t row_bytes = 1;
    // Requests at once (at least 1).
    std::size_t threads = 1;
    std::size_t bytes_ahead = kRangeBytesAhead;
    // Bounds each read (0: no deadline).
    std::uint64_t timeout_seconds = 0;
  };

  // Starts reading. `max_rows` is the row limit the plan's end obeys, kept
  // for `Serves`. `builder` builds the result sets (none:
  // `ProcessGetQueryResults`).
  RowRangeReader(Reader reader, std::string job_id, SQLULEN max_rows,
                 Plan plan, Builder builder = nullptr);
  ~RowRangeReader();
  RowRangeReader(const RowRangeReader&) = delete;
  RowRangeReader& operator=(const RowRangeReader&) = delete;

  // Whether this reader serves the rows of `job_id` under `max_rows`.
  bool Serves(const std::string& job_id, SQLULEN max_rows) const;

  // The answer that holds the next rows in order, once read; none once
  // every row was handed out, or after a failure was.
  std::optional<PrefetchedPage> Take();

  // Cancelling it ends the reads in progress and every later one.
  const std::shared_ptr<internal::CallControl>& stop() const { return stop_; }

 private:
  struct State;
  void Work();

  const Reader reader_;
  const Builder builder_;
  const std::string job_id_;
  const SQLULEN max_rows_;
  const std::uint64_t timeout_seconds_;
  const std::shared_ptr<internal::CallControl> stop_;
  const std::shared_ptr<State> state_;
  std::vector<internal::OwnedThread> workers_;
  // Declared last, so that it is gone before what its action touches.
  internal::ExitStop exit_stop_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_ROW_RANGES_H_
