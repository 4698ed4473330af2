// The one owner of every thread the driver and its client library start, and
// the process-exit hook that stops them before the libraries tear down.
//
// At process exit every library the threads use (OpenSSL, libcurl, simdjson,
// avro-c, gRPC, protobuf) destroys its own state from an exit handler; a
// thread still inside one of those libraries then crashes the process on its
// way out. So every thread is started here (`ProcessThreads::Start`), every
// object whose threads can wait registers what stops them (`ExitStop`), and
// every application call into the driver is counted (`DriverCallScope`).
//
// Exit handlers run in the reverse order of their registration. The hook is
// registered by `InstallExitHook` after the libraries have registered theirs
// (the caller first makes each library finish its lazy start-up), so it runs
// before them. It marks the process exiting, which cancels every call
// control; calls every stop action; waits, at most `kExitStopBound`, for
// every owned thread to finish its work and for every application call to
// leave the driver; and joins the threads that finished. From then on no
// thread starts, and an application call that enters the driver waits there
// for the process to end, unless it comes from the exiting thread itself (an
// exit handler or static destructor of the application that frees its
// handles), which goes on with every service call failing at once.
#ifndef KORVEL_CLOUD_INTERNAL_PROCESS_THREADS_H
#define KORVEL_CLOUD_INTERNAL_PROCESS_THREADS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace korvel {
namespace cloud {
namespace internal {

// How long the exit hook waits for the threads and calls to stop.
inline constexpr std::chrono::milliseconds kExitStopBound{1000};

struct OwnedThreadState;

// A thread started by `ProcessThreads::Start`: a joinable thread like
// std::thread, except that the exit hook may join it too. `join` is
// idempotent and safe beside the hook; destroying a joinable thread joins it.
class OwnedThread {
 public:
  OwnedThread() noexcept = default;
  OwnedThread(OwnedThread&&) noexcept = default;
  OwnedThread& operator=(OwnedThread&& other) noexcept;
  ~OwnedThread();
  OwnedThread(OwnedThread const&) = delete;
  OwnedThread& operator=(OwnedThread const&) = delete;

  bool joinable() const noexcept { return state_ != nullptr; }
  // Waits for the thread to end. Called on the thread itself, it returns at
  // once and the thread lets itself go when its work ends.
  void join() noexcept;
  std::thread::id get_id() const noexcept;

 private:
  friend class ProcessThreads;
  explicit OwnedThread(std::shared_ptr<OwnedThreadState> state)
      : state_(std::move(state)) {}
  std::shared_ptr<OwnedThreadState> state_;
};

// A stop action the exit hook calls, registered while the object lives. The
// action must not block: it cancels calls, sets flags and wakes waits.
// Destroying the registration waits for a running call of the action. Made
// after the hook ran, the action runs at once.
class ExitStop {
 public:
  ExitStop() noexcept = default;
  explicit ExitStop(std::function<void()> stop);
  ExitStop(ExitStop&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  ExitStop& operator=(ExitStop&& other) noexcept;
  ~ExitStop();
  ExitStop(ExitStop const&) = delete;
  ExitStop& operator=(ExitStop const&) = delete;

 private:
  void Reset() noexcept;
  std::uint64_t id_ = 0;
};

// Counts one application call inside the driver. Entered once the process
// has begun to exit, it never returns (the process ends around it), except
// on the thread that is running the exit handlers.
class DriverCallScope {
 public:
  DriverCallScope() noexcept;
  ~DriverCallScope();
  DriverCallScope(DriverCallScope const&) = delete;
  DriverCallScope& operator=(DriverCallScope const&) = delete;

 private:
  bool counted_ = true;
};

class ProcessThreads {
 public:
  // Runs `body` on a new owned thread. Throws std::system_error when no
  // thread can be started, and once the process has begun to exit.
  static OwnedThread Start(std::function<void()> body);
  // As `Start`, for work nobody joins: the thread lets itself go when its
  // work ends; the exit hook still waits for that work.
  static void StartDetached(std::function<void()> body);

  // Whether the process has begun to exit. Loops that may run long check it.
  static bool Exiting() noexcept;

  // Registers the exit hook (again, when it was registered before: the
  // latest registration decides its place among the exit handlers). Call it
  // after the libraries the threads use have finished their start-up.
  static void InstallExitHook();

  // What the exit hook does, for tests: stop everything, wait within
  // `bound`, join. Returns whether every thread and call stopped in time.
  static bool StopAllForExit(std::chrono::milliseconds bound);

  // The threads started and not yet joined (for tests and benchmarks).
  static std::size_t LiveThreadCount();
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_PROCESS_THREADS_H
