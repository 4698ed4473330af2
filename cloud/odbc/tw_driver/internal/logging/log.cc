#include "cloud/odbc/tw_driver/internal/logging/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <locale>
#include <mutex>
#include <vector>

#include "absl/strings/str_cat.h"
#include "absl/time/clock.h"

namespace korvel {
namespace twlog {
namespace {

constexpr int kDropEverything = 1000;

// The set of sinks. Dispatching an entry counts itself in `active` and
// calls the sinks without holding `mu`; adding or removing a sink announces
// itself in `pending_changes` (which holds back new dispatches, so a change
// cannot starve) and waits until no dispatch is running before it touches
// the set. Sinks therefore never run concurrently with a change of the set.
struct SinkRegistry {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<LogSink*> sinks;  // written only while active == 0
  int active = 0;               // dispatches running
  int pending_changes = 0;      // Add/Remove calls waiting or running
  // Mirrors !sinks.empty() so that the fast path takes no lock.
  std::atomic<bool> has_sinks{false};
};

// Runs `change` on the set once no dispatch is running.
template <typename Change>
void ChangeSinks(SinkRegistry& r, Change change) {
  std::unique_lock<std::mutex> lock(r.mu);
  ++r.pending_changes;
  r.changed.wait(lock, [&r] { return r.active == 0; });
  change(r.sinks);
  r.has_sinks.store(!r.sinks.empty(), std::memory_order_release);
  --r.pending_changes;
  r.changed.notify_all();
}

SinkRegistry& Registry() {
  static auto* const registry = new SinkRegistry;  // never destroyed
  return *registry;
}

std::atomic<int>& MinLevel() {
  static std::atomic<int> level{0};
  return level;
}

std::atomic<int>& StderrThreshold() {
  static std::atomic<int> threshold{kDropEverything};
  return threshold;
}

std::once_flag& InitOnce() {
  static std::once_flag once;
  return once;
}

std::atomic<bool>& Initialized() {
  static std::atomic<bool> initialized{false};
  return initialized;
}

void WriteToStderr(const LogEntry& entry) {
  std::string line = absl::StrCat("[", LogSeverityName(entry.log_severity()),
                                  "] ", entry.source_filename(), ":",
                                  entry.source_line(), " ",
                                  entry.text_message(), "\n");
  // A short or failed write to standard error is not worth reporting.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

}  // namespace

absl::string_view LogSeverityName(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kInfo:
      return "INFO";
    case LogSeverity::kWarning:
      return "WARNING";
    case LogSeverity::kError:
      return "ERROR";
    case LogSeverity::kFatal:
      return "FATAL";
  }
  return "UNKNOWN";
}

void AddLogSink(LogSink* sink) {
  if (sink == nullptr) return;
  ChangeSinks(Registry(), [sink](std::vector<LogSink*>& sinks) {
    if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) {
      sinks.push_back(sink);
    }
  });
}

void RemoveLogSink(LogSink* sink) {
  // Waits for every running Send, so the sink may be destroyed afterwards.
  ChangeSinks(Registry(), [sink](std::vector<LogSink*>& sinks) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  });
}

void SetMinLogLevel(int severity) {
  MinLevel().store(severity, std::memory_order_relaxed);
}

int MinLogLevel() { return MinLevel().load(std::memory_order_relaxed); }

void SetStderrThreshold(int severity) {
  StderrThreshold().store(severity, std::memory_order_relaxed);
}

void InitializeLog() {
  std::call_once(InitOnce(), [] {
    (void)LocalTimeZone();
    Initialized().store(true, std::memory_order_release);
  });
}

bool IsInitialized() { return Initialized().load(std::memory_order_acquire); }

absl::TimeZone LocalTimeZone() {
  static const absl::TimeZone* const zone =
      new absl::TimeZone(absl::LocalTimeZone());
  return *zone;
}

namespace log_internal {

bool ShouldLog(LogSeverity severity) {
  int s = static_cast<int>(severity);
  if (s < MinLevel().load(std::memory_order_relaxed)) return false;
  return Registry().has_sinks.load(std::memory_order_acquire) ||
         s >= StderrThreshold().load(std::memory_order_relaxed);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {
  // Numbers in log lines must not follow the host application's locale.
  stream_.imbue(std::locale::classic());
}

LogMessage::~LogMessage() {
  // A destructor that throws ends the process; a failed entry (for example
  // out of memory while formatting) is dropped instead.
  try {
    Dispatch();
  } catch (...) {
  }
}

void LogMessage::Dispatch() {
  std::string text = stream_.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  LogEntry entry(file_, line_, severity_, absl::Now(), text);
  if (static_cast<int>(severity_) >=
      StderrThreshold().load(std::memory_order_relaxed)) {
    WriteToStderr(entry);
  }
  auto& r = Registry();
  if (!r.has_sinks.load(std::memory_order_acquire)) return;
  {
    std::unique_lock<std::mutex> lock(r.mu);
    r.changed.wait(lock, [&r] { return r.pending_changes == 0; });
    ++r.active;
  }
  for (LogSink* sink : r.sinks) {
    // One failing sink neither stops the others nor leaves this dispatch
    // counted as running, which would block every later sink change.
    try {
      sink->Send(entry);
    } catch (...) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(r.mu);
    if (--r.active == 0 && r.pending_changes > 0) r.changed.notify_all();
  }
}

}  // namespace log_internal
}  // namespace twlog
}  // namespace korvel
