// Re-expressing an interval in another interval kind (DAY 5 as HOUR 120).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_KINDS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_KINDS_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The interval of one field of `kind` (1 to 13), every other field 0.
SQL_INTERVAL_STRUCT MakeSingleFieldInterval(int kind, bool negative,
                                            std::uint32_t value);

// `in` as an interval of `kind` (1 to 13): same sign and value, every
// field filled (unused ones 0). The leading field takes all that lies above
// it (days carried into hours for HOUR_TO_SECOND), the later ones their
// remainders. An interval whose kind is not 1 to 13 (the zero interval) is
// zero of `kind`.
//  - a non-zero part below the last field of `kind` is dropped: "01S07"
//    "Fractional truncation", `out` written;
//  - year-month to day-time or back: "07006", `out` untouched;
//  - a leading field beyond 32 bits: "22015" "Interval field overflow",
//    `out` untouched.
odbc_internal::StatusRecord ConvertIntervalToKind(const SQL_INTERVAL_STRUCT& in,
                                                  int kind,
                                                  SQL_INTERVAL_STRUCT* out);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_INTERVAL_KINDS_H_
