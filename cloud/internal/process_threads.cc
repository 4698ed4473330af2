#include "cloud/internal/process_threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {

struct OwnedThreadState {
  // Guards `done`; the thread sets it once its body has returned.
  std::mutex mu;
  bool done = false;
  // Serialises joins (the owner's and the exit hook's); guards `thread`.
  std::mutex join_mu;
  std::thread thread;
  // Set when nobody joins the thread (at its start, or by a join from the
  // thread itself); the thread then lets itself go when its work ends.
  std::atomic<bool> detached{false};
};

namespace {

// Process-wide and never destroyed: the exit hook and threads still ending
// use it while the process's static objects are destroyed.
struct Registry {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::shared_ptr<OwnedThreadState>> threads;
  std::size_t running = 0;

  // Stop actions by id. The hook calls each outside the lock (an action may
  // destroy another registration); a registration being destroyed waits
  // while its own action runs on another thread.
  std::mutex stops_mu;
  std::condition_variable stop_done;
  std::map<std::uint64_t, std::function<void()>> stops;
  std::uint64_t next_stop_id = 1;
  std::uint64_t running_stop = 0;
  bool stops_ran = false;

  std::atomic<bool> exiting{false};
  std::atomic<std::int64_t> calls{0};
  // The thread that ran the exit hook; set before `exiting`.
  std::atomic<std::thread::id> exiting_thread{};
};

Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

void Remove(Registry& r, OwnedThreadState const* state) {
  std::lock_guard<std::mutex> lock(r.mu);
  for (auto it = r.threads.begin(); it != r.threads.end(); ++it) {
    if (it->get() == state) {
      r.threads.erase(it);
      return;
    }
  }
}

// Joins a thread whose body has ended (or waits for it to end).
void JoinState(Registry& r, std::shared_ptr<OwnedThreadState> const& state) {
  {
    std::lock_guard<std::mutex> lock(state->join_mu);
    if (!state->thread.joinable()) return;
    if (state->thread.get_id() == std::this_thread::get_id()) return;
    state->thread.join();
  }
  Remove(r, state.get());
}

std::shared_ptr<OwnedThreadState> Launch(std::function<void()> body,
                                         bool detached) {
  auto& r = TheRegistry();
  if (r.exiting.load()) {
    throw std::system_error(
        std::make_error_code(std::errc::operation_canceled),
        "the process is exiting");
  }
  auto state = std::make_shared<OwnedThreadState>();
  state->detached = detached;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    r.threads.push_back(state);
    ++r.running;
  }
  auto finish = [&r](OwnedThreadState& s) {
    {
      std::lock_guard<std::mutex> lock(s.mu);
      s.done = true;
    }
    {
      std::lock_guard<std::mutex> lock(r.mu);
      --r.running;
    }
    r.changed.notify_all();
  };
  // A thread nobody joins lets itself go once its work is done. Nothing
  // else joins it: the exit hook joins only threads that are done, and
  // `join_mu` is held only while the launcher assigns the thread.
  auto let_go = [&r](OwnedThreadState& s) {
    if (!s.detached.load()) return;
    {
      std::lock_guard<std::mutex> lock(s.join_mu);
      s.thread.detach();
    }
    Remove(r, &s);
  };
  try {
    std::lock_guard<std::mutex> lock(state->join_mu);
    state->thread = std::thread(
        [keep = state, finish, let_go, body = std::move(body)]() mutable {
          body();
          // The body's captures go before the thread counts as done.
          body = nullptr;
          let_go(*keep);
          finish(*keep);
        });
  } catch (...) {
    finish(*state);
    Remove(r, state.get());
    throw;
  }
  return state;
}

void RunExitHook() { (void)ProcessThreads::StopAllForExit(kExitStopBound); }

extern "C" void ProcessThreadsExitHook() { RunExitHook(); }

}  // namespace

OwnedThread& OwnedThread::operator=(OwnedThread&& other) noexcept {
  if (this != &other) {
    join();
    state_ = std::move(other.state_);
  }
  return *this;
}

OwnedThread::~OwnedThread() { join(); }

void OwnedThread::join() noexcept {
  if (!state_) return;
  auto state = std::move(state_);
  {
    std::lock_guard<std::mutex> lock(state->join_mu);
    if (state->thread.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself: it lets itself go once it ends.
      state->detached = true;
      return;
    }
  }
  JoinState(TheRegistry(), state);
}

std::thread::id OwnedThread::get_id() const noexcept {
  if (!state_) return {};
  std::lock_guard<std::mutex> lock(state_->join_mu);
  return state_->thread.get_id();
}

ExitStop::ExitStop(std::function<void()> stop) {
  auto& r = TheRegistry();
  std::unique_lock<std::mutex> lock(r.stops_mu);
  if (r.stops_ran) {
    lock.unlock();
    stop();
    return;
  }
  id_ = r.next_stop_id++;
  r.stops.emplace(id_, std::move(stop));
}

ExitStop& ExitStop::operator=(ExitStop&& other) noexcept {
  if (this != &other) {
    Reset();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

ExitStop::~ExitStop() { Reset(); }

void ExitStop::Reset() noexcept {
  if (id_ == 0) return;
  auto& r = TheRegistry();
  std::unique_lock<std::mutex> lock(r.stops_mu);
  r.stops.erase(id_);
  if (r.exiting_thread.load() != std::this_thread::get_id()) {
    r.stop_done.wait(lock, [&] { return r.running_stop != id_; });
  }
  id_ = 0;
}

DriverCallScope::DriverCallScope() noexcept {
  auto& r = TheRegistry();
  // Paired with the hook's store of `exiting` and load of `calls` (both
  // sequentially consistent): either this call sees the exit, or the hook
  // sees this call and waits for it.
  r.calls.fetch_add(1);
  if (!r.exiting.load()) return;
  r.calls.fetch_sub(1);
  // The exiting thread itself (an application's exit handler or static
  // destructor that frees its handles) goes on: every driver thread has
  // been stopped, and its calls to the service fail at once.
  if (r.exiting_thread.load() == std::this_thread::get_id()) {
    counted_ = false;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(r.mu);
  }
  r.changed.notify_all();
  // The process is ending: this call waits for it instead of starting work
  // on libraries that are being torn down.
  std::mutex park;
  std::unique_lock<std::mutex> lock(park);
  std::condition_variable never;
  for (;;) never.wait(lock);
}

DriverCallScope::~DriverCallScope() {
  if (!counted_) return;
  auto& r = TheRegistry();
  r.calls.fetch_sub(1);
  if (!r.exiting.load()) return;
  {
    std::lock_guard<std::mutex> lock(r.mu);
  }
  r.changed.notify_all();
}

OwnedThread ProcessThreads::Start(std::function<void()> body) {
  return OwnedThread(Launch(std::move(body), /*detached=*/false));
}

void ProcessThreads::StartDetached(std::function<void()> body) {
  (void)Launch(std::move(body), /*detached=*/true);
}

bool ProcessThreads::Exiting() noexcept {
  return TheRegistry().exiting.load(std::memory_order_relaxed);
}

void ProcessThreads::InstallExitHook() {
  std::atexit(&ProcessThreadsExitHook);
}

bool ProcessThreads::StopAllForExit(std::chrono::milliseconds bound) {
  auto& r = TheRegistry();
  r.exiting_thread.store(std::this_thread::get_id());
  if (r.exiting.exchange(true)) return true;
  auto const deadline = std::chrono::steady_clock::now() + bound;
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard<std::mutex> lock(r.stops_mu);
    r.stops_ran = true;
    for (auto const& entry : r.stops) ids.push_back(entry.first);
  }
  for (auto const id : ids) {
    std::function<void()> stop;
    {
      std::lock_guard<std::mutex> lock(r.stops_mu);
      auto it = r.stops.find(id);
      if (it == r.stops.end()) continue;
      stop = it->second;
      r.running_stop = id;
    }
    stop();
    {
      std::lock_guard<std::mutex> lock(r.stops_mu);
      r.running_stop = 0;
    }
    r.stop_done.notify_all();
  }
  bool stopped;
  {
    std::unique_lock<std::mutex> lock(r.mu);
    stopped = r.changed.wait_until(lock, deadline, [&r] {
      return r.running == 0 && r.calls.load() == 0;
    });
  }
  // Join the threads whose work ended; one still working is left to the
  // process's end.
  std::vector<std::shared_ptr<OwnedThreadState>> ended;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto const& state : r.threads) {
      std::lock_guard<std::mutex> done_lock(state->mu);
      if (state->done) ended.push_back(state);
    }
  }
  for (auto const& state : ended) JoinState(r, state);
  return stopped;
}

std::size_t ProcessThreads::LiveThreadCount() {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.threads.size();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
