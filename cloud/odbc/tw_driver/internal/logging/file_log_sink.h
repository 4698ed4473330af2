// The log sink that writes the driver's rotating log files.
//
// Each entry becomes one line
//   [2026-03-01 14:05:09] [ERROR] [file.cc:375] message
// appended to LogPath/odbcdriverfortarnwell_<n>.log. When the next line
// would take the file to LogFileSize kilobytes, the sink closes it, deletes
// the file that falls out of the last LogFileCount files, and moves on to
// file n + 1. The file number lives in the shared `TraceOptions`, so a
// replacement sink continues with the same number.
//
// Several processes may log into one directory, each starting at file 0: a
// new sink continues with the newest numbered file there, and the size it
// rotates on is the real size of the file on disk (files another process
// filled are skipped), so the files stay within LogFileCount files of
// LogFileSize.
//
// Files are opened for append with mode 0600 (an existing file of ours with
// wider permissions is narrowed), never through a symbolic link and never
// when the file has another hard link. Control characters in a message are
// written escaped, so a logged value cannot forge a line. Failures to open,
// write or delete are silent: the code that wrote the log line never sees
// them.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_FILE_LOG_SINK_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_FILE_LOG_SINK_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/constants/config_keys.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/logging/trace_options.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class FileLogSink : public twlog::LogSink {
 public:
  // Opens MakeLogFileName(LogPath, current index) when the level is
  // positive and LogPath is an existing directory; otherwise the sink has no
  // file and writes nothing.
  explicit FileLogSink(std::shared_ptr<TraceOptions> options);
  // Unregisters the sink (waiting for running `Send`s) and closes the file.
  ~FileLogSink() override;

  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;

  void Send(const twlog::LogEntry& entry) override;
  void Flush() override {}

  // Adds the sink to the log facility's set; only meaningful with a file.
  void Register();
  bool has_file() const;
  std::string current_file_name() const;

  // "[time] [SEVERITY] [base name:line] message\n"; control characters of
  // the message as "\n", "\r", "\t" or "\xHH".
  static std::string FormatLine(const twlog::LogEntry& entry);
  // LogPath, "/" unless LogPath is empty or ends in "/", the stem, "_",
  // the index and ".log".
  static std::string MakeLogFileName(const std::string& log_path,
                                     std::int32_t index);
  // At a rotation from file `index`: deletes file index - count + 1 when
  // count is positive and that number is not negative.
  static void RemoveOldFile(const std::string& log_path, std::int32_t index,
                            std::int32_t count);

 private:
  // All need mu_ held.
  bool OpenLocked(const std::string& name);
  void CloseLocked();
  // Closes the file, deletes the one that falls out of the kept window and
  // opens the next; false when there is no next file.
  bool RotateLocked();

  const std::shared_ptr<TraceOptions> options_;
  mutable std::mutex mu_;
  // Guarded by mu_.
  std::string file_name_;
  std::uint64_t file_size_ = 0;
  std::FILE* file_ = nullptr;
  // Touched only by the owner (construction, Register, destruction).
  bool registered_ = false;
};

// The highest number of a regular log file in `log_path`, or -1.
std::int64_t NewestLogFileIndex(const std::string& log_path);

// `text` with its control characters escaped.
std::string EscapeControlCharacters(absl::string_view text);

// The part of a source file name after the last "/"; without "/", after
// the last "\"; else the whole name.
absl::string_view SourceBaseName(absl::string_view file_name);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_LOGGING_FILE_LOG_SINK_H_
