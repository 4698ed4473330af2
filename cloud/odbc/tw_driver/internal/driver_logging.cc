/*
 * Starts the log facility, then raises its stderr threshold and its minimum level to the same high
 * value, and reports logging as off.
 */
#include "cloud/odbc/tw_driver/internal/driver_logging.h"

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace {
constexpr int kNothingPasses = 1000;
}  // namespace

bool InitializeDriverLogging(bool /*reapply*/) {
  twlog::InitializeLog();
  twlog::SetStderrThreshold(kNothingPasses);
  twlog::SetMinLogLevel(kNothingPasses);
  return false;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
