#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// A read handed to a thread: the page's place in the result (0 for the
// page at the first token), the token it reads, and its ticket, which
// stays live while its outcome is still wanted.
struct PagePrefetch::Assignment {
  std::uint64_t index = 0;
  std::string token;
  std::uint64_t ticket = 0;
};

struct PagePrefetch::State {
  std::mutex mu;
  std::condition_variable changed;
  // Assigned and not yet picked up by a thread.
  std::deque<Assignment> queue;
  // Reads assigned and not yet built or dropped, stale ones included.
  std::size_t running = 0;
  // The page of each live ticket.
  std::map<std::uint64_t, std::uint64_t> live;
  std::uint64_t next_ticket = 1;
  // Built and waiting for `Take`, by place.
  std::map<std::uint64_t, PrefetchedPage> pages;
  // The place of the page `Take` hands out next.
  std::uint64_t take_index = 0;
  // No page at or after this place is read or handed out.
  std::uint64_t end_index = std::numeric_limits<std::uint64_t>::max();
  // The place of the next read to assign, and its token once known.
  std::uint64_t next_index = 0;
  std::optional<std::string> next_token;
  // The token each assigned read asked for, by place.
  std::map<std::uint64_t, std::string> asked;
  // Rows up to and including the last page read (reads are in order when
  // there is a row limit: no token is acted on before its page is read).
  std::int64_t rows_read = 0;
  bool stopped = false;

  // The pages being read or built, and built and not yet taken.
  std::size_t ahead() const { return running + pages.size(); }
};

PagePrefetch::PagePrefetch(Reader reader, std::string job_id,
                           std::string page_token, std::int64_t rows_read,
                           SQLULEN max_rows, std::uint64_t timeout_seconds,
                           Builder builder)
    : reader_(std::move(reader)),
      builder_(builder ? std::move(builder) : Builder(ProcessGetQueryResults)),
      job_id_(std::move(job_id)),
      max_rows_(max_rows),
      timeout_seconds_(timeout_seconds),
      stop_(std::make_shared<internal::CallControl>()),
      next_token_(page_token),
      state_(std::make_shared<State>()) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->rows_read = rows_read;
    if (page_token.empty() ||
        (max_rows_ != 0 && rows_read >= static_cast<std::int64_t>(max_rows_))) {
      state_->end_index = 0;
    } else {
      state_->next_token = std::move(page_token);
      AssignNextLocked();
    }
  }
  exit_stop_ = internal::ExitStop([state = state_, stop = stop_] {
    stop->Cancel();
    {
      std::lock_guard<std::mutex> lock(state->mu);
      state->stopped = true;
      // `Take` waits for a page no thread reads any more.
      state->end_index = state->take_index;
    }
    state->changed.notify_all();
  });
  try {
    for (auto& worker : workers_) {
      worker = internal::ProcessThreads::Start([this] { Work(); });
    }
  } catch (const std::exception& e) {
    // No thread (or the process exits): nothing more is read ahead.
    TW_LOG(WARNING) << "PagePrefetch:: " << e.what();
    std::lock_guard<std::mutex> lock(state_->mu);
    if (!workers_[0].joinable()) state_->end_index = state_->take_index;
  }
}

PagePrefetch::~PagePrefetch() {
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

bool PagePrefetch::Serves(const std::string& job_id,
                          const std::string& page_token,
                          SQLULEN max_rows) const {
  return job_id == job_id_ && page_token == next_token_ &&
         max_rows == max_rows_;
}

std::optional<PrefetchedPage> PagePrefetch::Take() {
  State& state = *state_;
  std::unique_lock<std::mutex> lock(state.mu);
  state.changed.wait(lock, [&state] {
    return state.pages.count(state.take_index) != 0 ||
           state.take_index >= state.end_index;
  });
  auto it = state.pages.find(state.take_index);
  if (it == state.pages.end()) return std::nullopt;
  PrefetchedPage page = std::move(it->second);
  state.pages.erase(it);
  ++state.take_index;
  next_token_ = page.failure.IsEmpty() ? page.page.page_token : std::string();
  // A page taken makes room for the next read.
  AssignNextLocked();
  lock.unlock();
  state.changed.notify_all();
  return page;
}

void PagePrefetch::AssignNextLocked() {
  State& state = *state_;
  if (state.stopped || !state.next_token ||
      state.next_index >= state.end_index || state.ahead() >= kPagesAhead) {
    return;
  }
  Assignment read;
  read.index = state.next_index++;
  read.token = *std::move(state.next_token);
  state.next_token.reset();
  read.ticket = state.next_ticket++;
  state.asked[read.index] = read.token;
  state.live[read.ticket] = read.index;
  ++state.running;
  state.queue.push_back(std::move(read));
  state.changed.notify_all();
}

void PagePrefetch::OnTokenSeenLocked(std::uint64_t ticket,
                                     const std::string& token) {
  State& state = *state_;
  auto it = state.live.find(ticket);
  // With a row limit the page's rows decide whether a next one is read.
  if (state.stopped || it == state.live.end() || max_rows_ != 0) return;
  if (state.next_index != it->second + 1 || token.empty()) return;
  state.next_token = token;
  AssignNextLocked();
}

// Drops every read and page after `index`, and what would be read next.
void PagePrefetch::EndAfterLocked(std::uint64_t index) {
  State& state = *state_;
  for (auto it = state.live.begin(); it != state.live.end();) {
    it = it->second > index ? state.live.erase(it) : std::next(it);
  }
  state.pages.erase(state.pages.upper_bound(index), state.pages.end());
  state.asked.erase(state.asked.upper_bound(index), state.asked.end());
  // The queue holds only reads after `index`: the reads are picked up in
  // the order they were assigned.
  state.running -= state.queue.size();
  state.queue.clear();
  state.next_index = index + 1;
  state.next_token.reset();
}

// Whether the page read is still wanted; decides what is read after it.
bool PagePrefetch::OnReadLocked(
    const Assignment& read,
    const odbc_internal::StatusRecordOr<tw::GetQueryResults>& page) {
  State& state = *state_;
  if (state.stopped || state.live.count(read.ticket) == 0) return false;
  bool last = !page.ok();
  if (page.ok()) {
    state.rows_read += static_cast<std::int64_t>(page->rows.size());
    last = page->rows.empty() || page->page_token.empty() ||
           (max_rows_ != 0 &&
            state.rows_read >= static_cast<std::int64_t>(max_rows_));
  }
  if (last) {
    EndAfterLocked(read.index);
    state.end_index = std::min(state.end_index, read.index + 1);
    return true;
  }
  const std::string& token = page->page_token;
  const auto asked = state.asked.find(read.index + 1);
  if (asked != state.asked.end() && asked->second != token) {
    // The token seen early was not the page's: ask again with its own.
    TW_LOG(INFO) << "PagePrefetch:: the token seen early differs from the "
                    "page's; reading the next page again";
    EndAfterLocked(read.index);
  }
  if (state.next_index == read.index + 1) {
    state.next_token = token;
    AssignNextLocked();
  }
  return true;
}

// Works on the reader, the builder, the shared state and the row limit
// only; the destructor joins it before any of them goes.
void PagePrefetch::Work() {
  State& state = *state_;
  for (;;) {
    Assignment read;
    {
      std::unique_lock<std::mutex> lock(state.mu);
      state.changed.wait(lock, [&state] {
        return state.stopped || !state.queue.empty();
      });
      if (state.stopped) return;
      read = std::move(state.queue.front());
      state.queue.pop_front();
    }
    const std::uint64_t ticket = read.ticket;
    // A read no longer wanted stops where it polls.
    const auto stop = [&state, ticket] {
      std::lock_guard<std::mutex> lock(state.mu);
      return state.stopped || state.live.count(ticket) == 0;
    };
    const TokenSeen token_seen = [this, &state, ticket](
                                     const std::string& token) {
      std::lock_guard<std::mutex> lock(state.mu);
      OnTokenSeenLocked(ticket, token);
    };
    auto page = [&] {
      odbc_tarnwell_client_interface::CallBoundScope bounded(
          odbc_tarnwell_client_interface::MakeCallBound(
              odbc_tarnwell_client_interface::BoundKind::kQuery,
              timeout_seconds_, stop_));
      return reader_(read.token, stop, token_seen);
    }();
    bool wanted = false;
    {
      std::lock_guard<std::mutex> lock(state.mu);
      wanted = OnReadLocked(read, page);
    }
    state.changed.notify_all();
    PrefetchedPage built;
    if (wanted && !page.ok()) {
      built.failure = page.record_or_success();
    } else if (wanted) {
      auto rows = builder_(*page);
      if (!rows.ok()) {
        built.failure = rows.record_or_success();
      } else {
        built.result_set = *std::move(rows);
        // The raw rows are read; only the page's other fields are kept.
        built.page = *std::move(page);
        built.page.rows = tw::RowTable();
      }
    }
    // The raw rows this thread read are freed here, outside the lock.
    page = odbc_internal::StatusRecordOr<tw::GetQueryResults>();
    {
      std::lock_guard<std::mutex> lock(state.mu);
      --state.running;
      if (wanted && !state.stopped && state.live.count(ticket) != 0) {
        state.live.erase(ticket);
        if (!built.failure.IsEmpty()) {
          EndAfterLocked(read.index);
          state.end_index = std::min(state.end_index, read.index + 1);
        }
        state.pages[read.index] = std::move(built);
      } else {
        state.live.erase(ticket);
      }
      AssignNextLocked();
    }
    state.changed.notify_all();
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
