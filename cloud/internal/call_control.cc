#include "cloud/internal/call_control.h"

#include <algorithm>
#include <utility>

#include "cloud/internal/make_status.h"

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

}  // namespace

// A cancel of the parent is seen by a wait within this slice.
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

void CallControl::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_ = true;
  }
  cancelled_cv_.notify_all();
}

bool CallControl::cancelled() const {
  if (parent_ && parent_->cancelled()) return true;
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

std::optional<std::chrono::milliseconds> CallControl::Remaining() const {
  if (!deadline_) return std::nullopt;
  auto const now = Clock::now();
  if (now >= *deadline_) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
}

Status CallControl::Check() const {
  if (cancelled()) {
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
  return Status();
}

Status CallControl::Wait(std::chrono::milliseconds delay) {
  auto until = Clock::now() + delay;
  if (deadline_ && *deadline_ < until) until = *deadline_;
  std::unique_lock<std::mutex> lock(mu_);
  while (!cancelled_ && Clock::now() < until) {
    if (parent_) {
      lock.unlock();
      bool const stop = parent_->cancelled();
      lock.lock();
      if (stop) break;
      auto const slice = Clock::now() + kParentPollSlice;
      cancelled_cv_.wait_until(lock, (std::min)(slice, until));
    } else {
      cancelled_cv_.wait_until(lock, until);
    }
  }
  lock.unlock();
  return Check();
}

bool IsCallCancelled(Status const& status) {
  return IsStoppedAs(status, kCallCancelled);
}

bool IsCallDeadlineExpired(Status const& status) {
  return IsStoppedAs(status, kCallDeadline);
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
