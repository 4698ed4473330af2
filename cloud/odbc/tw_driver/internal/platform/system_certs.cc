#include "cloud/odbc/tw_driver/internal/platform/system_certs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<std::string> SystemCertsPemPath(
    const std::string& bundle) {
  // Opened without blocking, so a FIFO at the path cannot hang the connect.
  const int fd = ::open(bundle.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  bool usable = false;
  if (fd >= 0) {
    struct stat info {};
    usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
             info.st_size > 0;
    ::close(fd);
  }
  if (!usable) {
    TW_LOG(ERROR) << "SystemCertsPemPath:: Failed to open system ROOT "
                     "certificate store.";
    return odbc_internal::StatusRecord(
        "HY000", "Failed to open system ROOT certificate store.");
  }
  return bundle;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
