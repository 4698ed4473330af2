#include "cloud/odbc/tw_driver/internal/logging/file_log_sink.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "absl/strings/ascii.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "absl/strings/strip.h"
#include "absl/time/time.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// How many full files one line may skip before it is written anyway.
constexpr int kMaxRotationsPerLine = 64;

// Opens `name` for append, owner-only, refusing a symbolic link in its
// place, anything but a regular file (a FIFO would block the caller), a
// file another user left in a shared directory (they could read the log)
// and a file with a second hard link (its other name may be anywhere). A
// file of ours that others may read is narrowed to the owner.
std::FILE* OpenForAppend(const std::string& name, std::uint64_t* size) {
  int fd = ::open(name.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC |
                      O_NONBLOCK,
                  0600);
  if (fd < 0) return nullptr;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid() || info.st_nlink > 1) {
    ::close(fd);
    return nullptr;
  }
  if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    ::close(fd);
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

// The real size of the open file, or `fallback` when it cannot be read.
std::uint64_t FileSize(std::FILE* file, std::uint64_t fallback) {
  struct stat info;
  if (::fstat(::fileno(file), &info) != 0) return fallback;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::int64_t NewestLogFileIndex(const std::string& log_path) {
  DIR* dir = ::opendir(log_path.c_str());
  if (dir == nullptr) return -1;
  const std::string prefix = absl::StrCat(kLogFileStem, "_");
  constexpr absl::string_view kSuffix = ".log";
  std::int64_t newest = -1;
  while (const struct dirent* entry = ::readdir(dir)) {
    absl::string_view name = entry->d_name;
    if (!absl::ConsumePrefix(&name, prefix) ||
        !absl::ConsumeSuffix(&name, kSuffix) || name.empty() ||
        !std::all_of(name.begin(), name.end(), absl::ascii_isdigit)) {
      continue;
    }
    std::int32_t index = 0;
    if (!absl::SimpleAtoi(name, &index) || index <= newest) continue;
    struct stat info;
    if (::lstat(FileLogSink::MakeLogFileName(log_path, index).c_str(),
                &info) == 0 &&
        S_ISREG(info.st_mode)) {
      newest = index;
    }
  }
  ::closedir(dir);
  return newest;
}

std::string EscapeControlCharacters(absl::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped.push_back(c);
      continue;
    }
    switch (c) {
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        absl::StrAppendFormat(&escaped, "\\x%02x", byte);
        break;
    }
  }
  return escaped;
}

absl::string_view SourceBaseName(absl::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash != absl::string_view::npos) return file_name.substr(slash + 1);
  std::size_t backslash = file_name.rfind('\\');
  if (backslash != absl::string_view::npos) {
    return file_name.substr(backslash + 1);
  }
  return file_name;
}

FileLogSink::FileLogSink(std::shared_ptr<TraceOptions> options)
    : options_(std::move(options)) {
  if (options_ == nullptr || options_->log_level() <= 0) return;
  std::string log_path = options_->log_path();
  if (log_path.empty() || !IsDirectory(log_path)) return;
  // Another process may have rotated past the file this index names.
  const std::int64_t newest = NewestLogFileIndex(log_path);
  const std::int32_t index = options_->RaiseFileIndexTo(
      static_cast<std::int32_t>(std::max<std::int64_t>(newest, 0)));
  std::lock_guard<std::mutex> lock(mu_);
  OpenLocked(MakeLogFileName(log_path, index));
}

FileLogSink::~FileLogSink() {
  if (registered_) twlog::RemoveLogSink(this);
  std::lock_guard<std::mutex> lock(mu_);
  CloseLocked();
}

void FileLogSink::Register() {
  if (registered_) return;
  twlog::AddLogSink(this);
  registered_ = true;
}

bool FileLogSink::has_file() const {
  std::lock_guard<std::mutex> lock(mu_);
  return file_ != nullptr;
}

std::string FileLogSink::current_file_name() const {
  std::lock_guard<std::mutex> lock(mu_);
  return file_name_;
}

bool FileLogSink::OpenLocked(const std::string& name) {
  std::uint64_t size = 0;
  file_ = OpenForAppend(name, &size);
  if (file_ == nullptr) return false;
  file_name_ = name;
  file_size_ = size;
  return true;
}

void FileLogSink::CloseLocked() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void FileLogSink::Send(const twlog::LogEntry& entry) {
  std::lock_guard<std::mutex> lock(mu_);
  if (file_ == nullptr || options_ == nullptr) return;
  std::string line = FormatLine(entry);

  // Other processes may append to the same file.
  file_size_ = FileSize(file_, file_size_);

  // A negative size gives a threshold no file reaches: no rotation.
  const std::uint64_t limit = static_cast<std::uint64_t>(
      static_cast<std::int64_t>(options_->log_file_size()) * 1024);
  for (int rotations = 0; file_size_ + line.size() >= limit; ++rotations) {
    // A line longer than the limit goes alone into a fresh file; after many
    // full files (all kept, or other processes filling them) it is written
    // where it is.
    if (rotations > 0 &&
        (file_size_ == 0 || rotations == kMaxRotationsPerLine)) {
      break;
    }
    if (!RotateLocked()) return;
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
  file_size_ += line.size();
}

bool FileLogSink::RotateLocked() {
  CloseLocked();
  std::string log_path = options_->log_path();
  RemoveOldFile(log_path, options_->current_file_index(),
                options_->log_file_count());
  std::int32_t next = options_->AdvanceFileIndex();
  // LogPath may have been cleared since the sink was made; an empty path
  // would put the next file in the application's working directory.
  if (log_path.empty()) return false;
  // The next file may already hold lines of another process.
  return OpenLocked(MakeLogFileName(log_path, next));
}

std::string FileLogSink::FormatLine(const twlog::LogEntry& entry) {
  return absl::StrFormat(
      "[%s] [%s] [%s:%d] %s\n",
      absl::FormatTime("%Y-%m-%d %H:%M:%S", entry.timestamp(),
                       twlog::LocalTimeZone()),
      twlog::LogSeverityName(entry.log_severity()),
      SourceBaseName(entry.source_filename()),
      entry.source_line(), EscapeControlCharacters(entry.text_message()));
}

std::string FileLogSink::MakeLogFileName(const std::string& log_path,
                                         std::int32_t index) {
  const char* separator =
      (log_path.empty() || log_path.back() == '/') ? "" : "/";
  return absl::StrFormat("%s%s%s_%d.log", log_path, separator, kLogFileStem,
                         index);
}

void FileLogSink::RemoveOldFile(const std::string& log_path,
                                std::int32_t index, std::int32_t count) {
  if (count <= 0) return;
  std::int64_t oldest = static_cast<std::int64_t>(index) - count + 1;
  if (oldest < 0) return;
  // A missing file or a failed delete is not worth reporting.
  (void)::unlink(
      MakeLogFileName(log_path, static_cast<std::int32_t>(oldest)).c_str());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
