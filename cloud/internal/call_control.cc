#include "cloud/internal/call_control.h"

#include <algorithm>
#include <utility>

#include "cloud/internal/make_status.h"
#include "cloud/internal/process_threads.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

bool IsStoppedAs(Status const& status, char const* kind) {
  if (status.ok()) return false;
  auto const& metadata = status.error_info().metadata();
  auto const it = metadata.find(kCallStoppedKey);
  return it != metadata.end() && it->second == kind;
}

// `stop` (a call control's) marked as made after the request was sent.
Status StoppedAfterSend(Status const& stop) {
  if (IsCallCancelled(stop)) {
    return CancelledError(stop.message(),
                          KV_ERROR_INFO()
                              .WithMetadata(kCallStoppedKey, kCallCancelled)
                              .WithMetadata(kCallTagKey, CallTag(stop))
                              .WithMetadata(kCallSentKey, "true"));
  }
  return DeadlineExceededError(stop.message(),
                               KV_ERROR_INFO()
                                   .WithMetadata(kCallStoppedKey, kCallDeadline)
                                   .WithMetadata(kCallTagKey, CallTag(stop))
                                   .WithMetadata(kCallSentKey, "true"));
}

}  // namespace

// A cancel of the parent, and the process's exit, are seen by a wait
// within this slice.
constexpr std::chrono::milliseconds kParentPollSlice{20};

CallControl::CallControl(Clock::time_point deadline,
                         std::string expired_message, std::string tag)
    : deadline_(deadline),
      expired_message_(std::move(expired_message)),
      tag_(std::move(tag)) {}

CallControl::CallControl(std::shared_ptr<CallControl const> parent,
                         std::optional<Clock::time_point> deadline,
                         std::string expired_message, std::string tag)
    : parent_(std::move(parent)),
      deadline_(deadline),
      expired_message_(std::move(expired_message)),
      tag_(std::move(tag)) {}

std::shared_ptr<CallControl> CallControl::WithGrace(
    std::shared_ptr<CallControl const> parent,
    std::chrono::milliseconds grace) {
  auto control = std::make_shared<CallControl>(std::move(parent), std::nullopt,
                                               std::string());
  control->grace_ = grace;
  return control;
}

void CallControl::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_ = true;
  }
  cancelled_cv_.notify_all();
}

void CallControl::MarkSent() {
  std::lock_guard<std::mutex> lock(mu_);
  sent_ = true;
}

bool CallControl::sent() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sent_;
}

bool CallControl::cancelled() const {
  if (ProcessThreads::Exiting()) return true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (cancelled_) return true;
  }
  return IsCallCancelled(ParentStop());
}

std::optional<std::chrono::milliseconds> CallControl::Remaining() const {
  auto const now = Clock::now();
  std::optional<std::chrono::milliseconds> left;
  if (deadline_) {
    left = *deadline_ <= now ? std::chrono::milliseconds(0)
                             : std::chrono::ceil<std::chrono::milliseconds>(
                                   *deadline_ - now);
  }
  if (!parent_ || !grace_) return left;
  auto parent_left = parent_->Remaining();
  std::optional<std::chrono::milliseconds> through_parent = parent_left;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (sent_ && parent_stopped_at_) {
      auto const end = *parent_stopped_at_ + *grace_;
      through_parent = end <= now ? std::chrono::milliseconds(0)
                                  : std::chrono::ceil<std::chrono::milliseconds>(
                                        end - now);
    } else if (sent_ && parent_left) {
      through_parent = *parent_left + *grace_;
    }
  }
  if (!through_parent) return left;
  if (!left) return through_parent;
  return (std::min)(*left, *through_parent);
}

Status CallControl::Check() const {
  bool cancelled_here;
  {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_here = cancelled_;
  }
  if (ProcessThreads::Exiting()) {
    return CancelledError("The process is exiting",
                          KV_ERROR_INFO()
                              .WithMetadata(kCallStoppedKey, kCallCancelled)
                              .WithMetadata(kCallTagKey, tag_));
  }
  if (cancelled_here) {
    return CancelledError("Operation canceled",
                          KV_ERROR_INFO()
                              .WithMetadata(kCallStoppedKey, kCallCancelled)
                              .WithMetadata(kCallTagKey, tag_));
  }
  if (deadline_ && Clock::now() >= *deadline_) {
    return DeadlineExceededError(
        expired_message_.empty() ? "The call's deadline has passed"
                                 : expired_message_,
        KV_ERROR_INFO()
            .WithMetadata(kCallStoppedKey, kCallDeadline)
            .WithMetadata(kCallTagKey, tag_));
  }
  return ParentStop();
}

Status CallControl::ParentStop() const {
  if (!parent_) return Status();
  if (!grace_) {
    if (!parent_->cancelled()) return Status();
    return CancelledError("Operation canceled",
                          KV_ERROR_INFO()
                              .WithMetadata(kCallStoppedKey, kCallCancelled)
                              .WithMetadata(kCallTagKey, tag_));
  }
  Status stop = parent_->Check();
  if (stop.ok()) return stop;
  auto const now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Nothing sent yet: the request is dropped at once.
    if (!sent_) return stop;
    if (!parent_stopped_at_) parent_stopped_at_ = now;
    if (now < *parent_stopped_at_ + *grace_) return Status();
  }
  return StoppedAfterSend(stop);
}

Status CallControl::Wait(std::chrono::milliseconds delay) {
  // A wait (a back-off between attempts) is no request awaiting its answer:
  // with grace it ends as soon as the parent stops, so no new attempt goes
  // out after a cancel.
  auto const stopped = [this]() -> Status {
    if (!grace_) return ParentStop();
    Status stop = parent_->Check();
    if (stop.ok() || !sent()) return stop;
    return StoppedAfterSend(stop);
  };
  auto until = Clock::now() + delay;
  if (deadline_ && *deadline_ < until) until = *deadline_;
  std::unique_lock<std::mutex> lock(mu_);
  while (!cancelled_ && !ProcessThreads::Exiting() && Clock::now() < until) {
    if (parent_) {
      lock.unlock();
      Status stop = stopped();
      if (!stop.ok()) return stop;
      lock.lock();
    }
    // Waits in slices: a parent's cancel and the process's exit are seen
    // without anyone notifying this control.
    auto const slice = Clock::now() + kParentPollSlice;
    cancelled_cv_.wait_until(lock, (std::min)(slice, until));
  }
  lock.unlock();
  if (parent_ && grace_) {
    Status stop = stopped();
    if (!stop.ok()) return stop;
  }
  return Check();
}

bool IsCallCancelled(Status const& status) {
  return IsStoppedAs(status, kCallCancelled);
}

bool IsCallDeadlineExpired(Status const& status) {
  return IsStoppedAs(status, kCallDeadline);
}

bool IsCallStoppedAfterSend(Status const& status) {
  if (status.ok()) return false;
  auto const& metadata = status.error_info().metadata();
  return metadata.count(kCallSentKey) != 0;
}

std::string CallTag(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto const it = metadata.find(kCallTagKey);
  return it == metadata.end() ? std::string() : it->second;
}

std::shared_ptr<CallControl> FindCallControl(Options const& options) {
  if (options.has<CallControlOption>()) {
    if (auto c = options.get<CallControlOption>()) return c;
  }
  auto const& current = CurrentOptions();
  if (current.has<CallControlOption>()) return current.get<CallControlOption>();
  return nullptr;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
