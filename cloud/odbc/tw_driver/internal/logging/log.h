// The driver's own logging facility.
//
// It has the shape of abseil's logging library (severities, `LogEntry`,
// `LogSink`, a process-wide set of sinks, a minimum level and a
// standard-error threshold), which the abseil release on this platform does
// not ship. Keeping the same shape lets the facility be swapped for abseil's
// later by changing this directory only.
//
//   TW_LOG(INFO) << "SQLConnectInternal:: Start";
//
// Unlike abseil, FATAL never aborts: the driver lives inside someone else's
// process, so a FATAL entry is only logged.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LOG_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LOG_H_

#include <sstream>
#include <string>

#include "absl/strings/string_view.h"
#include "absl/time/time.h"

namespace korvel {
namespace twlog {

enum class LogSeverity : int {
  kInfo = 0,
  kWarning = 1,
  kError = 2,
  kFatal = 3,
};

// Severity names as the driver's log lines show them: "INFO", "WARNING",
// "ERROR", "FATAL", or "UNKNOWN" for any other value.
absl::string_view LogSeverityName(LogSeverity severity);

// One log statement, as handed to each sink.
class LogEntry {
 public:
  LogEntry(absl::string_view source_filename, int source_line,
           LogSeverity severity, absl::Time timestamp,
           absl::string_view text_message)
      : source_filename_(source_filename),
        source_line_(source_line),
        severity_(severity),
        timestamp_(timestamp),
        text_message_(text_message) {}

  // The full source file name as the compiler gave it.
  absl::string_view source_filename() const { return source_filename_; }
  int source_line() const { return source_line_; }
  LogSeverity log_severity() const { return severity_; }
  absl::Time timestamp() const { return timestamp_; }
  // The message without any prefix and without a trailing newline.
  absl::string_view text_message() const { return text_message_; }

 private:
  absl::string_view source_filename_;
  int source_line_;
  LogSeverity severity_;
  absl::Time timestamp_;
  absl::string_view text_message_;
};

// Receives every entry that passes the minimum level. `Send` may be called
// from many threads at once; it is never called after `RemoveLogSink`
// returned for that sink. `Send` must not log itself.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Send(const LogEntry& entry) = 0;
  virtual void Flush() {}
};

// Adds or removes a sink from the process-wide set. `RemoveLogSink` waits
// until no `Send` on any sink is running, so a removed sink may be destroyed
// at once. Neither may be called from inside `Send`.
void AddLogSink(LogSink* sink);
void RemoveLogSink(LogSink* sink);

// Entries below this severity are dropped before any formatting. Values
// above FATAL (100, 1000) drop everything.
void SetMinLogLevel(int severity);
int MinLogLevel();

// Entries at or above this severity are also written to standard error.
// The default, 1000, writes nothing there.
void SetStderrThreshold(int severity);

// Once-per-process set-up: fixes the local time zone used for formatting.
// Safe to call many times and from many threads.
void InitializeLog();
bool IsInitialized();

// The local time zone, looked up once per process.
absl::TimeZone LocalTimeZone();

namespace log_internal {

bool ShouldLog(LogSeverity severity);

// Collects one statement's text and dispatches it when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  void Dispatch();

  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// Lets the macro below be one expression of type void.
struct Voidify {
  void operator&(std::ostream&) {}
};

}  // namespace log_internal
}  // namespace twlog
}  // namespace korvel

#define TW_LOG_SEVERITY_INFO ::korvel::twlog::LogSeverity::kInfo
#define TW_LOG_SEVERITY_WARNING ::korvel::twlog::LogSeverity::kWarning
#define TW_LOG_SEVERITY_ERROR ::korvel::twlog::LogSeverity::kError
#define TW_LOG_SEVERITY_FATAL ::korvel::twlog::LogSeverity::kFatal

// TW_LOG(INFO|WARNING|ERROR|FATAL) << ...;  The stream arguments are not
// evaluated when the entry would be dropped.
#define TW_LOG(severity)                                                     \
  !::korvel::twlog::log_internal::ShouldLog(TW_LOG_SEVERITY_##severity)     \
      ? (void)0                                                              \
      : ::korvel::twlog::log_internal::Voidify() &                           \
            ::korvel::twlog::log_internal::LogMessage(                       \
                __FILE__, __LINE__, TW_LOG_SEVERITY_##severity)              \
                .stream()

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_LOG_H_
