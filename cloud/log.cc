#include "cloud/log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <locale>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "absl/time/time.h"
#include "cloud/internal/log_impl.h"

namespace korvel {
namespace cloud {
namespace {

// Asked of the kernel once per thread, not once per record.
std::uint32_t CurrentThreadId() {
  thread_local std::uint32_t const kThreadId =
      static_cast<std::uint32_t>(::syscall(SYS_gettid));
  return kThreadId;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Severity severity) {
  auto name = internal::SeverityName(severity);
  if (name != nullptr) return os << name;
  return os << static_cast<std::int32_t>(severity);
}

std::ostream& operator<<(std::ostream& os, LogRecord const& record) {
  os << absl::FormatTime("%E4Y-%m-%dT%H:%M:%E9SZ",
                         absl::FromChrono(record.timestamp),
                         absl::UTCTimeZone())
     << " [" << record.severity << "]"
     // The numbers are formatted here, not by `os`, whose locale the host
     // may have changed.
     << " <" << std::to_string(record.thread_id) << ">"
     << " " << record.message << " (" << record.filename << ":"
     << std::to_string(record.line) << ")";
  return os;
}

LogSink& LogSink::Instance() {
  // Never destroyed: statements may run during static destruction.
  static auto* const kInstance = new LogSink(internal::DefaultLogBackend());
  return *kInstance;
}

LogSink::LogSink(std::shared_ptr<LogBackend> backend) {
  if (!backend) return;
  std::lock_guard<std::mutex> lk(mu_);
  if (default_backend_id_ == 0) {
    default_backend_id_ = AddBackendImpl(std::move(backend));
  }
}

std::int32_t LogSink::AddBackend(std::shared_ptr<LogBackend> backend) {
  std::lock_guard<std::mutex> lk(mu_);
  return AddBackendImpl(std::move(backend));
}

std::int32_t LogSink::AddBackendImpl(std::shared_ptr<LogBackend> backend) {
  auto const id = ++last_id_;
  backends_.emplace(id, std::move(backend));
  empty_.store(backends_.empty());
  return id;
}

void LogSink::RemoveBackend(std::int32_t id) {
  std::shared_ptr<LogBackend> removed;  // released outside the lock
  std::lock_guard<std::mutex> lk(mu_);
  auto it = backends_.find(id);
  if (it == backends_.end()) return;
  removed = std::move(it->second);
  backends_.erase(it);
  if (id == default_backend_id_) default_backend_id_ = 0;
  empty_.store(backends_.empty());
}

void LogSink::Log(LogRecord record) {
  std::vector<std::shared_ptr<LogBackend>> backends;
  {
    std::lock_guard<std::mutex> lk(mu_);
    backends.reserve(backends_.size());
    for (auto const& kv : backends_) backends.push_back(kv.second);
  }
  if (backends.empty()) return;
  if (backends.size() == 1) {
    backends.front()->ProcessWithOwnership(std::move(record));
    return;
  }
  for (auto const& b : backends) b->Process(record);
}

LogMessage::LogMessage(Severity severity, char const* function,
                       char const* filename, std::int32_t line, LogSink& sink)
    : enabled_(sink.is_enabled(severity)),
      severity_(severity),
      function_(function),
      filename_(filename),
      line_(line) {}

LogMessage::~LogMessage() = default;

std::ostream& LogMessage::Stream() {
  if (!stream_) {
    stream_ = std::make_unique<std::ostringstream>();
    // A new stream takes the global locale, which the host may have set to
    // one with digit grouping; log text must not depend on it.
    stream_->imbue(std::locale::classic());
  }
  return *stream_;
}

void LogMessage::LogTo(LogSink& sink) {
  bool const enabled = enabled_;
  // Also cleared without a stream, so the statement loop always ends.
  enabled_ = false;
  if (!stream_ || !enabled) return;
  LogRecord record;
  record.severity = severity_;
  record.function = function_ != nullptr ? function_ : "";
  record.filename = filename_ != nullptr ? filename_ : "";
  record.line = line_;
  record.thread_id = CurrentThreadId();
  record.timestamp = std::chrono::system_clock::now();
  record.message = stream_->str();
  sink.Log(std::move(record));
}

char const* FutureStatusName(std::future_status status) {
  switch (status) {
    case std::future_status::ready:
      return "ready";
    case std::future_status::timeout:
      return "timeout";
    case std::future_status::deferred:
      return "deferred";
  }
  return "<invalid>";
}

}  // namespace cloud
}  // namespace korvel
