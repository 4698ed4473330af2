// INT64 and FLOAT64 cells to every numeric and text C type.
#include <cmath>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/conversion/short_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr char kName[] = "ConvertFromArithmeticDSValue";

// The decimal text of an integer, the shortest round-trip text of a double
// ("0.1", "1e+20", "inf", "nan"), as std::to_chars writes them.
template <typename V>
ShortText NumberText(V v) {
  ShortText text;
  text.AppendNumber(v);
  return text;
}

// Numbers reach the application whole: a cut text is out of range.
StatusRecord WriteNumberText(absl::string_view text,
                             const ApplicationBuffer& buffer) {
  // The text writer's "01004" becomes "22003", but what it wrote stays in the buffer: 0.1 into 3
  // bytes leaves "0." with length 3. Other records pass through as they are.
  StatusRecord record = WriteTextToApplicationBuffer(text, buffer);
  if (record.sql_state == odbc_internal::SqlState01004()) {
    TW_LOG(ERROR) << kName
                  << "::StringValueToOutputBufferResponse:: Numeric value out "
                     "of range";
    return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
  }
  return record;
}

StatusRecord WriteNumberWide(const ShortText& text,
                             const ApplicationBuffer& buffer) {
  char16_t wide[ShortText::kCapacity];
  // Unlike the narrow form, a wide text that does not fit is not cut: 2.5 needs 8 bytes with its
  // terminator, and with 7 the target and the length stay untouched.
  StatusRecord record = WriteWholeWideValue(text.Widened(wide), buffer);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << kName << "::WStrToOutputBufferResponse:: "
                  << record.message;
  }
  return record;
}

// Callers name T, and V is deduced from the argument. A record that is not empty does not mean
// that nothing was stored: 2.5 to a 32-bit integer stores 2 and returns "01S07", which is logged
// here as well.
template <typename T, typename V>
StatusRecord Checked(V v, const ApplicationBuffer& buffer) {
  StatusRecord record = StoreCheckedNumber<T>(v, buffer);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << kName << "::CheckLimitsArithmetic:: " << record.message;
  }
  return record;
}

StatusRecord OutOfRange(const char* detail) {
  TW_LOG(ERROR) << kName << "::Numeric value out of range" << detail;
  return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
}

StatusRecord WriteNumericOf(std::int64_t v, const ApplicationBuffer& buffer) {
  const bool negative = v < 0;
  // The negation is done on the unsigned value, because -INT64_MIN overflows a signed integer.
  // Here it gives 2^63 as it should, and -300 gives 300.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v)
                                           : static_cast<std::uint64_t>(v);
  // Precision 19 covers the whole type, since both 2^63 - 1 and 2^63 have 19 digits.
  WriteNumeric(19, negative, magnitude, buffer);
  return StatusRecord();
}

StatusRecord WriteNumericOf(double v, const ApplicationBuffer& buffer) {
  // The sign is taken off and the fraction dropped first, so -12.9 becomes 12. The range test
  // below must stay ahead of the cast to the 128-bit integer, which is undefined for NaN,
  // infinities and values that do not fit.
  const double magnitude = std::trunc(std::fabs(v));
  // 2^128 is the first magnitude the 16 value bytes cannot hold.
  if (!std::isfinite(v) || magnitude >= std::ldexp(1.0, 128)) {
    return OutOfRange(" for NUMERIC type");
  }
  const auto value = static_cast<unsigned __int128>(magnitude);
  int digits = 0;
  // Counts decimal digits by dividing down; zero counts as 0 digits and takes the floor of 19
  // below.
  for (unsigned __int128 m = value; m != 0; m /= 10) ++digits;
  // The precision grows past 19 only when the digits need it: 3e20 has 21 and gets 21. The sign is
  // kept only for a whole part other than zero, so -0.0 and -0.5 are both written as a zero that
  // is not negative.
  WriteNumeric(digits > 19 ? digits : 19, std::signbit(v) && magnitude != 0,
               value, buffer);
  // Scale 0 keeps the whole part only: a dropped fraction is reported.
  if (magnitude != std::fabs(v)) return limits_internal::FractionalTruncation();
  return StatusRecord();
}

// Shared by both cell types; overload resolution on V picks the matching WriteNumericOf. The
// integer and float targets go through the range check, while double and bit have rules of their
// own.
template <typename V>
StatusRecord Convert(V v, const ApplicationBuffer& buffer) {
  switch (buffer.c_type) {
    case SQL_C_CHAR:
      return WriteNumberText(NumberText(v).view(), buffer);
    case SQL_C_WCHAR:
      return WriteNumberWide(NumberText(v), buffer);
    case SQL_C_NUMERIC:
      return WriteNumericOf(v, buffer);
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return Checked<std::int32_t>(v, buffer);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return Checked<std::int16_t>(v, buffer);
    case SQL_C_USHORT:
      return Checked<std::uint16_t>(v, buffer);
    case SQL_C_ULONG:
      return Checked<std::uint32_t>(v, buffer);
    case SQL_C_SBIGINT:
      return Checked<std::int64_t>(v, buffer);
    case SQL_C_UBIGINT:
      return Checked<std::uint64_t>(v, buffer);
    case SQL_C_FLOAT:
      return Checked<float>(v, buffer);
    case SQL_C_DOUBLE:
      // No check is needed, as both source types lie within the range of a double. An integer
      // beyond 2^53 may be rounded to the nearest double, and no record tells of it.
      WriteObject(static_cast<double>(v), buffer);
      return StatusRecord();
    case SQL_C_BIT:
      // A bit takes exactly 0 or 1. 0.5 is refused, not truncated, and NaN is refused too because
      // it differs from both.
      if (v != 0 && v != 1) return OutOfRange(" for BIT type");
      WriteObject(static_cast<unsigned char>(v == 1 ? 1 : 0), buffer);
      return StatusRecord();
    default:
      // The tinyint types, SQL_C_BINARY, dates and GUIDs end here, with "HY000" and nothing
      // stored.
      return UnsupportedCType(kName, buffer.c_type, /*warning=*/true);
  }
}

template <typename V>
StatusRecord ConvertCell(const DSCell& cell, const ApplicationBuffer& buffer) {
  // The cell must hold a V in object form. A text such as "abc" gives no value, and the conversion
  // stops before the C type is looked at.
  const std::optional<V> v = ReadCellObject<V>(cell);
  if (!v) return MalformedCell(kName);
  return Convert(*v, buffer);
}

}  // namespace

StatusRecord ConvertFromInt64DSValue(const DSCell& cell,
                                     const ApplicationBuffer& buffer) {
  return ConvertCell<std::int64_t>(cell, buffer);
}

StatusRecord ConvertFromFloat64DSValue(const DSCell& cell,
                                       const ApplicationBuffer& buffer) {
  return ConvertCell<double>(cell, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
