/*
 * Each accessor builds its record on the first call, a thread-safe one-time step, and never
 * deletes it, so the returned reference stays usable even during process exit.
 */
#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

const StatusRecord& InvalidHandleTypeRecord() {
  static const StatusRecord* const record =
      new StatusRecord("HY000", "Invalid handle type");
  return *record;
}

const StatusRecord& NullHandleRecord() {
  static const StatusRecord* const record =
      new StatusRecord("HY000", "Handle is null pointer");
  return *record;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
