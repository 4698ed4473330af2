// Range and fraction checks from one numeric type to another, and the
// store of a single interval field in a one- or two-byte C type.
//
// The result converters run a check before storing a number in an integer
// or floating C type; the parameter converters before turning an
// application's number into a narrower parameter type.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_ARITHMETIC_LIMITS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_ARITHMETIC_LIMITS_H_

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace limits_internal {
odbc_internal::StatusRecord OutOfRange();
odbc_internal::StatusRecord FractionalTruncation();
}  // namespace limits_internal

// Empty when `v` can be stored in T; "22003" "Numeric value out of range"
// when it is below T's lowest or above its highest value, or not a number;
// "01S07" "Fractional truncation" when a floating `v` going to an integer T
// has a fraction (the caller still stores the truncated value). Integer to
// integer is compared exactly, floating sources in their own precision,
// integers to floating types as doubles; an integer T's upper limit is
// exact (2^63 - 1 is not rounded up to 2^63).
template <typename S, typename T>
odbc_internal::StatusRecord CheckLimitsArithmetic(S v) {
  static_assert(std::is_arithmetic<S>::value && std::is_arithmetic<T>::value,
                "numbers only");
  if constexpr (std::is_integral<S>::value && std::is_integral<T>::value) {
    // Exact: no rounding of 64-bit limits.
    const auto x = static_cast<__int128>(v);
    if (x < static_cast<__int128>(std::numeric_limits<T>::lowest()) ||
        x > static_cast<__int128>(std::numeric_limits<T>::max())) {
      return limits_internal::OutOfRange();
    }
    return odbc_internal::StatusRecord();
  }
  using C = std::conditional_t<std::is_floating_point<S>::value, S, double>;
  const C x = static_cast<C>(v);
  if (std::isnan(x)) return limits_internal::OutOfRange();
  if constexpr (std::is_floating_point<T>::value) {
    const auto highest = static_cast<C>(std::numeric_limits<T>::max());
    if (x < -highest || x > highest) return limits_internal::OutOfRange();
    return odbc_internal::StatusRecord();
  } else {
    // 2^digits is the first value above T's highest, exact in any C.
    const C above = std::ldexp(C(1), std::numeric_limits<T>::digits);
    const auto lowest = static_cast<C>(std::numeric_limits<T>::lowest());
    if (x < lowest || x >= above) return limits_internal::OutOfRange();
    if (std::is_floating_point<S>::value && std::trunc(x) != x) {
      return limits_internal::FractionalTruncation();
    }
    return odbc_internal::StatusRecord();
  }
}

// Checks `v` against T and, unless the check gave "22003", stores it
// (truncated toward zero) as a T with its size as the length. Returns the
// check's record.
template <typename T, typename S>
odbc_internal::StatusRecord StoreCheckedNumber(S v,
                                               const ApplicationBuffer& buffer) {
  odbc_internal::StatusRecord record = CheckLimitsArithmetic<S, T>(v);
  // Compared with the text itself: this runs for every cell converted.
  if (record.sql_state != "22003") {
    if constexpr (std::is_floating_point<S>::value &&
                  !std::is_floating_point<T>::value) {
      WriteObject(static_cast<T>(std::trunc(v)), buffer);
    } else {
      WriteObject(static_cast<T>(v), buffer);
    }
  }
  return record;
}

// Stores the one field of a single-field interval, with its sign, in a
// SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_SSHORT or SQL_C_USHORT target and
// sets the length. An interval of several fields: "07006"; a value beyond
// the type (a negative one for the unsigned types): "22003" "Data
// truncated"; nothing written on failure.
odbc_internal::StatusRecord CheckIntervalFieldLimits(
    const SQL_INTERVAL_STRUCT& interval, const ApplicationBuffer& buffer);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_ARITHMETIC_LIMITS_H_
