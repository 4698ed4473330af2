// The client library's log backends and the choice among them.
//
// `DefaultLogBackend` reads two environment variables once, when the sink is
// first used:
//   KORVEL_CLOUD_CPP_EXPERIMENTAL_LOG_CONFIG = "lastN,<N>,<SEVERITY>"
//       keep the last N records, print them when one of SEVERITY arrives;
//   ... = "thread-lastN,<N>,<SEVERITY>"  the same, one ring per thread;
//   ... = "clog"  print DEBUG and above at once;
//   otherwise KORVEL_CLOUD_CPP_ENABLE_CLOG names the threshold (a severity
//   name; any other value means DEBUG). With neither set, nothing is printed,
//   so the host's standard error stays untouched unless a setting asks.
#ifndef KORVEL_CLOUD_INTERNAL_LOG_IMPL_H
#define KORVEL_CLOUD_INTERNAL_LOG_IMPL_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/log.h"

namespace korvel {
namespace cloud {
namespace internal {

// Upper-case name of a severity, or null for a value out of range.
char const* SeverityName(Severity severity);

// Exact, case-sensitive match against the nine names.
std::optional<Severity> ParseSeverity(absl::string_view text);

// A decimal count in 1 to 2^31-1; anything else (including trailing text)
// gives nothing.
std::optional<std::uint32_t> ParseBufferSize(absl::string_view text);

// Writes records at or above a threshold to std::clog, one line each.
class StdClogBackend : public LogBackend {
 public:
  // Thresholds above FATAL are lowered to FATAL.
  explicit StdClogBackend(Severity threshold);
  // A backend that prints nothing, for the default configuration.
  static std::shared_ptr<StdClogBackend> Silent();

  void Process(LogRecord const& record) override;
  void ProcessWithOwnership(LogRecord record) override;
  void Flush() override;

  Severity threshold() const { return threshold_; }
  bool silent() const { return silent_; }

 private:
  StdClogBackend(Severity threshold, bool silent);

  std::mutex mu_;
  Severity threshold_;
  bool silent_;
};

// Keeps the last N records (from every thread) and hands them, oldest first,
// to the inner backend when a record of the flush severity arrives.
class CircularBufferBackend : public LogBackend {
 public:
  CircularBufferBackend(std::uint32_t size, Severity min_flush_severity,
                        std::shared_ptr<LogBackend> backend);

  void Process(LogRecord const& record) override;
  void ProcessWithOwnership(LogRecord record) override;
  void Flush() override;

  std::uint32_t capacity() const {
    return static_cast<std::uint32_t>(buffer_.size());
  }
  Severity min_flush_severity() const { return min_flush_severity_; }
  std::shared_ptr<LogBackend> const& inner() const { return backend_; }

 private:
  void FlushImpl(std::unique_lock<std::mutex> lk);

  std::mutex mu_;
  std::vector<LogRecord> buffer_;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
  Severity min_flush_severity_;
  std::shared_ptr<LogBackend> backend_;
};

// Like `CircularBufferBackend`, but each thread keeps and flushes only its
// own records. Records still kept when a thread ends are discarded.
class PerThreadCircularBufferBackend : public LogBackend {
 public:
  PerThreadCircularBufferBackend(std::uint32_t size,
                                 Severity min_flush_severity,
                                 std::shared_ptr<LogBackend> backend);

  void Process(LogRecord const& record) override;
  void ProcessWithOwnership(LogRecord record) override;
  void Flush() override;

  std::uint32_t capacity() const { return size_; }
  Severity min_flush_severity() const { return min_flush_severity_; }
  std::shared_ptr<LogBackend> const& inner() const { return backend_; }

 private:
  std::uint32_t size_;
  Severity min_flush_severity_;
  std::shared_ptr<LogBackend> backend_;
};

// The backend the environment asks for (see the header comment).
std::shared_ptr<LogBackend> DefaultLogBackend();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_LOG_IMPL_H
