#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"

#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

struct PagePrefetch::State {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<PrefetchedPage> pages;
  // A read is in progress.
  bool reading = false;
  // No further page will be read.
  bool finished = false;
  bool stopped = false;
};

PagePrefetch::PagePrefetch(Reader reader, std::string job_id,
                           std::string page_token, std::int64_t rows_read,
                           SQLULEN max_rows, std::uint64_t timeout_seconds)
    : job_id_(std::move(job_id)),
      max_rows_(max_rows),
      timeout_seconds_(timeout_seconds),
      stop_(std::make_shared<internal::CallControl>()),
      next_token_(page_token),
      state_(std::make_shared<State>()) {
  thread_ = std::thread(&PagePrefetch::Run, this, std::move(reader),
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
  if (thread_.joinable()) thread_.join();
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
    return !state_->pages.empty() || (state_->finished && !state_->reading);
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
void PagePrefetch::Run(Reader reader, std::string page_token,
                       std::int64_t rows_read) {
  State& state = *state_;
  const auto stop = [&state] {
    std::lock_guard<std::mutex> lock(state.mu);
    return state.stopped;
  };
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(state.mu);
      state.changed.wait(lock, [&state] {
        return state.stopped || state.pages.size() < kPagesAhead;
      });
      if (state.stopped) break;
      if (page_token.empty() ||
          (max_rows_ != 0 && rows_read >= static_cast<std::int64_t>(max_rows_))) {
        break;
      }
      state.reading = true;
    }
    PrefetchedPage fetched;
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
      auto rows = ProcessGetQueryResults(fetched.page);
      if (!rows.ok()) {
        fetched.failure = rows.record_or_success();
        last = true;
      } else {
        fetched.result_set = *std::move(rows);
        // The raw rows are read; only the page's other fields are kept.
        fetched.page.rows = tw::RowTable();
        rows_read += static_cast<std::int64_t>(fetched.result_set.rows.size());
        page_token = fetched.page.page_token;
        last = fetched.result_set.rows.empty();
      }
    }
    {
      std::lock_guard<std::mutex> lock(state.mu);
      state.reading = false;
      // A page read after the stop is dropped with the prefetch.
      if (!state.stopped) state.pages.push_back(std::move(fetched));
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
