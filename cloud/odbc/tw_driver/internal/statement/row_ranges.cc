#include "cloud/odbc/tw_driver/internal/statement/row_ranges.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;

std::uint64_t RangeRowsFor(std::size_t row_bytes, std::size_t threads,
                           std::size_t bytes_ahead) {
  // Each request in flight and one answer waiting per request, each row
  // counted twice (its answer and its table).
  const std::size_t share =
      bytes_ahead / (4 * std::max<std::size_t>(threads, 1));
  const std::size_t answer = std::min(share, kRangeAnswerBytes);
  const std::uint64_t rows = answer / std::max<std::size_t>(row_bytes, 1);
  return std::clamp<std::uint64_t>(rows, 1, kMaxRangeRows);
}

std::size_t EstimatedRowBytes(const ResultSet& result, std::size_t fallback) {
  const auto& table = result.rows.table();
  if (table.empty()) return std::max<std::size_t>(fallback, 1);
  // A cell's text in an answer is its value and about a dozen bytes of
  // JSON around it ({"v":"..."},); a row adds its own braces.
  const std::size_t bytes =
      table.byte_count() + 12 * table.cell_count() + 10 * table.size();
  return std::max<std::size_t>(bytes / table.size(), 1);
}

struct RowRangeReader::State {
  std::mutex mu;
  std::condition_variable changed;
  // Rows not yet asked for: ranges to ask again (the rest of a short
  // answer), by their first row, and everything from `next_row` on.
  std::map<std::uint64_t, std::uint64_t> again;
  std::uint64_t next_row = 0;
  std::uint64_t end_row = 0;
  // The rows a range asks for; lowered to what a short answer held.
  std::uint64_t range_rows = 1;
  std::size_t row_bytes = 1;
  std::size_t bytes_ahead = kRangeBytesAhead;
  // Rows in flight and read but not taken, for the bound.
  std::uint64_t rows_ahead = 0;
  // Read and waiting for `Take`, by their first row, with their row count.
  std::map<std::uint64_t, std::pair<std::uint64_t, PrefetchedPage>> read;
  // The row `Take` hands out next.
  std::uint64_t take_row = 0;
  // The first row of a range that failed: nothing at or after it is asked
  // for; the failure waits in `read` at its place.
  std::uint64_t failed_at = 0;
  bool failed = false;
  bool stopped = false;
  // Answers being parsed or built now.
  std::size_t parsing = 0;

  // Runs `work` once fewer than `kParsesAtOnce` run (at once when stopped).
  void Gated(const std::function<void()>& work) {
    {
      std::unique_lock<std::mutex> lock(mu);
      changed.wait(lock, [this] { return stopped || parsing < kParsesAtOnce; });
      ++parsing;
    }
    work();
    {
      std::lock_guard<std::mutex> lock(mu);
      --parsing;
    }
    changed.notify_all();
  }

  std::uint64_t limit() const { return failed ? failed_at : end_row; }

  // The next range to ask for, if the bound allows one now.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> NextLocked() {
    if (stopped) return std::nullopt;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    const bool from_again = !again.empty() && again.begin()->first < limit();
    if (from_again) {
      start = again.begin()->first;
      count = std::min(again.begin()->second, range_rows);
    } else if (next_row < limit()) {
      start = next_row;
      count = std::min(limit() - next_row, range_rows);
    } else {
      return std::nullopt;
    }
    // Each row ahead holds its answer's bytes and its table's. The rest of
    // a short answer that comes before every answer waiting is asked for
    // whatever the bound: nothing waiting can be taken before it.
    const std::uint64_t bound_rows = bytes_ahead / (2 * row_bytes);
    const bool blocks_taking =
        from_again && (read.empty() || read.begin()->first > start);
    if (rows_ahead != 0 && !blocks_taking &&
        (rows_ahead + count > bound_rows || read.size() >= kAnswersWaiting)) {
      return std::nullopt;
    }
    if (from_again) {
      const std::uint64_t left = again.begin()->second - count;
      again.erase(again.begin());
      if (left != 0) again[start + count] = left;
    } else {
      next_row += count;
    }
    rows_ahead += count;
    return std::make_pair(start, count);
  }
};

RowRangeReader::RowRangeReader(Reader reader, std::string job_id,
                               SQLULEN max_rows, Plan plan, Builder builder)
    : reader_(std::move(reader)),
      builder_(builder ? std::move(builder) : Builder(ProcessGetQueryResults)),
      job_id_(std::move(job_id)),
      max_rows_(max_rows),
      timeout_seconds_(plan.timeout_seconds),
      stop_(std::make_shared<internal::CallControl>()),
      state_(std::make_shared<State>()) {
  State& state = *state_;
  state.next_row = plan.first_row;
  state.take_row = plan.first_row;
  state.end_row = std::max(plan.first_row, plan.end_row);
  state.row_bytes = std::max<std::size_t>(plan.row_bytes, 1);
  state.bytes_ahead = plan.bytes_ahead;
  const std::size_t threads = std::max<std::size_t>(plan.threads, 1);
  state.range_rows = RangeRowsFor(state.row_bytes, threads, plan.bytes_ahead);
  // Stops the reads where they wait; never blocks.
  exit_stop_ = internal::ExitStop([state = state_, stop = stop_] {
    stop->Cancel();
    {
      std::lock_guard<std::mutex> lock(state->mu);
      state->stopped = true;
    }
    state->changed.notify_all();
  });
  const std::uint64_t rows = state.end_row - state.next_row;
  const std::uint64_t ranges = (rows + state.range_rows - 1) / state.range_rows;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(threads, ranges));
  try {
    for (std::size_t i = 0; i < count; ++i) {
      workers_.push_back(
          internal::ProcessThreads::Start([this] { Work(); }));
    }
  } catch (const std::exception& e) {
    // No thread (or the process exits): the threads started do the work;
    // with none, `Take` reports the stop.
    TW_LOG(WARNING) << "RowRangeReader:: " << e.what();
  }
  if (workers_.empty()) {
    std::lock_guard<std::mutex> lock(state.mu);
    state.stopped = true;
  }
}

RowRangeReader::~RowRangeReader() {
  exit_stop_ = internal::ExitStop();
  // A read waiting in a transfer or a retry sleep returns at once.
  stop_->Cancel();
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool RowRangeReader::Serves(const std::string& job_id,
                            SQLULEN max_rows) const {
  return job_id == job_id_ && max_rows == max_rows_;
}

std::optional<PrefetchedPage> RowRangeReader::Take() {
  State& state = *state_;
  std::unique_lock<std::mutex> lock(state.mu);
  state.changed.wait(lock, [&state] {
    return state.stopped || state.take_row >= state.end_row ||
           state.read.count(state.take_row) != 0;
  });
  auto it = state.read.find(state.take_row);
  if (it == state.read.end()) {
    if (state.take_row >= state.end_row) return std::nullopt;
    // Stopped before the rows arrived.
    PrefetchedPage stopped;
    stopped.failure = StatusRecord("HY008", "Operation canceled");
    state.take_row = state.end_row;
    return stopped;
  }
  const std::uint64_t rows = it->second.first;
  PrefetchedPage page = std::move(it->second.second);
  state.read.erase(it);
  state.rows_ahead -= rows;
  if (!page.failure.IsEmpty()) {
    // Nothing is handed out after a failure, nor read.
    state.take_row = state.end_row;
    state.read.clear();
    state.stopped = true;
  } else {
    state.take_row += rows;
  }
  lock.unlock();
  // Room for further ranges.
  state.changed.notify_all();
  return page;
}

// Works on the reader, the builder and the shared state only; the
// destructor joins it before any of them goes.
void RowRangeReader::Work() {
  State& state = *state_;
  for (;;) {
    std::pair<std::uint64_t, std::uint64_t> range;
    {
      std::unique_lock<std::mutex> lock(state.mu);
      std::optional<std::pair<std::uint64_t, std::uint64_t>> next;
      state.changed.wait(lock, [&] {
        if (state.stopped) return true;
        next = state.NextLocked();
        if (next) return true;
        // Nothing left to ask for, now or later: this thread is done.
        return state.again.empty() && state.next_row >= state.limit() &&
               state.rows_ahead == 0;
      });
      if (!next) return;
      range = *next;
    }
    const std::uint64_t start = range.first;
    const std::uint64_t asked = range.second;
    const auto stop = [&state] {
      std::lock_guard<std::mutex> lock(state.mu);
      return state.stopped;
    };
    const ParseGate gate = [&state](const std::function<void()>& parse) {
      state.Gated(parse);
    };
    auto answer = [&] {
      odbc_tarnwell_client_interface::CallBoundScope bounded(
          odbc_tarnwell_client_interface::MakeCallBound(
              odbc_tarnwell_client_interface::BoundKind::kQuery,
              timeout_seconds_, stop_));
      return reader_(start, asked, stop, gate);
    }();
    PrefetchedPage built;
    std::uint64_t got = 0;
    if (!answer.ok()) {
      built.failure = answer.record_or_success();
    } else {
      tw::GetQueryResults& page = *answer;
      got = page.rows.size();
      // Rows past the range belong to the next one: never twice.
      if (got > asked) {
        page.rows.Truncate(static_cast<std::size_t>(asked));
        got = asked;
      }
      if (got == 0) {
        built.failure = StatusRecord(
            odbc_internal::SqlStateHY000(),
            absl::StrCat("The service answered no rows from row ", start,
                         " of a result it announced with ", state.end_row,
                         " or more rows; reading stopped"));
        TW_LOG(ERROR) << "RowRangeReader:: " << built.failure.message;
      } else {
        state.Gated([&] {
          auto rows = builder_(page);
          if (!rows.ok()) {
            built.failure = rows.record_or_success();
          } else {
            built.result_set = *std::move(rows);
          }
        });
        // The raw rows' memory serves the pages read next.
        tw::RecycleRowTable(std::move(page.rows));
        page.rows = tw::RowTable();
        if (built.failure.IsEmpty()) built.page = std::move(page);
      }
    }
    // The raw rows are freed here, outside the lock.
    answer = odbc_internal::StatusRecordOr<tw::GetQueryResults>();
    {
      std::lock_guard<std::mutex> lock(state.mu);
      if (state.stopped) return;
      if (!built.failure.IsEmpty()) {
        // Only the rows before the failure are still wanted.
        if (!state.failed || start < state.failed_at) {
          state.failed = true;
          state.failed_at = start;
        }
        state.rows_ahead -= asked;
        for (auto it = state.read.lower_bound(start); it != state.read.end();) {
          state.rows_ahead -= it->second.first;
          it = state.read.erase(it);
        }
        state.again.erase(state.again.lower_bound(start), state.again.end());
        state.read.emplace(start, std::make_pair(std::uint64_t{0},
                                                 std::move(built)));
      } else if (state.failed && start >= state.failed_at) {
        state.rows_ahead -= asked;
      } else {
        if (got < asked) {
          // The service bounds its answers: the rest is a range of its own,
          // and no range asks for more than this one got.
          state.again[start + got] = asked - got;
          state.range_rows = std::min(state.range_rows, got);
          state.rows_ahead -= asked - got;
        }
        const std::size_t seen = EstimatedRowBytes(built.result_set, 0);
        // The bound follows the rows seen; a range's size stays.
        state.row_bytes = std::max(state.row_bytes, seen);
        state.read.emplace(start, std::make_pair(got, std::move(built)));
      }
    }
    state.changed.notify_all();
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
