#include "testing/driver/scoped_temp_dir.h"

#include <ftw.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "absl/strings/str_cat.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  // A failure leaves the entry behind; the walk goes on with the rest.
  (void)std::remove(path);
  return 0;
}

}  // namespace

ScopedTempDir::ScopedTempDir(absl::string_view prefix) {
  std::string pattern = absl::StrCat("/tmp/", prefix, "XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error(absl::StrCat("mkdtemp(", pattern,
                                          ") failed: ", std::strerror(errno)));
  }
  path_ = buffer.data();
}

ScopedTempDir::~ScopedTempDir() {
  // Children first (FTW_DEPTH), links as links (FTW_PHYS).
  (void)::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
