// The client library's own logging.
//
// Each log statement builds one `LogRecord` and hands it to the process-wide
// `LogSink`, which passes it to its backends. The one backend is chosen from
// the environment the first time the sink is used (see `DefaultLogBackend`):
// records go to the standard log stream (std::clog) from a threshold on, or
// are kept in a ring of the last N and printed when a record of a chosen
// severity arrives. Nothing here writes files or reaches the driver's log.
//
//   KV_LOG(WARNING) << "unexpected option " << name;
//
// A statement is built only when the sink has a backend and its severity is
// at least DEBUG, so a disabled statement costs two atomic loads. FATAL
// statements are logged like any other; they never end the process.
#ifndef KORVEL_CLOUD_LOG_H
#define KORVEL_CLOUD_LOG_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

namespace korvel {
namespace cloud {

enum class Severity : std::int32_t {
  kTrace = 0,
  kDebug = 1,
  kInfo = 2,
  kNotice = 3,
  kWarning = 4,
  kError = 5,
  kCritical = 6,
  kAlert = 7,
  kFatal = 8,
  kLowest = kTrace,
  kHighest = kFatal,
};

// "TRACE" ... "FATAL"; other values print their number.
std::ostream& operator<<(std::ostream& os, Severity severity);

// One log entry.
struct LogRecord {
  Severity severity = Severity::kTrace;
  std::string function;
  std::string filename;
  std::int32_t line = 0;
  std::uint32_t thread_id = 0;
  std::chrono::system_clock::time_point timestamp;
  std::string message;
};

// The one-line form, e.g.
// "2026-03-04T05:06:07.123456789Z [WARNING] <4812> msg (file.cc:17)".
std::ostream& operator<<(std::ostream& os, LogRecord const& record);

class LogBackend {
 public:
  virtual ~LogBackend() = default;
  virtual void Process(LogRecord const& record) = 0;
  virtual void ProcessWithOwnership(LogRecord record) = 0;
  // Pushes out anything buffered.
  virtual void Flush() = 0;
};

class LogSink {
 public:
  // The process-wide sink with the backend chosen from the environment,
  // created on first use and never destroyed.
  static LogSink& Instance();

  // A sink whose only backend is `backend` (a null one leaves it empty).
  // Instance() is built this way; tests build their own.
  explicit LogSink(std::shared_ptr<LogBackend> backend);

  LogSink(LogSink const&) = delete;
  LogSink& operator=(LogSink const&) = delete;

  bool empty() const { return empty_.load(std::memory_order_relaxed); }
  bool is_enabled(Severity severity) const {
    return !empty() && static_cast<std::int32_t>(severity) >=
                           minimum_severity_.load(std::memory_order_relaxed);
  }
  Severity minimum_severity() const {
    return static_cast<Severity>(minimum_severity_.load());
  }
  // Statements below `severity` are neither formatted nor written.
  void set_minimum_severity(Severity severity) {
    minimum_severity_.store(static_cast<std::int32_t>(severity));
  }

  // Registers a further backend; ids start at 1 and are never reused.
  std::int32_t AddBackend(std::shared_ptr<LogBackend> backend);
  // Unregisters a backend, for tests that capture log lines for a while.
  void RemoveBackend(std::int32_t id);

  // One backend takes the record by move; several get it in id order.
  void Log(LogRecord record);

 private:
  std::int32_t AddBackendImpl(std::shared_ptr<LogBackend> backend);

  std::atomic<bool> empty_{true};
  std::atomic<std::int32_t> minimum_severity_{
      static_cast<std::int32_t>(Severity::kDebug)};
  std::mutex mu_;
  std::int32_t last_id_ = 0;
  std::int32_t default_backend_id_ = 0;
  std::map<std::int32_t, std::shared_ptr<LogBackend>> backends_;
};

// One log statement while it is being written. The text stream is created
// only when the statement first writes to it.
class LogMessage {
 public:
  LogMessage(Severity severity, char const* function, char const* filename,
             std::int32_t line, LogSink& sink);
  ~LogMessage();

  LogMessage(LogMessage const&) = delete;
  LogMessage& operator=(LogMessage const&) = delete;

  bool enabled() const { return enabled_; }
  std::ostream& Stream();

  // Hands the record to `sink`, at most once: afterwards the statement is
  // disabled. A statement that never wrote produces no record.
  void LogTo(LogSink& sink);

 private:
  bool enabled_;
  Severity severity_;
  char const* function_;
  char const* filename_;
  std::int32_t line_;
  std::unique_ptr<std::ostringstream> stream_;
};

// "ready", "timeout", "deferred", or "<invalid>" for any other value.
char const* FutureStatusName(std::future_status status);

namespace internal {
// Severity constants for `KV_LOG(level)`; pasted from the level token so
// that a macro named like a level (DEBUG, ERROR) cannot interfere.
constexpr Severity kv_log_severity_TRACE = Severity::kTrace;
constexpr Severity kv_log_severity_DEBUG = Severity::kDebug;
constexpr Severity kv_log_severity_INFO = Severity::kInfo;
constexpr Severity kv_log_severity_NOTICE = Severity::kNotice;
constexpr Severity kv_log_severity_WARNING = Severity::kWarning;
constexpr Severity kv_log_severity_ERROR = Severity::kError;
constexpr Severity kv_log_severity_CRITICAL = Severity::kCritical;
constexpr Severity kv_log_severity_ALERT = Severity::kAlert;
constexpr Severity kv_log_severity_FATAL = Severity::kFatal;
}  // namespace internal

}  // namespace cloud
}  // namespace korvel

// Logs to `sink` at `severity`; the stream expression runs only when the
// statement is enabled.
#define KV_LOG_TO(severity, sink)                                           \
  for (::korvel::cloud::LogMessage kv_log_message(severity, __func__,      \
                                                  __FILE__, __LINE__, sink); \
       kv_log_message.enabled(); kv_log_message.LogTo(sink))                \
  kv_log_message.Stream()

// KV_LOG(TRACE|DEBUG|INFO|NOTICE|WARNING|ERROR|CRITICAL|ALERT|FATAL) << ...;
#define KV_LOG(level)                                       \
  KV_LOG_TO(::korvel::cloud::internal::kv_log_severity_##level, \
            ::korvel::cloud::LogSink::Instance())

#endif  // KORVEL_CLOUD_LOG_H
