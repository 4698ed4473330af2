// The dispatch of parameter conversion by C type, and the number texts the
// parameter converters share.
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace inv_internal {

using odbc_internal::StatusRecord;

namespace {

// The format pack lets one body serve both the plain std::to_chars call and the one with a
// chars_format. std::to_chars ignores the locale, so the decimal point is a dot whatever the
// application has set.
template <typename F, typename... Format>
std::string ToChars(F value, Format... format) {
  // Room for the longest fixed text of a double (a denormal's 326 chars).
  char text[512];
  std::to_chars_result result =
      std::to_chars(text, text + sizeof(text), value, format...);
  // A failed conversion gives an empty text, the same mark FixedText uses for a value that has no
  // fixed form.
  if (result.ec != std::errc()) return std::string();
  return std::string(text, result.ptr);
}

}  // namespace

// The float overload must format the float itself. Widened to double first, 0.1f would come out as
// 0.10000000149011612 instead of 0.1.
std::string ShortestText(float value) { return ToChars(value); }
std::string ShortestText(double value) { return FormatShortestDouble(value); }

std::string FixedText(float value) {
  // std::to_chars would write a word such as "inf" or "nan" here. The empty text makes
  // ConvertFromArithmeticValue answer 22003 for SQL_NUMERIC and SQL_DECIMAL.
  if (!std::isfinite(value)) return std::string();
  return ToChars(value, std::chars_format::fixed);
}
std::string FixedText(double value) {
  if (!std::isfinite(value)) return std::string();
  // Fixed notation writes out all the digits, so 1e20 becomes 100000000000000000000 and 1e-7
  // becomes 0.0000001.
  return ToChars(value, std::chars_format::fixed);
}

std::string IntegerText(std::int64_t value) { return FormatInteger(value); }
std::string IntegerText(std::uint64_t value) { return FormatUnsigned(value); }

StatusRecord UnsupportedSqlType(const char* converter, SQLSMALLINT sql_type) {
  TW_LOG(WARNING) << converter << "::Conversion is unsupported for sql_type: "
                  << static_cast<SQLUSMALLINT>(sql_type);
  return StatusRecord(odbc_internal::SqlStateHY000(), kConversionUnsupported);
}

StatusRecord OutOfRange() {
  return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
}

// Logging sits between the converter and the caller and changes nothing in the result, so it can
// wrap a return value directly.
ParameterText Logged(const char* context, const ParameterText& result) {
  if (result.ok()) return *result;
  const StatusRecord record = result.record_or_success();
  TW_LOG(ERROR) << context << ":: " << record.message;
  return record;
}

// ConvertFromBuffer logs the same record again under its own context, so a range failure of a
// bound number leaves two lines.
StatusRecord ReportLimit(StatusRecord record) {
  TW_LOG(ERROR) << "ConvertFromArithmeticValue::CheckLimitsArithmetic:: "
                << record.message;
  return record;
}

}  // namespace inv_internal

namespace {

// Reads one number of type T at the target, whatever its alignment.
template <typename T>
ParameterText FromArithmetic(const ApplicationBuffer& buffer,
                             SQLSMALLINT sql_type) {
  // Only the pointer is checked. The target must hold sizeof(T) bytes, because the buffer length
  // and the indicator are not consulted for fixed-size numbers.
  if (buffer.target == nullptr) return odbc_internal::MakeNullPointerRecord();
  T value;
  std::memcpy(&value, buffer.target, sizeof(T));
  return ConvertFromArithmeticValue(value, sql_type);
}

// Chooses the converter by C type and reports its name through `converter`, which the caller uses
// as the log context. A null name on return means that the failure, if there is one, has been
// logged already and must not be logged again. The arithmetic name is set up front because most
// number cases share it; the other cases overwrite it before they return.
ParameterText Dispatch(const ApplicationBuffer& buffer, SQLSMALLINT c_type,
                       SQLSMALLINT sql_type, const char** converter) {
  *converter = "ConvertFromArithmeticValue";
  switch (c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
      *converter = "ConvertFromCharBuffer";
      return ConvertFromCharBuffer(buffer, sql_type);
    case SQL_C_BIT:
      *converter = "ConvertFromBitBuffer";
      return ConvertFromBitBuffer(buffer, sql_type);
    case SQL_C_BINARY:
      *converter = "ConvertFromBinaryBuffer";
      return ConvertFromBinaryBuffer(buffer, sql_type);
    case SQL_C_STINYINT:
      return FromArithmetic<std::int8_t>(buffer, sql_type);
    // The plain tiny type is read as unsigned, unlike the plain short and long types below: byte
    // 0xFF gives 255 here and -1 under SQL_C_STINYINT.
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
      return FromArithmetic<std::uint8_t>(buffer, sql_type);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return FromArithmetic<std::int16_t>(buffer, sql_type);
    case SQL_C_USHORT:
      return FromArithmetic<std::uint16_t>(buffer, sql_type);
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return FromArithmetic<std::int32_t>(buffer, sql_type);
    case SQL_C_ULONG:
      return FromArithmetic<std::uint32_t>(buffer, sql_type);
    case SQL_C_SBIGINT:
      return FromArithmetic<std::int64_t>(buffer, sql_type);
    case SQL_C_UBIGINT:
      return FromArithmetic<std::uint64_t>(buffer, sql_type);
    case SQL_C_FLOAT:
      return FromArithmetic<float>(buffer, sql_type);
    case SQL_C_DOUBLE:
      return FromArithmetic<double>(buffer, sql_type);
    case SQL_C_NUMERIC:
      *converter = "ConvertFromNumericBuffer";
      return ConvertFromNumericBuffer(buffer, sql_type);
    case SQL_C_TYPE_DATE:
      *converter = "ConvertFromDateBuffer";
      return ConvertFromDateBuffer(buffer, sql_type);
    case SQL_C_TYPE_TIME:
      *converter = "ConvertFromTimeBuffer";
      return ConvertFromTimeBuffer(buffer, sql_type);
    case SQL_C_TYPE_TIMESTAMP:
      *converter = "ConvertFromTimestampBuffer";
      return ConvertFromTimestampBuffer(buffer, sql_type);
    default:
      // Interval C types are a range of codes, tested by a function rather than listed as cases.
      if (IsIntervalCType(c_type)) {
        *converter = nullptr;  // the interval converter logs its own
        return ConvertFromIntervalBuffer(buffer, sql_type);
      }
      *converter = nullptr;
      TW_LOG(WARNING)
          << "ConvertFromBuffer:: Conversion is unsupported for C-type: "
          << static_cast<SQLUSMALLINT>(c_type);
      return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(),
                                         kConversionUnsupported);
  }
}

}  // namespace

bool IsCharacterSqlType(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return true;
    default:
      return false;
  }
}

ParameterText ConvertFromBuffer(const ApplicationBuffer& buffer,
                                SQLSMALLINT sql_type) {
  // The caller's buffer is const, and the resolved C type has to travel inside the copy:
  // ConvertFromCharBuffer serves both narrow and wide data and receives no separate C type
  // argument.
  ApplicationBuffer source = buffer;
  // This must come before Dispatch, which has no case for SQL_C_DEFAULT and would refuse it as
  // unsupported.
  if (source.c_type == SQL_C_DEFAULT) source.c_type = GetDefaultCType(sql_type);
  const char* converter = nullptr;
  const ParameterText text =
      Dispatch(source, source.c_type, sql_type, &converter);
  if (converter == nullptr) return text;
  // The temporary string behind c_str() lives until the end of this full expression, so Logged may
  // use the pointer but must not keep it.
  return inv_internal::Logged(
      absl::StrCat("ConvertFromBuffer::", converter).c_str(), text);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
