// A private directory for one test (or one test suite).
//
// The directory is made under /tmp with mkdtemp (mode 0700) and removed,
// with everything below it, when the object goes away. Symbolic links
// inside it are removed, never followed.
#ifndef TW_TESTING_DRIVER_SCOPED_TEMP_DIR_H_
#define TW_TESTING_DRIVER_SCOPED_TEMP_DIR_H_

#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

class ScopedTempDir {
 public:
  // Makes /tmp/<prefix>XXXXXX. Throws std::runtime_error when that fails,
  // so the test fails before it runs.
  explicit ScopedTempDir(absl::string_view prefix);
  ~ScopedTempDir();

  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_SCOPED_TEMP_DIR_H_
