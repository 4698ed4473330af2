/*
 * Cuts off a row stream whose read blocks for too long. The reading thread notes the start and end
 * of each read in a mutex-guarded record, and a timer callback on the completion queue checks that
 * record against the clock, then sleeps again, lapses or cancels the call. A cancelled call makes
 * the blocked child read return an error, which the wrapper swaps for the stall status. The stream
 * owns the record and pending timers only refer to it weakly.
 */
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stall_bound.h"

#include <mutex>
#include <utility>

#include "cloud/internal/transport_failure.h"
#include "cloud/tarnwell/storage/v1/tarnwell_read_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {
namespace {

using Clock = std::chrono::steady_clock;
using TimerFuture = future<StatusOr<std::chrono::system_clock::time_point>>;

// What a stream and its timer share.
struct StallWatch {
  StallWatch(std::weak_ptr<grpc::ClientContext> c, CompletionQueue q,
             std::chrono::milliseconds t)
      : context(std::move(c)), cq(std::move(q)), timeout(t) {}

  // Guards the four fields that follow; those after `stalled` are set at construction.
  std::mutex mu;
  bool reading = false;
  // Has a meaning only while `reading` is true.
  Clock::time_point read_since;
  bool timer_armed = false;
  // Stays true once set, so every later failed read of the stream is also reported as a stall.
  bool stalled = false;
  std::weak_ptr<grpc::ClientContext> context;
  CompletionQueue cq;
  std::chrono::milliseconds const timeout;
};

void Arm(std::shared_ptr<StallWatch> const& watch, Clock::duration after);

void OnTimer(std::shared_ptr<StallWatch> const& watch, bool fired) {
  std::shared_ptr<grpc::ClientContext> cancel;
  Clock::duration left{0};
  {
    std::lock_guard<std::mutex> lock(watch->mu);
    if (!fired || !watch->reading) {
      watch->timer_armed = false;
      return;
    }
    // The timer may have been armed for an earlier read. With a 30 s time-out, armed at 0 s, and
    // the present read begun at 20 s, it fires at 30 s, finds 10 s waited and re-arms for 20 s, to
    // fire at 50 s. `timer_armed` stays true meanwhile, so no read arms a second timer.
    auto const waited = Clock::now() - watch->read_since;
    if (waited < watch->timeout) {
      left = watch->timeout - waited;
    } else {
      watch->stalled = true;
      watch->timer_armed = false;
      cancel = watch->context.lock();
    }
  }
  if (cancel) {
    cancel->TryCancel();
    return;
  }
  Arm(watch, left);
}

void Arm(std::shared_ptr<StallWatch> const& watch, Clock::duration after) {
  std::weak_ptr<StallWatch> weak = watch;
  watch->cq.MakeRelativeTimer(after).then([weak](TimerFuture f) {
    // Not OK when the timer was cancelled rather than expired; `OnTimer` then lets it lapse.
    auto const fired = f.get().ok();
    if (auto w = weak.lock()) OnTimer(w, fired);
  });
}

class StallBoundedReadRows : public ReadRowsStream {
 public:
  StallBoundedReadRows(std::unique_ptr<ReadRowsStream> child,
                       std::shared_ptr<StallWatch> watch, std::string endpoint)
      : child_(std::move(child)),
        watch_(std::move(watch)),
        endpoint_(std::move(endpoint)) {}

  void Cancel() override { child_->Cancel(); }

  std::optional<Status> Read(storage::ReadRowsResponse* response) override {
    bool arm = false;
    {
      std::lock_guard<std::mutex> lock(watch_->mu);
      watch_->reading = true;
      watch_->read_since = Clock::now();
      if (!watch_->timer_armed) arm = watch_->timer_armed = true;
    }
    // Called without the lock: a continuation that ran at once would enter `OnTimer`, which locks
    // `mu` itself.
    if (arm) Arm(watch_, watch_->timeout);
    auto result = child_->Read(response);
    bool stalled;
    {
      std::lock_guard<std::mutex> lock(watch_->mu);
      watch_->reading = false;
      stalled = watch_->stalled;
    }
    // The call ended by the watch fails as a stall, whatever gRPC says.
    if (stalled && result && !result->ok()) {
      return ReadStreamStallStatus(endpoint_, watch_->timeout);
    }
    // A response that arrives just as the timer fires has no status and is still delivered.
    return result;
  }

  RpcMetadata GetRequestMetadata() const override {
    return child_->GetRequestMetadata();
  }

 private:
  std::unique_ptr<ReadRowsStream> child_;
  std::shared_ptr<StallWatch> watch_;
  std::string endpoint_;
};

}  // namespace

std::chrono::milliseconds ReadStreamStallTimeout(Options const& options) {
  using tarnwell_storage_v1::TarnwellReadStreamStallTimeoutOption;
  if (options.has<TarnwellReadStreamStallTimeoutOption>()) {
    auto const t = options.get<TarnwellReadStreamStallTimeoutOption>();
    // A set value of 0 does not switch the bound off; it gives the default.
    if (t.count() > 0) return t;
  }
  return tarnwell_storage_v1::kDefaultReadStreamStallTimeout;
}

Status ReadStreamStallStatus(std::string const& endpoint,
                             std::chrono::milliseconds timeout) {
  // 30000 gives "30 s", while 1500 is no whole number of seconds and gives "1500 ms".
  auto const ms = timeout.count();
  std::string const span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                          : std::to_string(ms) + " ms";
  return Status(StatusCode::kUnavailable,
                "the storage read service at " + endpoint +
                    " sent nothing on the stream for " + span,
                ErrorInfo("", "", {{internal::kUnreachableEndpointKey, endpoint}}));
}

std::unique_ptr<ReadRowsStream> MakeStallBoundedReadRows(
    std::unique_ptr<ReadRowsStream> child,
    std::shared_ptr<grpc::ClientContext> const& context, CompletionQueue cq,
    std::chrono::milliseconds timeout, std::string endpoint) {
  auto watch = std::make_shared<StallWatch>(context, std::move(cq), timeout);
  return std::make_unique<StallBoundedReadRows>(std::move(child), std::move(watch),
                                                std::move(endpoint));
}

}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
