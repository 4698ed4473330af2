#include "cloud/odbc/tw_driver/internal/logging/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "absl/base/thread_annotations.h"
#include "absl/strings/str_cat.h"
#include "absl/synchronization/mutex.h"

namespace korvel {
namespace twlog {
namespace {

constexpr int kDropEverything = 1000;

struct SinkRegistry {
  absl::Mutex mu;
  std::vector<LogSink*> sinks ABSL_GUARDED_BY(mu);
  // Mirrors !sinks.empty() so that the fast path takes no lock.
  std::atomic<bool> has_sinks{false};
};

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
  auto& r = Registry();
  absl::WriterMutexLock lock(&r.mu);
  if (std::find(r.sinks.begin(), r.sinks.end(), sink) == r.sinks.end()) {
    r.sinks.push_back(sink);
  }
  r.has_sinks.store(true, std::memory_order_release);
}

void RemoveLogSink(LogSink* sink) {
  auto& r = Registry();
  // The writer lock waits for every running Send (they hold the reader lock).
  absl::WriterMutexLock lock(&r.mu);
  r.sinks.erase(std::remove(r.sinks.begin(), r.sinks.end(), sink),
                r.sinks.end());
  r.has_sinks.store(!r.sinks.empty(), std::memory_order_release);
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
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  std::string text = stream_.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  LogEntry entry(file_, line_, severity_, absl::Now(), text);
  if (static_cast<int>(severity_) >=
      StderrThreshold().load(std::memory_order_relaxed)) {
    WriteToStderr(entry);
  }
  auto& r = Registry();
  absl::ReaderMutexLock lock(&r.mu);
  for (LogSink* sink : r.sinks) sink->Send(entry);
}

}  // namespace log_internal
}  // namespace twlog
}  // namespace korvel
