// Reading a whole credentials file with a size limit.
//
// Only regular files are read: a directory, a FIFO or a device is refused
// without waiting on it, so a key path pointed at a pipe cannot hang a
// connection. Callers turn each outcome into their own message.
#ifndef KORVEL_CLOUD_INTERNAL_READ_CAPPED_FILE_H
#define KORVEL_CLOUD_INTERNAL_READ_CAPPED_FILE_H

#include <cstddef>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// The largest key or credentials file the library reads.
inline constexpr std::size_t kMaxCredentialsFileBytes = 16 * 1024 * 1024;

enum class FileReadError {
  kNone,
  kOpen,            // the file cannot be opened
  kNotRegularFile,  // a directory, FIFO, device or socket
  kRead,            // a read failed
  kTooLarge,        // more than the limit
};

struct CappedFileContents {
  FileReadError error = FileReadError::kNone;
  int os_error = 0;  // errno of a failed open or read
  std::string contents;
};

// Reads all of `path` when it is a regular file of at most `max_bytes`.
CappedFileContents ReadCappedFile(std::string const& path,
                                  std::size_t max_bytes);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_READ_CAPPED_FILE_H
