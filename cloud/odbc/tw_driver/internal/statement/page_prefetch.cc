#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"

#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

namespace {

using RawRows = decltype(tw::GetQueryResults::rows);

// A page as the reader got it: its answer, or the record of the failed read.
struct RawPage {
  odbc_internal::StatusRecord failure;
  tw::GetQueryResults page;
};

}  // namespace

struct PagePrefetch::State {
  std::mutex mu;
  std::condition_variable changed;
  // Read and waiting for the builder.
  std::deque<RawPage> raw;
  // Built and waiting for `Take`.
  std::deque<PrefetchedPage> pages;
  // Raw rows of built pages, for the reader to free.
  std::vector<RawRows> spent;
  // A build is in progress.
  bool building = false;
  // The reader queues no further page.
  bool read_all = false;
  // No further page will be built.
  bool finished = false;
  bool stopped = false;

  // The pages in the two stages and not yet taken. The reader starts a
  // read only while this is below the bound, so the read in progress
  // counts too.
  std::size_t ahead() const {
    return raw.size() + (building ? 1 : 0) + pages.size();
  }
};

PagePrefetch::PagePrefetch(Reader reader, std::string job_id,
                           std::string page_token, std::int64_t rows_read,
                           SQLULEN max_rows, std::uint64_t timeout_seconds,
                           Builder builder)
    : job_id_(std::move(job_id)),
      max_rows_(max_rows),
      timeout_seconds_(timeout_seconds),
      stop_(std::make_shared<internal::CallControl>()),
      next_token_(page_token),
      state_(std::make_shared<State>()) {
  if (!builder) builder = ProcessGetQueryResults;
  builder_ = std::thread(&PagePrefetch::Build, this, std::move(builder));
  reader_ = std::thread(&PagePrefetch::Read, this, std::move(reader),
                        std::move(page_token), rows_read);
}

PagePrefetch::~PagePrefetch() {
  // A read waiting in a transfer or a retry sleep returns at once.
  stop_->Cancel();
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->stopped = true;
  }
  state_->changed.notify_all();
  if (reader_.joinable()) reader_.join();
  if (builder_.joinable()) builder_.join();
}

bool PagePrefetch::Serves(const std::string& job_id,
                          const std::string& page_token,
                          SQLULEN max_rows) const {
  return job_id == job_id_ && page_token == next_token_ &&
         max_rows == max_rows_;
}

std::optional<PrefetchedPage> PagePrefetch::Take() {
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->changed.wait(lock, [this] {
    return !state_->pages.empty() || state_->finished;
  });
  if (state_->pages.empty()) return std::nullopt;
  PrefetchedPage page = std::move(state_->pages.front());
  state_->pages.pop_front();
  next_token_ = page.failure.IsEmpty() ? page.page.page_token : std::string();
  lock.unlock();
  state_->changed.notify_all();
  return page;
}

// Works on its arguments, the shared state and the row limit only; the
// destructor joins it before any of them goes.
void PagePrefetch::Read(Reader reader, std::string page_token,
                        std::int64_t rows_read) {
  State& state = *state_;
  const auto stop = [&state] {
    std::lock_guard<std::mutex> lock(state.mu);
    return state.stopped;
  };
  std::vector<RawRows> spent;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(state.mu);
      state.changed.wait(lock, [&state] {
        return state.stopped || state.finished || !state.spent.empty() ||
               state.ahead() < kPagesAhead;
      });
      spent.swap(state.spent);
      const bool wait_more = !state.stopped && !state.finished &&
                             state.ahead() >= kPagesAhead;
      lock.unlock();
      // Rows this thread made are freed here, outside the lock.
      spent.clear();
      if (wait_more) continue;
      lock.lock();
      // A failed build ends the reading too.
      if (state.stopped || state.finished) break;
      if (page_token.empty() ||
          (max_rows_ != 0 && rows_read >= static_cast<std::int64_t>(max_rows_))) {
        break;
      }
    }
    RawPage fetched;
    auto read = [&] {
      odbc_tarnwell_client_interface::CallBoundScope bounded(
          odbc_tarnwell_client_interface::MakeCallBound(
              odbc_tarnwell_client_interface::BoundKind::kQuery,
              timeout_seconds_, stop_));
      return reader(page_token, stop);
    }();
    bool last = false;
    if (!read.ok()) {
      fetched.failure = read.record_or_success();
      last = true;
    } else {
      fetched.page = *std::move(read);
      rows_read += static_cast<std::int64_t>(fetched.page.rows.size());
      page_token = fetched.page.page_token;
      last = fetched.page.rows.empty();
    }
    {
      std::lock_guard<std::mutex> lock(state.mu);
      // A page read after the stop is dropped with the prefetch.
      if (!state.stopped) state.raw.push_back(std::move(fetched));
    }
    state.changed.notify_all();
    if (last) break;
  }
  {
    std::lock_guard<std::mutex> lock(state.mu);
    state.read_all = true;
  }
  state.changed.notify_all();
  // The pages still being built hand their raw rows back here too.
  for (;;) {
    std::unique_lock<std::mutex> lock(state.mu);
    state.changed.wait(lock, [&state] {
      return state.stopped || state.finished || !state.spent.empty();
    });
    spent.swap(state.spent);
    const bool done = state.stopped || state.finished;
    lock.unlock();
    spent.clear();
    if (done) return;
  }
}

// Works on its argument and the shared state only; the destructor joins it
// before either goes.
void PagePrefetch::Build(Builder builder) {
  State& state = *state_;
  for (;;) {
    RawPage raw;
    {
      std::unique_lock<std::mutex> lock(state.mu);
      state.changed.wait(lock, [&state] {
        return state.stopped || !state.raw.empty() || state.read_all;
      });
      if (state.stopped || state.raw.empty()) break;
      raw = std::move(state.raw.front());
      state.raw.pop_front();
      state.building = true;
    }
    PrefetchedPage built;
    RawRows spent;
    bool last = false;
    if (!raw.failure.IsEmpty()) {
      built.failure = std::move(raw.failure);
      last = true;
    } else {
      auto rows = builder(raw.page);
      if (!rows.ok()) {
        built.failure = rows.record_or_success();
        last = true;
      } else {
        built.result_set = *std::move(rows);
        // The raw rows are read; only the page's other fields are kept.
        spent = std::move(raw.page.rows);
        raw.page.rows = RawRows();
        built.page = std::move(raw.page);
      }
    }
    {
      std::lock_guard<std::mutex> lock(state.mu);
      state.building = false;
      if (!state.stopped) {
        state.pages.push_back(std::move(built));
        state.spent.push_back(std::move(spent));
      }
      if (last) state.finished = true;
    }
    state.changed.notify_all();
    if (last) return;
  }
  {
    std::lock_guard<std::mutex> lock(state.mu);
    state.finished = true;
  }
  state.changed.notify_all();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
