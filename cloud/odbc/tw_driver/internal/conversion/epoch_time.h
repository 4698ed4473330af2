// Seconds since 1970-01-01 00:00:00 UTC, as the service writes a TIMESTAMP,
// to a timestamp structure.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_EPOCH_TIME_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_EPOCH_TIME_H_

#include <sql.h>
#include <sqlext.h>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Reads `text` exactly (no binary floating point on the way): an optional
// sign, digits with an optional "." and fraction, an optional exponent
// ("1.6094592E9"). The instant is rounded half away from zero to the
// microsecond, a rounded-up fraction carried into the seconds, and written
// into `target` as the proleptic Gregorian UTC date and time, fraction in
// microseconds. Negative epochs are instants before 1970.
//
// Text that is not such a number, or an instant outside the years 1 to
// 9999, gives "22007" "Invalid Unix timestamp" and leaves `target` as it
// was.
odbc_internal::StatusRecord ConvertUnixTimestampToTimestampStruct(
    absl::string_view text, SQL_TIMESTAMP_STRUCT& target);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_EPOCH_TIME_H_
