// Parameter conversion: an application's bound parameter buffer to the text
// of a query parameter value.
//
// `ConvertFromBuffer` is called once per parameter and parameter set with
// the parameter's source (an `ApplicationBuffer` built from its APD record,
// offsets applied) and the concise SQL type of its IPD record. It chooses a
// converter by the C type and returns the value's text, or an error record
// and no text; no converter returns a warning. Every number is read and
// written independently of the C locale: floating values as their shortest
// round-trip text, integers exactly.
//
// The character SQL types are SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR and
// their three wide forms: a parameter's text travels as UTF-8 whichever of
// them the application names.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATA_TRANSLATION_INV_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATA_TRANSLATION_INV_H_

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using ParameterText = odbc_internal::StatusRecordOr<std::string>;

// The converter for the buffer's C type; SQL_C_DEFAULT stands for the C type
// that goes with `sql_type`. An unknown C type: "HY000" "Conversion is
// unsupported".
ParameterText ConvertFromBuffer(const ApplicationBuffer& buffer,
                                SQLSMALLINT sql_type);

// The C types of each converter.
ParameterText ConvertFromCharBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type);
ParameterText ConvertFromBitBuffer(const ApplicationBuffer& buffer,
                                   SQLSMALLINT sql_type);
ParameterText ConvertFromBinaryBuffer(const ApplicationBuffer& buffer,
                                      SQLSMALLINT sql_type);
ParameterText ConvertFromNumericBuffer(const ApplicationBuffer& buffer,
                                       SQLSMALLINT sql_type);
ParameterText ConvertFromDateBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type);
ParameterText ConvertFromTimeBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type);
ParameterText ConvertFromTimestampBuffer(const ApplicationBuffer& buffer,
                                         SQLSMALLINT sql_type);
ParameterText ConvertFromIntervalBuffer(const ApplicationBuffer& buffer,
                                        SQLSMALLINT sql_type);

// The interval text of a single-field interval (SQL_INTERVAL_YEAR to
// SQL_INTERVAL_SECOND) whose one field is `magnitude`; `sign` SQL_TRUE
// makes it negative. Any other SQL type: "HY000" "invalid single-field
// interval type".
ParameterText ParseIntervalToBuffer(SQLSMALLINT sql_type,
                                    std::uint32_t magnitude, SQLSMALLINT sign);

// True for the six character SQL types.
bool IsCharacterSqlType(SQLSMALLINT sql_type);

namespace inv_internal {

// Shortest round-trip texts, "1e+20" style.
std::string ShortestText(float value);
std::string ShortestText(double value);
// Fixed notation, no exponent, the fewest digits that read back exactly;
// empty for NaN and infinities.
std::string FixedText(float value);
std::string FixedText(double value);
std::string IntegerText(std::int64_t value);
std::string IntegerText(std::uint64_t value);

odbc_internal::StatusRecord UnsupportedSqlType(const char* converter,
                                               SQLSMALLINT sql_type);
odbc_internal::StatusRecord OutOfRange();
// `result` as it is; a failure is logged "<context>:: <message>" first.
ParameterText Logged(const char* context, const ParameterText& result);
// Logs a failed range check of ConvertFromArithmeticValue and returns it.
odbc_internal::StatusRecord ReportLimit(odbc_internal::StatusRecord record);

// Checks `value` against T and gives T's decimal text (a floating value
// truncated toward zero).
template <typename T, typename S>
ParameterText CheckedIntegerText(S value) {
  odbc_internal::StatusRecord record = CheckLimitsArithmetic<S, T>(value);
  // A fraction cut on the way to an integer is no failure here.
  if (record.sql_state == odbc_internal::SqlState22003()) {
    return ReportLimit(std::move(record));
  }
  T converted;
  if constexpr (std::is_floating_point<S>::value) {
    converted = static_cast<T>(std::trunc(value));
  } else {
    converted = static_cast<T>(value);
  }
  if constexpr (std::is_signed<T>::value) {
    return IntegerText(static_cast<std::int64_t>(converted));
  } else {
    return IntegerText(static_cast<std::uint64_t>(converted));
  }
}

// The text of a number as itself (integers exactly, floats as floats).
template <typename S>
std::string PlainText(S value) {
  if constexpr (std::is_floating_point<S>::value) {
    return ShortestText(value);
  } else if constexpr (std::is_signed<S>::value) {
    return IntegerText(static_cast<std::int64_t>(value));
  } else {
    return IntegerText(static_cast<std::uint64_t>(value));
  }
}

}  // namespace inv_internal

// One number of C type T as the text of a parameter of `sql_type`:
//  - character SQL types: the number itself;
//  - SQL_NUMERIC, SQL_DECIMAL: exact decimal text (floating values in fixed
//    notation; NaN and infinities "22003");
//  - SQL_INTEGER, SQL_SMALLINT, SQL_TINYINT (0 to 255), SQL_BIGINT: checked
//    against the type ("22003"), truncated toward zero, decimal text;
//  - SQL_REAL (float), SQL_FLOAT and SQL_DOUBLE (double): checked, shortest
//    text of the value in that type;
//  - any other SQL type: "HY000" "Conversion is unsupported".
template <typename T>
ParameterText ConvertFromArithmeticValue(T value, SQLSMALLINT sql_type) {
  using inv_internal::CheckedIntegerText;
  if (IsCharacterSqlType(sql_type)) return inv_internal::PlainText(value);
  switch (sql_type) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      if constexpr (std::is_floating_point<T>::value) {
        std::string text = inv_internal::FixedText(value);
        if (text.empty()) return inv_internal::OutOfRange();
        return text;
      } else {
        return inv_internal::PlainText(value);
      }
    case SQL_INTEGER:
      return CheckedIntegerText<std::int32_t>(value);
    case SQL_SMALLINT:
      return CheckedIntegerText<std::int16_t>(value);
    case SQL_TINYINT:
      return CheckedIntegerText<std::uint8_t>(value);
    case SQL_BIGINT:
      return CheckedIntegerText<std::int64_t>(value);
    case SQL_REAL: {
      odbc_internal::StatusRecord record =
          CheckLimitsArithmetic<T, float>(value);
      if (!record.IsEmpty()) return inv_internal::ReportLimit(record);
      return inv_internal::ShortestText(static_cast<float>(value));
    }
    case SQL_FLOAT:
    case SQL_DOUBLE: {
      odbc_internal::StatusRecord record =
          CheckLimitsArithmetic<T, double>(value);
      if (!record.IsEmpty()) return inv_internal::ReportLimit(record);
      return inv_internal::ShortestText(static_cast<double>(value));
    }
    default:
      return inv_internal::UnsupportedSqlType("ConvertFromArithmeticValue",
                                              sql_type);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_DATA_TRANSLATION_INV_H_
