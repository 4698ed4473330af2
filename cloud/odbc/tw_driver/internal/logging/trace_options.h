// The process-wide logging options of the driver.
//
// One record per process, shared by pointer between the loader, run-time
// updates from connection keys or the setup dialog, the file log sink and
// the catalog functions (which read MaxThreads). Updates are serialised by
// `update_mutex()`; every field is readable at any time without that mutex
// (atomics, and a small lock of its own for LogPath), so the log sink never
// waits for an update in progress.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_TRACE_OPTIONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_TRACE_OPTIONS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <mutex>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class TraceOptions {
 public:
  static constexpr std::int32_t kDefaultLogLevel = 0;
  static constexpr std::int32_t kDefaultLogFileCount = 50;
  static constexpr std::int32_t kDefaultLogFileSizeKb = 2000;
  static constexpr std::size_t kDefaultMaxThreads = 8;

  TraceOptions() = default;
  TraceOptions(const TraceOptions&) = delete;
  TraceOptions& operator=(const TraceOptions&) = delete;

  // Set when the level has been applied to the log facility with a sink.
  bool active() const { return active_.load(std::memory_order_acquire); }
  void set_active(bool value) { active_.store(value, std::memory_order_release); }

  // 0 or less: off; 1 errors; 2 warnings and errors; 3 everything.
  std::int32_t log_level() const { return log_level_.load(); }
  void set_log_level(std::int32_t value) { log_level_.store(value); }

  // Numbered files kept; 0 or less keeps all.
  std::int32_t log_file_count() const { return log_file_count_.load(); }
  void set_log_file_count(std::int32_t value) { log_file_count_.store(value); }

  // Kilobytes at which the sink moves on to the next file.
  std::int32_t log_file_size() const { return log_file_size_.load(); }
  void set_log_file_size(std::int32_t value) { log_file_size_.store(value); }

  std::size_t max_threads() const { return max_threads_.load(); }
  void set_max_threads(std::size_t value) { max_threads_.store(value); }

  // Number of the file being written; grows by one at each rotation.
  std::int32_t current_file_index() const { return current_file_index_.load(); }
  // Returns the new index.
  std::int32_t AdvanceFileIndex() { return ++current_file_index_; }
  // Moves the index up to `index` (never down); returns the index now.
  std::int32_t RaiseFileIndexTo(std::int32_t index) {
    std::int32_t current = current_file_index_.load();
    while (current < index &&
           !current_file_index_.compare_exchange_weak(current, index)) {
    }
    return current < index ? index : current;
  }

  std::string log_path() const {
    std::lock_guard<std::mutex> lock(path_mu_);
    return log_path_;
  }
  void set_log_path(std::string value) {
    std::lock_guard<std::mutex> lock(path_mu_);
    log_path_ = std::move(value);
  }

  // Serialises run-time updates and the first application of a level.
  std::mutex& update_mutex() { return update_mu_; }

 private:
  std::atomic<bool> active_{false};
  std::atomic<std::int32_t> log_level_{kDefaultLogLevel};
  std::atomic<std::int32_t> log_file_count_{kDefaultLogFileCount};
  std::atomic<std::int32_t> log_file_size_{kDefaultLogFileSizeKb};
  std::atomic<std::size_t> max_threads_{kDefaultMaxThreads};
  std::atomic<std::int32_t> current_file_index_{0};
  mutable std::mutex path_mu_;
  std::string log_path_;  // guarded by path_mu_
  std::mutex update_mu_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_TRACE_OPTIONS_H_
