#include "cloud/internal/read_capped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor const&) = delete;
  FileDescriptor& operator=(FileDescriptor const&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

CappedFileContents Failure(FileReadError error, int os_error) {
  CappedFileContents result;
  result.error = error;
  result.os_error = os_error;
  return result;
}

}  // namespace

CappedFileContents ReadCappedFile(std::string const& path,
                                  std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check
  // below refuses it before any read.
  FileDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return Failure(FileReadError::kOpen, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failure(FileReadError::kRead, errno);
  if (!S_ISREG(st.st_mode)) return Failure(FileReadError::kNotRegularFile, 0);
  if (st.st_size > 0 && static_cast<std::size_t>(st.st_size) > max_bytes) {
    return Failure(FileReadError::kTooLarge, 0);
  }
  CappedFileContents result;
  // Read up to one byte past the limit: the size reported by fstat may be
  // stale when the file grows while it is read.
  std::size_t const limit = max_bytes + 1;
  result.contents.resize(
      std::min(limit, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t size = 0;
  for (;;) {
    if (size == result.contents.size()) {
      if (size >= limit) break;
      result.contents.resize(std::min(limit, size * 2 + 4096));
    }
    auto const n = ::read(fd.get(), &result.contents[size],
                          result.contents.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(FileReadError::kRead, errno);
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > max_bytes) return Failure(FileReadError::kTooLarge, 0);
  result.contents.resize(size);
  return result;
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
