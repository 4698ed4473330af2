#include "cloud/odbc/tw_driver/internal/platform/module_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The main program's own path, for code linked into an executable: the
// loader reports those objects by the name they were started with.
std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string GetModuleFilePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetModuleFilePath), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  const std::string name = info.dli_fname;
  if (name.empty()) return ExecutablePath();
  if (name.front() == '/') return name;
  // A relative name (a library loaded by a relative path, or the program
  // itself): make it absolute without depending on the current directory
  // staying the same.
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return ExecutablePath();
  std::string path = resolved;
  free(resolved);
  return path;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
