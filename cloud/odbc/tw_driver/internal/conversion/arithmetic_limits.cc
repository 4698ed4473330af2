/*
 * Supplies the failure records behind the templated number checks and stores single interval
 * fields in small integer types. The templates in the header call the two record makers, so each
 * outcome has one state, one message and one log line. The interval path reads the one field,
 * gives it its sign in 64 bits and then checks it against the target's range before writing. It
 * has its own range check, because its message differs from that of plain numbers.
 */
#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"

#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

namespace limits_internal {

StatusRecord OutOfRange() {
  TW_LOG(ERROR) << "CheckLimitsArithmetic::Numeric value out of range";
  return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
}

StatusRecord FractionalTruncation() {
  TW_LOG(WARNING) << "CheckLimitsArithmetic::Fractional truncation";
  return StatusRecord(odbc_internal::SqlState01S07(), kFractionalTruncation);
}

}  // namespace limits_internal

namespace {

// The comparison is made in 64-bit signed arithmetic, which is right for the one- and two-byte
// types used here. With an unsigned 64-bit T, a negative value would be converted to a huge
// unsigned one and compared wrongly.
template <typename T>
StatusRecord StoreField(std::int64_t value, const ApplicationBuffer& buffer) {
  if (value < std::numeric_limits<T>::lowest() ||
      value > std::numeric_limits<T>::max()) {
    // The state is "22003" as for other numbers, but the text is "Data truncated". The target and
    // length stay untouched.
    TW_LOG(ERROR) << "CheckIntervalFieldLimits:: Data truncated: " << value;
    return StatusRecord(odbc_internal::SqlState22003(), kDataTruncated);
  }
  WriteObject(static_cast<T>(value), buffer);
  return StatusRecord();
}

}  // namespace

StatusRecord CheckIntervalFieldLimits(const SQL_INTERVAL_STRUCT& interval,
                                      const ApplicationBuffer& buffer) {
  std::uint32_t magnitude = 0;
  StatusRecord record = GetIntervalSingleFieldValue(interval, &magnitude);
  // The field is read before the C type is examined, so an interval that fails here returns its
  // own record even when the target type is unsupported.
  if (!record.IsEmpty()) return record;
  // Widened before it is negated: the magnitude can reach 4294967295, whose negative does not fit
  // in 32 bits. A field of 5 with the sign set becomes -5, which the unsigned types then refuse.
  const std::int64_t value = interval.interval_sign == SQL_TRUE
                                 ? -static_cast<std::int64_t>(magnitude)
                                 : static_cast<std::int64_t>(magnitude);
  switch (buffer.c_type) {
    case SQL_C_STINYINT:
      return StoreField<std::int8_t>(value, buffer);
    case SQL_C_UTINYINT:
      return StoreField<std::uint8_t>(value, buffer);
    case SQL_C_SSHORT:
      return StoreField<std::int16_t>(value, buffer);
    case SQL_C_USHORT:
      return StoreField<std::uint16_t>(value, buffer);
    default:
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
