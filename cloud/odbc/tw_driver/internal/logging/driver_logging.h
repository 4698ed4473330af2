// Process-wide set-up of the driver's file logging.
//
// Every ODBC export calls `InitializeDriverLogging(false)` first. The first
// call in a process initialises the log facility and loads the logging
// options (`TraceOptions`) from the driver's configuration section; while
// the level is positive a `FileLogSink` writes the log files. Connections
// and the setup dialog change the options at run time through
// `UpdateTraceOptions`. Nothing is ever written to standard error.
//
// The process-wide functions work on one `DriverLogging` instance; tests
// make their own instance over an in-memory registry.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/logging/file_log_sink.h"
#include "cloud/odbc/tw_driver/internal/logging/trace_options.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using TraceOptionsResult = odbc_internal::StatusRecordOr<std::shared_ptr<TraceOptions>>;

// A run-time change; absent values stay as they are.
struct TraceOptionsChange {
  std::optional<std::int32_t> log_level;
  std::optional<std::string> log_path;
  std::optional<std::int32_t> log_file_size;   // kilobytes
  std::optional<std::int32_t> log_file_count;
  std::optional<std::size_t> max_threads;
};

// Minimum severity for a LogLevel: 1 -> ERROR, 2 -> WARNING, 3 -> INFO,
// other positive values -> 100 (nothing passes), 0 or less -> 1000.
int MinLogLevelFor(std::int32_t log_level);

class DriverLogging {
 public:
  explicit DriverLogging(const RegistryReader* registry);
  // Removes and destroys the sink.
  ~DriverLogging();

  DriverLogging(const DriverLogging&) = delete;
  DriverLogging& operator=(const DriverLogging&) = delete;

  bool Initialize(bool reapply);
  // Loaded once, on first use, from the driver's registry path.
  const TraceOptionsResult& GetDriverTraceOptions();
  TraceOptionsResult LoadTraceOptions(const std::string& registry_path);
  TraceOptionsResult CreateTraceOptions(
      const std::shared_ptr<RegistryConfiguration>& configuration);
  std::shared_ptr<TraceOptions> GetTraceOptions() const;
  void UpdateTraceOptions(const TraceOptionsChange& change);
  void ResetFileLogSink(const std::shared_ptr<TraceOptions>& options);
  std::string MakeLogFileName(const std::string& log_path) const;

  // The installed sink's current file name, or empty.
  std::string CurrentLogFileName() const;

 private:
  // Sets the minimum level and replaces the sink; options' update mutex held.
  void ApplyLevelLocked(const std::shared_ptr<TraceOptions>& options);

  const RegistryReader* const registry_;
  std::once_flag load_once_;
  std::optional<TraceOptionsResult> load_result_;
  std::mutex creation_mu_;  // guards creation of options_ and every load
  std::shared_ptr<TraceOptions> options_;  // read through atomic_load
  mutable std::mutex sink_mu_;
  std::unique_ptr<FileLogSink> sink_;  // guarded by sink_mu_
};

// The process-wide instance, over the ini files unixODBC uses.
DriverLogging& ProcessDriverLogging();

// Returns true when logging is on (a positive level). Never throws.
bool InitializeDriverLogging(bool reapply);
const TraceOptionsResult& GetDriverTraceOptions();
TraceOptionsResult LoadTraceOptions(const std::string& registry_path);
TraceOptionsResult CreateTraceOptions(
    const std::shared_ptr<RegistryConfiguration>& configuration);
// The shared record (empty before the first load). MaxThreads is read here.
std::shared_ptr<TraceOptions> GetTraceOptions();
void UpdateTraceOptions(const TraceOptionsChange& change);
void ResetFileLogSink(const std::shared_ptr<TraceOptions>& options);
// The file name for the current file index (0 before the first load).
std::string MakeLogFileName(const std::string& log_path);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_DRIVER_LOGGING_H_
