/*
 * Turns the driver's configuration section into one shared options record, and keeps the log
 * facility's minimum level and the file sink in step with it. Initialize and UpdateTraceOptions
 * both load the record first, then change state under the record's update mutex and finish in
 * ApplyLevelLocked, which swaps the sink under sink_mu_. Locks are taken in that order, update
 * mutex before sink_mu_. The record is created once per instance and changed in place, so a
 * pointer handed out earlier sees later changes. The free functions at the end forward to a single
 * process-wide instance.
 */
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"

#include <limits>
#include <utility>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/constants/config_keys.h"
#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/library_log_hooks.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Doubles as the marker for "off": Initialize compares the current minimum level with it to see
// whether there is anything left to switch off.
constexpr int kNothingPasses = 1000;
// Kept apart from kNothingPasses because logging still counts as on: with LogLevel 4 a sink is
// made and Initialize returns true, yet no message passes.
constexpr int kAboveFatal = 100;

// A signed setting of the driver section; a value that is not a plain
// decimal number in range keeps `fallback`.
std::int32_t ReadInt32Setting(const std::string& name, const std::string& value,
                              std::int32_t fallback) {
  auto parsed = ParseIntegerOption(value);
  // The bound is checked before the cast, which would otherwise change the value: 3000000000 is
  // above 2147483647, so the fallback stays.
  if (!parsed.ok() || *parsed > std::numeric_limits<std::int32_t>::max()) {
    TW_LOG(WARNING) << "CreateTraceOptions:: Ignoring " << name << " value '"
                    << value << "', keeping " << fallback;
    return fallback;
  }
  return static_cast<std::int32_t>(*parsed);
}

// Zero is treated like text that does not parse, so the result is zero only if the fallback is.
std::size_t ReadThreadCount(const std::string& name, const std::string& value,
                            std::size_t fallback) {
  auto parsed = ParseUnsignedIntegerOption(value);
  if (!parsed.ok() || *parsed == 0) {
    TW_LOG(WARNING) << "CreateTraceOptions:: Ignoring " << name << " value '"
                    << value << "', keeping " << fallback;
    return fallback;
  }
  return *parsed;
}

}  // namespace

int MinLogLevelFor(std::int32_t log_level) {
  switch (log_level) {
    case 1:
      return static_cast<int>(twlog::LogSeverity::kError);
    case 2:
      return static_cast<int>(twlog::LogSeverity::kWarning);
    case 3:
      return static_cast<int>(twlog::LogSeverity::kInfo);
    default:
      return log_level > 0 ? kAboveFatal : kNothingPasses;
  }
}

DriverLogging::DriverLogging(const RegistryReader* registry)
    : registry_(registry) {}

DriverLogging::~DriverLogging() {
  std::lock_guard<std::mutex> lock(sink_mu_);
  sink_.reset();
}

// Returns whether the level is positive, not whether a file could be opened. With `reapply` false
// and logging already active, the sink is left alone, which keeps the call cheap enough to repeat.
bool DriverLogging::Initialize(bool reapply) {
  twlog::InitializeLog();
  // Set on every call, so a threshold that the host application has lowered in the meantime is
  // raised again.
  twlog::SetStderrThreshold(kNothingPasses);
  twlog::InstallLibraryLogHooks();
  const TraceOptionsResult& loaded = GetDriverTraceOptions();
  if (!loaded.ok()) return false;
  const std::shared_ptr<TraceOptions>& options = *loaded;
  if (options->log_level() <= 0) {
    // Only a change of state takes the lock; the steady state is lock-free.
    if (options->active() || twlog::MinLogLevel() != kNothingPasses) {
      std::lock_guard<std::mutex> lock(options->update_mutex());
      // Tested again under the lock, since UpdateTraceOptions may have raised the level after the
      // first test; switching off then would undo that change.
      if (options->log_level() <= 0) {
        options->set_active(false);
        twlog::SetMinLogLevel(kNothingPasses);
      }
    }
    return false;
  }
  if (!options->active() || reapply) {
    std::lock_guard<std::mutex> lock(options->update_mutex());
    // Tested again: two first calls in parallel make one sink.
    if (!options->active() || reapply) ApplyLevelLocked(options);
  }
  // The level is read afresh because another thread may have changed it since the test above.
  return options->log_level() > 0;
}

// The result is emplaced once and not replaced, so the returned reference stays valid as long as
// this object. A failed load is stored as well and is not tried again; only an exception leaves
// the flag unset, and then the next call loads anew.
const TraceOptionsResult& DriverLogging::GetDriverTraceOptions() {
  std::call_once(load_once_, [this] {
    const TraceOptionsResult loaded = LoadTraceOptions(GetDriverRegistryPath());
    load_result_.emplace(loaded);
  });
  return *load_result_;
}

TraceOptionsResult DriverLogging::LoadTraceOptions(
    const std::string& registry_path) {
  auto configuration = ParseConfig(*registry_, registry_path);
  // On a read error options_ is not created, so GetTraceOptions can still return null afterwards.
  if (!configuration.ok()) return configuration.record_or_success();
  return CreateTraceOptions(*configuration);
}

// A null configuration is an error, but one without a driver section is not: it counts as an empty
// section and gives a record with the current values. The record is not marked active here; that
// is left to ApplyLevelLocked.
TraceOptionsResult DriverLogging::CreateTraceOptions(
    const std::shared_ptr<RegistryConfiguration>& configuration) {
  if (configuration == nullptr) {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "Invalid ODBC Driver Config");
  }
  RegistrySection section;
  auto found = configuration->find(std::string(kDriverSection));
  if (found != configuration->end()) section = found->second;

  // Held to the end, so two loads cannot create two records or mix their values in one.
  std::lock_guard<std::mutex> lock(creation_mu_);
  std::shared_ptr<TraceOptions> options = std::atomic_load(&options_);
  if (options == nullptr) {
    options = std::make_shared<TraceOptions>();
    std::atomic_store(&options_, options);
  }

  // Starting values differ for a repeated load. Count and size start from the record, while path
  // and threads start from empty and the default. If the record holds 12 threads and 5 files, a
  // section with only LogLevel=1 leaves 5 files but puts the threads back to the default.
  std::int32_t level = 0;
  std::string path;
  std::int32_t file_count = options->log_file_count();
  std::int32_t file_size = options->log_file_size();
  std::size_t max_threads = TraceOptions::kDefaultMaxThreads;
  for (const auto& entry : section) {
    const std::string& key = entry.first;
    const std::string& value = entry.second;
    if (absl::EqualsIgnoreCase(key, kLogLevel)) {
      // An empty level means "not set" and is passed over without a warning.
      if (!value.empty()) level = ReadInt32Setting(key, value, level);
    } else if (absl::EqualsIgnoreCase(key, kLogPath)) {
      path = value;
    } else if (absl::EqualsIgnoreCase(key, kLogFileCount)) {
      file_count = ReadInt32Setting(key, value, file_count);
    } else if (absl::EqualsIgnoreCase(key, kLogFileSize)) {
      file_size = ReadInt32Setting(key, value, file_size);
    } else if (absl::EqualsIgnoreCase(key, kMaxThreads)) {
      max_threads = ReadThreadCount(key, value, max_threads);
    }
  }
  // A level that is off stores nothing: an earlier positive level of this
  // process stays in place.
  if (level > 0) {
    options->set_log_level(level);
    options->set_log_path(std::move(path));
    options->set_log_file_count(file_count);
    options->set_log_file_size(file_size);
    options->set_max_threads(max_threads);
  }
  return options;
}

std::shared_ptr<TraceOptions> DriverLogging::GetTraceOptions() const {
  return std::atomic_load(&options_);
}

// Loads the configured options first, so the change lands on top of them and a later first load
// cannot overwrite it. After a failed load the change is dropped.
void DriverLogging::UpdateTraceOptions(const TraceOptionsChange& change) {
  const TraceOptionsResult& loaded = GetDriverTraceOptions();
  if (!loaded.ok()) return;
  // An empty change returns here because the steps below would replace the sink for nothing.
  if (!change.log_level && !change.log_path && !change.log_file_size &&
      !change.log_file_count && !change.max_threads) {
    return;
  }
  const std::shared_ptr<TraceOptions>& options = *loaded;
  std::lock_guard<std::mutex> lock(options->update_mutex());
  // The level goes first because it decides whether the other values are accepted. While logging
  // is off, a change of level 3 and 16 threads stores both, but a change of 32 threads alone
  // stores nothing.
  if (change.log_level) {
    options->set_log_level(*change.log_level);
    options->set_active(*change.log_level > 0);
  }
  if (options->active()) {
    if (change.log_path) options->set_log_path(*change.log_path);
    if (change.log_file_size) options->set_log_file_size(*change.log_file_size);
    if (change.log_file_count) {
      options->set_log_file_count(*change.log_file_count);
    }
    // No catalog call can run with zero worker threads.
    if (change.max_threads && *change.max_threads > 0) {
      options->set_max_threads(*change.max_threads);
    }
  }
  twlog::InitializeLog();
  twlog::SetStderrThreshold(kNothingPasses);
  // While the level is positive this makes a new sink, even if only the thread count has changed.
  ApplyLevelLocked(options);
}

void DriverLogging::ApplyLevelLocked(
    const std::shared_ptr<TraceOptions>& options) {
  std::int32_t level = options->log_level();
  // Switching off leaves the old sink in place; the raised minimum level is what stops the output.
  // That level belongs to the whole process, not to this instance.
  if (level <= 0) {
    options->set_active(false);
    twlog::SetMinLogLevel(kNothingPasses);
    return;
  }
  twlog::SetMinLogLevel(MinLogLevelFor(level));
  ResetFileLogSink(options);
  // Set last, so that when Initialize turns logging on, a parallel call that skips the lock
  // because of this flag finds the sink already installed.
  options->set_active(true);
}

// A null record leaves the present sink untouched.
void DriverLogging::ResetFileLogSink(
    const std::shared_ptr<TraceOptions>& options) {
  if (options == nullptr) return;
  std::lock_guard<std::mutex> lock(sink_mu_);
  // The old sink leaves the log facility and closes its file first.
  sink_.reset();
  auto sink = std::make_unique<FileLogSink>(options);
  // A sink that has no file is kept but not registered, so it receives no messages.
  if (sink->has_file()) sink->Register();
  sink_ = std::move(sink);
}

std::string DriverLogging::MakeLogFileName(const std::string& log_path) const {
  std::shared_ptr<TraceOptions> options = GetTraceOptions();
  return FileLogSink::MakeLogFileName(
      log_path, options ? options->current_file_index() : 0);
}

std::string DriverLogging::CurrentLogFileName() const {
  std::lock_guard<std::mutex> lock(sink_mu_);
  return sink_ ? sink_->current_file_name() : std::string();
}

DriverLogging& ProcessDriverLogging() {
  // Allocated and not deleted, so the destructor does not run at process exit and late calls from
  // other static destructors still find a live object.
  static auto* const logging = new DriverLogging(&DefaultRegistryReader());
  return *logging;
}

// An exception is reported as "logging is off" instead of reaching the caller. The forwarding
// functions below, other than UpdateTraceOptions, let exceptions through.
bool InitializeDriverLogging(bool reapply) {
  try {
    return ProcessDriverLogging().Initialize(reapply);
  } catch (...) {
    return false;
  }
}

const TraceOptionsResult& GetDriverTraceOptions() {
  return ProcessDriverLogging().GetDriverTraceOptions();
}

TraceOptionsResult LoadTraceOptions(const std::string& registry_path) {
  return ProcessDriverLogging().LoadTraceOptions(registry_path);
}

TraceOptionsResult CreateTraceOptions(
    const std::shared_ptr<RegistryConfiguration>& configuration) {
  return ProcessDriverLogging().CreateTraceOptions(configuration);
}

std::shared_ptr<TraceOptions> GetTraceOptions() {
  return ProcessDriverLogging().GetTraceOptions();
}

void UpdateTraceOptions(const TraceOptionsChange& change) {
  try {
    ProcessDriverLogging().UpdateTraceOptions(change);
  } catch (...) {
    // Logging stays as it was; the caller's work goes on.
  }
}

void ResetFileLogSink(const std::shared_ptr<TraceOptions>& options) {
  ProcessDriverLogging().ResetFileLogSink(options);
}

std::string MakeLogFileName(const std::string& log_path) {
  return ProcessDriverLogging().MakeLogFileName(log_path);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
