// BOOL cells ("true" or "false") and NUMERIC / BIGNUMERIC cells (decimal
// text) to text, numbers, bits and, for numerics, single-field intervals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/arithmetic_limits.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_kinds.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr char kBooleanName[] = "ConvertFromBooleanDSValue";
constexpr char kNumericName[] = "ConvertFromNumericDSValue";

// A warning and not an error, because the caller has already stored the part that fits and the
// full length.
StatusRecord BooleanTruncated() {
  TW_LOG(WARNING) << kBooleanName << ":: String data, right truncated";
  return StatusRecord(odbc_internal::SqlState01004(), kStringTruncated);
}

StatusRecord BooleanText(absl::string_view text,
                         const ApplicationBuffer& buffer) {
  const auto n = static_cast<SQLLEN>(text.size());
  auto* out = static_cast<char*>(buffer.target);
  // The length is set before the size is tested, so a cut text still reports what it needs:
  // "false" into 4 bytes stores "fal" and a terminator, with length 5 and "01004".
  buffer.SetLength(n);
  // Strictly greater, since the terminator needs a byte of its own: "true" needs 5.
  if (buffer.buffer_length > n) {
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return StatusRecord();
  }
  // With a zero length there is no room even for the terminator, so nothing is written, but the
  // length and the "01004" record are still given.
  if (buffer.buffer_length > 0) {
    const auto kept = static_cast<std::size_t>(buffer.buffer_length - 1);
    std::memcpy(out, text.data(), kept);
    out[kept] = '\0';
  }
  return BooleanTruncated();
}

StatusRecord BooleanWide(absl::string_view text,
                         const ApplicationBuffer& buffer) {
  const std::u16string wide(text.begin(), text.end());  // ASCII, byte by byte
  // The capacity counts UTF-16 units while the length below counts bytes. "true" needs 5 units,
  // and its length is reported as 8.
  const SQLLEN capacity = buffer.WideCapacity();
  auto* out = static_cast<unsigned char*>(buffer.target);
  buffer.SetLength(static_cast<SQLLEN>(wide.size()) * 2);
  auto write = [&](std::size_t count) {
    // Copied as bytes, so the application's pointer need not be aligned for 16-bit units.
    std::memcpy(out, wide.data(), count * sizeof(char16_t));
    const char16_t terminator = 0;
    std::memcpy(out + count * sizeof(char16_t), &terminator, sizeof(terminator));
  };
  if (capacity > static_cast<SQLLEN>(wide.size())) {
    write(wide.size());
    return StatusRecord();
  }
  // One unit is kept for the terminator: 3 units hold "tr" of "true". With no whole unit available
  // nothing is written.
  if (capacity > 0) write(static_cast<std::size_t>(capacity - 1));
  return BooleanTruncated();
}

template <typename T>
StatusRecord Truth(bool t, const ApplicationBuffer& buffer) {
  WriteObject(static_cast<T>(t ? 1 : 0), buffer);
  return StatusRecord();
}

// Used for targets that the parsed double can be checked against directly. A fraction gives
// "01S07" with the truncated value stored, so 2.5 to a short leaves 2; a value out of range stores
// nothing.
template <typename T>
StatusRecord CheckedNumeric(double x, const ApplicationBuffer& buffer) {
  StatusRecord record = StoreCheckedNumber<T>(x, buffer);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << "ConvertNumeric::CheckLimitsArithmetic:: "
                  << record.message;
  }
  return record;
}

// The 19-byte numeric structure of the text, for SQL_C_NUMERIC and, when
// the buffer holds it, SQL_C_BINARY.
StatusRecord NumericStruct(absl::string_view text,
                           const ApplicationBuffer& buffer, bool binary) {
  SQL_NUMERIC_STRUCT numeric;
  StatusRecord record = GetNumericDetailsFromStr(text, numeric);
  // These two states end the conversion with nothing written. Another record does not stop it: the
  // structure is stored and the record goes back to the caller with it.
  if (record.sql_state == odbc_internal::SqlState22003() ||
      record.sql_state == kSqlState22018) {
    TW_LOG(ERROR) << kNumericName << "::GetNumericDetailsFromStr:: "
                  << record.message;
    return record;
  }
  // Only the binary form looks at the buffer's length, because the application states a size for
  // it. SQL_C_NUMERIC has a fixed size. A short buffer gets "22003" and no partial structure.
  if (binary && buffer.buffer_length < static_cast<SQLLEN>(sizeof(numeric))) {
    TW_LOG(ERROR) << kNumericName << "::Buffer too small for binary data";
    return StatusRecord(odbc_internal::SqlState22003(),
                        "Buffer too small for binary data");
  }
  WriteObject(numeric, buffer);
  return record;
}

StatusRecord NumericInterval(double x, const ApplicationBuffer& buffer) {
  // The fraction is dropped before the range test, so 4294967295.9 still fits while 4294967296
  // does not. No record reports the lost fraction.
  const double magnitude = std::trunc(std::fabs(x));
  // Must come before the cast, which is undefined for a value that 32 bits cannot hold.
  if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
    TW_LOG(ERROR) << kNumericName << ":: Interval field overflow";
    return StatusRecord(kSqlState22015, "Interval field overflow");
  }
  const auto value = static_cast<std::uint32_t>(magnitude);
  // In ODBC an interval C type is 100 above its interval code, so the subtraction gives the code
  // of the single field. The sign is set only when something is left after truncation: -2.7 gives
  // 2 with the sign, and -0.4 gives a plain zero.
  WriteInterval(MakeSingleFieldInterval(buffer.c_type - 100,
                                        x < 0 && value != 0, value),
                buffer);
  return StatusRecord();
}

// The characters of a number's text that must survive whole: up to its
// decimal point (its sign and integer digits), or all of an exponent form.
std::size_t WholePartLength(absl::string_view text) {
  // Cutting an exponent form would change its value and not just its precision: "1.5e3" cut to
  // "1.5" is a thousand times smaller.
  if (text.find_first_of("eE") != absl::string_view::npos) return text.size();
  // Without a point, find returns npos and the minimum turns that into the text's size. "-12.34"
  // gives 3, the sign and two digits.
  return std::min(text.find('.'), text.size());
}

StatusRecord NumberDoesNotFit(const char* c_type) {
  TW_LOG(ERROR) << kNumericName << ":: Buffer length is insufficient for "
                << c_type;
  return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
}

// A number's text as char or wide text: whole when it fits with its
// terminator, cut in its fraction with "01004" and the full length, or
// "22003" with nothing written when not even its whole part fits.
StatusRecord NumberText(absl::string_view text,
                        const ApplicationBuffer& buffer) {
  // For "123.45" the whole part is 3 characters. A 7-byte buffer takes the full text, 4 bytes take
  // "123" with "01004" and length 6, and 3 bytes give "22003", since the terminator would push out
  // a digit.
  const auto whole = static_cast<SQLLEN>(WholePartLength(text));
  if (static_cast<SQLLEN>(text.size()) >= buffer.buffer_length &&
      whole >= buffer.buffer_length) {
    return NumberDoesNotFit("SQL_C_CHAR");
  }
  return WriteTextToApplicationBuffer(text, buffer);
}

StatusRecord NumberWide(absl::string_view text,
                        const ApplicationBuffer& buffer) {
  // ASCII text is widened straight into the buffer, with no UTF-16 string in between. The other
  // path must give the same results, so a change to the fit rule belongs in both.
  if (IsAsciiText(text)) {
    const auto whole = static_cast<SQLINTEGER>(WholePartLength(text));
    // Compared in units and not in bytes: "123.45" needs a capacity of at least 4 units, so 8
    // bytes are the least that will do.
    if (static_cast<SQLLEN>(text.size()) >= buffer.WideCapacity() &&
        whole >= buffer.WideCapacity()) {
      return NumberDoesNotFit("SQL_C_WCHAR");
    }
    // The minimum is the whole part plus one unit for the terminator, which the test above has
    // already ensured.
    return WriteAsciiAsWide(text, whole + 1, buffer);
  }
  // Reached when the text has a byte outside ASCII. Failed decoding returns "HY000" before the
  // buffer is touched.
  auto wide = Utf8ToUtf16(text);
  if (!wide.ok()) {
    TW_LOG(ERROR) << kNumericName << "::Utf8ToUtf16:: "
                  << wide.record_or_success().message;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "DSValueToWchar Conversion Failed");
  }
  // Number texts are ASCII: characters and UTF-16 units agree.
  const auto whole = static_cast<SQLINTEGER>(WholePartLength(text));
  if (static_cast<SQLLEN>(wide->size()) >= buffer.WideCapacity() &&
      whole >= buffer.WideCapacity()) {
    return NumberDoesNotFit("SQL_C_WCHAR");
  }
  return WriteWideToApplicationBuffer(*wide, whole + 1, buffer);
}

// The text up to its first zero byte.
absl::string_view UpToZero(absl::string_view text) {
  // Without a zero byte, find returns npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

}  // namespace

StatusRecord ConvertFromBooleanDSValue(const DSCell& cell,
                                       const ApplicationBuffer& buffer) {
  // The helpers below write through the target without testing it, so a null one is refused here
  // for every C type, as is a negative length.
  if (buffer.target == nullptr) {
    return ConverterError(kBooleanName, odbc_internal::SqlStateHY090(),
                          kDestinationNull);
  }
  if (buffer.buffer_length < 0) {
    return ConverterError(kBooleanName, odbc_internal::SqlStateHY090(),
                          kBufferNegative);
  }
  const absl::string_view text = cell.text();
  // The truth value serves the number, bit and binary targets. The two text targets copy the
  // cell's own text.
  const bool t = BooleanTextTruth(text);
  switch (buffer.c_type) {
    case SQL_C_CHAR:
      return BooleanText(text, buffer);
    case SQL_C_WCHAR:
      return BooleanWide(text, buffer);
    case SQL_C_NUMERIC: {
      SQL_NUMERIC_STRUCT numeric;
      // Clears the scale and the upper value bytes as well, so just the fields set below differ
      // from zero.
      std::memset(&numeric, 0, sizeof(numeric));
      numeric.precision = 1;
      numeric.sign = 1;  // false is zero, and zero is not negative
      numeric.val[0] = t ? 1 : 0;
      WriteObject(numeric, buffer);
      return StatusRecord();
    }
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return Truth<std::int32_t>(t, buffer);
    case SQL_C_ULONG:
      return Truth<std::uint32_t>(t, buffer);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return Truth<std::int16_t>(t, buffer);
    case SQL_C_USHORT:
      return Truth<std::uint16_t>(t, buffer);
    case SQL_C_FLOAT:
      return Truth<float>(t, buffer);
    case SQL_C_DOUBLE:
      return Truth<double>(t, buffer);
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
      return Truth<std::int8_t>(t, buffer);
    // Both are one unsigned byte holding 0 or 1, so they share a store.
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      return Truth<std::uint8_t>(t, buffer);
    case SQL_C_SBIGINT:
      return Truth<std::int64_t>(t, buffer);
    case SQL_C_UBIGINT:
      return Truth<std::uint64_t>(t, buffer);
    case SQL_C_BINARY:
      // Set before the space test, so a zero-length buffer still learns that one byte is needed.
      buffer.SetLength(1);
      if (buffer.buffer_length == 0) {
        TW_LOG(WARNING) << kBooleanName << ":: Binary data, right truncated";
        return StatusRecord(odbc_internal::SqlState01004(), kBinaryTruncated);
      }
      *static_cast<unsigned char*>(buffer.target) = t ? 1 : 0;
      return StatusRecord();
    default:
      TW_LOG(ERROR) << kBooleanName << ":: Unsupported type: "
                    << static_cast<SQLUSMALLINT>(buffer.c_type);
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

StatusRecord ConvertFromNumericDSValue(const DSCell& cell,
                                       const ApplicationBuffer& buffer) {
  if (buffer.target == nullptr) {
    return ConverterError(kNumericName, odbc_internal::SqlStateHY090(),
                          kDestinationNull);
  }
  if (buffer.buffer_length < 0) {
    return ConverterError(kNumericName, odbc_internal::SqlStateHY090(),
                          kBufferNegative);
  }
  // Cut once, ahead of parsing, so the parsed value and the text that the branches copy come from
  // the same characters.
  const absl::string_view text = UpToZero(cell.text());
  // Parsing comes before the switch even for text targets. Text that is not a number fails with
  // the parser's record and leaves the buffer untouched, whatever C type was asked for.
  auto parsed = ReadNumberText(text, kNumericName);
  if (!parsed.ok()) return parsed.record_or_success();
  const double x = *parsed;
  switch (buffer.c_type) {
    case SQL_C_CHAR:
      return NumberText(text, buffer);
    case SQL_C_WCHAR:
      return NumberWide(text, buffer);
    case SQL_C_NUMERIC:
      // The structure is built from the text and not from x, because a double keeps about 17
      // significant digits and these cells can hold more.
      return NumericStruct(text, buffer, /*binary=*/false);
    case SQL_C_BINARY:
      return NumericStruct(text, buffer, /*binary=*/true);
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return CheckedNumeric<std::int32_t>(x, buffer);
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return CheckedNumeric<std::int16_t>(x, buffer);
    case SQL_C_USHORT:
      return CheckedNumeric<std::uint16_t>(x, buffer);
    case SQL_C_ULONG:
      return CheckedNumeric<std::uint32_t>(x, buffer);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return CheckedNumeric<std::int8_t>(x, buffer);
    case SQL_C_UTINYINT:
      return CheckedNumeric<std::uint8_t>(x, buffer);
    case SQL_C_FLOAT:
      return CheckedNumeric<float>(x, buffer);
    case SQL_C_DOUBLE:
      WriteObject(x, buffer);
      return StatusRecord();
    case SQL_C_SBIGINT:
      // The 64-bit integers are read from the text, since a double is exact just up to 2^53:
      // 9007199254740993 would come out as 9007199254740992.
      return StoreIntegerFromText<std::int64_t>(text, buffer, kNumericName);
    case SQL_C_UBIGINT:
      // The test for empty text comes first, as front() needs a character. The sign is judged on
      // the text and not on the value, so "-0" and "-0.5" are refused as well.
      if (!SkipBlanks(text).empty() && SkipBlanks(text).front() == '-') {
        TW_LOG(ERROR) << kNumericName
                      << "::Negative value cannot be stored in unsigned type";
        return StatusRecord(odbc_internal::SqlState22003(),
                            "Negative value cannot be stored in unsigned type");
      }
      return StoreIntegerFromText<std::uint64_t>(text, buffer, kNumericName);
    case SQL_C_BIT:
      // Judged on the parsed value, so "1.0" is accepted as 1, while "0.5" is refused and not
      // truncated.
      if (x != 0 && x != 1) {
        TW_LOG(ERROR) << kNumericName << "::Numeric value out of range for BIT "
                                         "type.";
        return StatusRecord(odbc_internal::SqlState22003(), kNumericOutOfRange);
      }
      WriteObject(static_cast<unsigned char>(x == 1 ? 1 : 0), buffer);
      return StatusRecord();
    case SQL_C_INTERVAL_YEAR:
    case SQL_C_INTERVAL_MONTH:
    case SQL_C_INTERVAL_DAY:
    case SQL_C_INTERVAL_HOUR:
    case SQL_C_INTERVAL_MINUTE:
    case SQL_C_INTERVAL_SECOND:
      // The six single-field intervals share one helper, which works out the field from the C
      // type. Intervals of several fields fall to the default below.
      return NumericInterval(x, buffer);
    default:
      return UnsupportedCType(kNumericName, buffer.c_type, /*warning=*/true);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
