#include "cloud/odbc/tw_driver/library_load.h"

#include <stdlib.h>

#include "cloud/odbc/tw_driver/internal/platform/module_path.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

std::string& ModulePathStorage() {
  static std::string* const path = new std::string;
  return *path;
}

// The library constructor runs while the dynamic loader holds its lock and
// before other threads can call into the driver, so the environment is
// changed only here, at load, and never once calls have begun.
__attribute__((constructor)) void LibraryConstructor() { OnLibraryLoad(); }

}  // namespace

const std::string& DriverModulePath() { return ModulePathStorage(); }

void OnLibraryLoad() {
  ModulePathStorage() = GetModuleFilePath();
  // Keep a resolver the host process chose itself.
  setenv("GRPC_DNS_RESOLVER", "native", /*overwrite=*/0);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
