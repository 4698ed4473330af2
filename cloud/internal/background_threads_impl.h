// The two kinds of BackgroundThreads: a pool of threads owned by the library
// that run a queue of their own, and a holder for a queue the caller serves.
// The pool is a template over the queue type so that the REST completion
// queue shares its start-up and shutdown logic.
#ifndef KORVEL_CLOUD_INTERNAL_BACKGROUND_THREADS_IMPL_H_
#define KORVEL_CLOUD_INTERNAL_BACKGROUND_THREADS_IMPL_H_

#include "cloud/background_threads.h"
#include "cloud/future.h"
#include "cloud/internal/process_threads.h"
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {

// The interface a pool over queue type CQ implements.
template <typename CQ>
class BackgroundThreadsOf {
 public:
  virtual ~BackgroundThreadsOf() = default;
  virtual CQ cq() const = 0;
};
template <>
class BackgroundThreadsOf<CompletionQueue> : public BackgroundThreads {};

// Serves `cq` until it is shut down. An exception escaping Run() would end
// the process, so it is logged and the thread goes back to serving.
template <typename CQ>
void RunBackgroundQueue(CQ cq);

// Logging helpers for the pool, kept out of the template.
void ReportBackgroundThreadException(std::exception_ptr ex);
void ReportShutdownError(std::string const& description);

template <typename CQ = CompletionQueue>
class AutomaticallyCreatedBackgroundThreadsImpl final
    : public BackgroundThreadsOf<CQ> {
 public:
  // Starts `thread_count` threads (one when zero), each only after the
  // previous one is running. Throws std::system_error when a thread cannot
  // be started; threads started before are stopped first.
  explicit AutomaticallyCreatedBackgroundThreadsImpl(
      std::size_t thread_count = 1) {
    auto const n = thread_count == 0 ? std::size_t{1} : thread_count;
    pool_.reserve(n);
    try {
      for (std::size_t i = 0; i != n; ++i) {
        auto started = std::make_shared<promise<void>>();
        auto running = started->get_future();
        pool_.push_back(ProcessThreads::Start([started, cq = cq_]() mutable {
          started->set_value();
          RunBackgroundQueue(std::move(cq));
        }));
        running.get();
      }
      // At process exit the queue stops as it does at shutdown, without
      // the joins (the exit hook joins the threads).
      exit_stop_ = ExitStop([cq = cq_]() mutable {
        cq.CancelAll();
        cq.Shutdown();
      });
    } catch (...) {
      Shutdown();
      throw;
    }
  }

  ~AutomaticallyCreatedBackgroundThreadsImpl() override { Shutdown(); }

  CQ cq() const override { return cq_; }

  // Cancels the queue's pending timers (a disconnect must not wait for a
  // backoff), shuts the queue down and joins every thread. Called on one of
  // the pool's own threads, that thread cannot be joined: it ends once Run()
  // returns (it holds its own queue handle), is joined by the owner of
  // threads later, and the failure is logged.
  void Shutdown() {
    exit_stop_ = ExitStop();
    cq_.CancelAll();
    cq_.Shutdown();
    for (auto& t : pool_) {
      if (!t.joinable()) continue;
      if (t.get_id() == std::this_thread::get_id()) {
        ReportShutdownError(
            std::make_error_code(std::errc::resource_deadlock_would_occur)
                .message());
      }
      t.join();
    }
    pool_.clear();
  }

  std::size_t pool_size() const { return pool_.size(); }

 private:
  CQ cq_;
  std::vector<OwnedThread> pool_;
  ExitStop exit_stop_;
};

template <typename CQ>
void RunBackgroundQueue(CQ cq) {
  for (;;) {
    try {
      cq.Run();
      return;
    } catch (...) {
      ReportBackgroundThreadException(std::current_exception());
    }
  }
}

// A queue supplied by the caller; destroying this holder leaves it running.
class CustomerSuppliedBackgroundThreads final : public BackgroundThreads {
 public:
  explicit CustomerSuppliedBackgroundThreads(CompletionQueue cq)
      : cq_(std::move(cq)) {}
  CompletionQueue cq() const override { return cq_; }

 private:
  CompletionQueue cq_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_BACKGROUND_THREADS_IMPL_H_
