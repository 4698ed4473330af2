/*
 * Collects log records in a backend that the process-wide sink and the `ScopedLog` share. Both
 * extract methods drain the same buffer, so a record returned by one is not seen again by the
 * other.
 */
#include "testing/client/scoped_log.h"

#include <mutex>
#include <utility>

namespace korvel {
namespace cloud {
namespace testing_util {

class ScopedLog::Backend : public LogBackend {
 public:
  void Process(LogRecord const& record) override {
    std::lock_guard<std::mutex> lk(mu_);
    records_.push_back(record);
  }
  void ProcessWithOwnership(LogRecord record) override {
    std::lock_guard<std::mutex> lk(mu_);
    records_.push_back(std::move(record));
  }
  void Flush() override {}

  // Swaps the buffer out under the lock, so a record logged meanwhile lands in this batch or the
  // next.
  std::vector<LogRecord> Extract() {
    std::lock_guard<std::mutex> lk(mu_);
    return std::exchange(records_, {});
  }

 private:
  std::mutex mu_;
  std::vector<LogRecord> records_;
};

// `backend_` is declared before `id_`, so it already exists when it is registered.
ScopedLog::ScopedLog()
    : backend_(std::make_shared<Backend>()),
      id_(LogSink::Instance().AddBackend(backend_)) {}

ScopedLog::~ScopedLog() { LogSink::Instance().RemoveBackend(id_); }

std::vector<LogRecord> ScopedLog::ExtractRecords() {
  return backend_->Extract();
}

std::vector<std::string> ScopedLog::ExtractLines() {
  std::vector<std::string> lines;
  for (auto& r : backend_->Extract()) lines.push_back(std::move(r.message));
  return lines;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
