// The bound an application puts on one call: a deadline and a cancel flag
// that every layer below consults. The retry loop checks it before each
// attempt and sleeps on it between attempts (a cancel wakes the sleep, the
// deadline shortens it); the transfer checks it between its socket waits
// and never waits for a connection past the deadline.
//
// One control is shared by everything the call runs, threads included: a
// `Cancel` from any thread ends the waits of all of them.
#ifndef KORVEL_CLOUD_INTERNAL_CALL_CONTROL_H
#define KORVEL_CLOUD_INTERNAL_CALL_CONTROL_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/options.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

// The metadata key that marks a status made by a call control, and its
// values.
inline constexpr char kCallStoppedKey[] = "kvtool-cpp.call.stopped";
inline constexpr char kCallCancelled[] = "cancelled";
inline constexpr char kCallDeadline[] = "deadline";
// The key of the tag the control's maker gave it.
inline constexpr char kCallTagKey[] = "kvtool-cpp.call.tag";
// Present (value "true") when the request had been sent when the call
// stopped: the service may have acted on it.
inline constexpr char kCallSentKey[] = "kvtool-cpp.call.sent";

class CallControl {
 public:
  using Clock = std::chrono::steady_clock;

  CallControl() = default;
  // Bounded by `deadline`; past it `Check` fails with `expired_message`.
  // `tag` is copied into the metadata of the statuses `Check` makes.
  CallControl(Clock::time_point deadline, std::string expired_message,
              std::string tag = {});
  // Also stopped by a cancel of `parent` (seen within a few tens of
  // milliseconds by a `Wait`).
  CallControl(std::shared_ptr<CallControl const> parent,
              std::optional<Clock::time_point> deadline,
              std::string expired_message, std::string tag = {});
  CallControl(CallControl const&) = delete;
  CallControl& operator=(CallControl const&) = delete;

  // The control of one request whose effect must not be lost: a stop of
  // `parent` (its cancel or its deadline) ends the request at once while
  // nothing has been sent, and once `MarkSent` was called leaves it `grace`
  // more for its answer before it stops it too (the status then carries
  // `kCallSentKey`). A `Wait` (a back-off before another attempt) ends as
  // soon as the parent stops. Its own `Cancel` stops it at once.
  static std::shared_ptr<CallControl> WithGrace(
      std::shared_ptr<CallControl const> parent,
      std::chrono::milliseconds grace);

  // The transport calls this just before the request goes on the wire.
  void MarkSent();
  bool sent() const;

  // Stops the call: every wait on this control returns at once.
  void Cancel();
  bool cancelled() const;
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  // The time left before the deadline (never negative); nullopt without one.
  std::optional<std::chrono::milliseconds> Remaining() const;

  // OK while the call may go on; else CANCELLED or DEADLINE_EXCEEDED, both
  // marked with `kCallStoppedKey`.
  Status Check() const;
  // Waits `delay`, less when the deadline comes first, and returns at once
  // on `Cancel`. Returns `Check()` afterwards.
  Status Wait(std::chrono::milliseconds delay);

 private:
  // The parent's stop as this control sees it: OK while the call may go on.
  Status ParentStop() const;

  std::shared_ptr<CallControl const> parent_;
  std::optional<std::chrono::milliseconds> grace_;
  mutable std::mutex mu_;
  bool sent_ = false;
  // When a control with grace first saw its parent stopped after sending.
  mutable std::optional<Clock::time_point> parent_stopped_at_;
  std::condition_variable cancelled_cv_;
  bool cancelled_ = false;
  std::optional<Clock::time_point> deadline_;
  std::string expired_message_;
  std::string tag_;
};

// The control of the current call; none: the call is unbounded.
struct CallControlOption {
  using Type = std::shared_ptr<CallControl>;
};

// Whether `status` was made by a call control, which kind, and its tag.
bool IsCallCancelled(Status const& status);
bool IsCallDeadlineExpired(Status const& status);
// Whether the call stopped after its request had been sent.
bool IsCallStoppedAfterSend(Status const& status);
std::string CallTag(Status const& status);

// The control the options carry, else the one of the thread's current
// options; null when neither has one.
std::shared_ptr<CallControl> FindCallControl(Options const& options);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CALL_CONTROL_H
