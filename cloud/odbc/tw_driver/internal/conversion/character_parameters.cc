// Parameters bound as SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BIT and SQL_C_BINARY.
#include <cstdint>
#include <cstring>
#include <string>

#include "absl/strings/ascii.h"
#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

StatusRecord Hy000(const char* message) {
  return StatusRecord(odbc_internal::SqlStateHY000(), message);
}

// For text that doesn't read as the SQL type asked for. Callers log first and then return this,
// since nothing is logged here.
StatusRecord InvalidCharacterValue() {
  return StatusRecord(kSqlState22018, kInvalidCharacterValue);
}

// How much of a text to read: the length/indicator's value when there is
// one; a missing one, or SQL_NTS, means "to the terminator", never past a
// positive buffer length. Length 0 is the empty text.
struct TextExtent {
  // When false, `length` is an exact count, so zero bytes or zero units inside the text are kept
  // as part of it.
  bool to_terminator = false;
  SQLLEN length = 0;  // bytes; for `to_terminator` the bound, or -1
};

// Decides once, for narrow and wide text alike, whether the text is counted or terminated. A zero
// or negative buffer length gives no bound, so the terminator alone then ends the text. Other
// negative indicators, such as SQL_NULL_DATA (-1), come out as counted lengths and are left for
// CheckCountedLength to refuse.
TextExtent ExtentOf(const ApplicationBuffer& buffer) {
  TextExtent extent;
  if (buffer.length_indicator == nullptr ||
      *buffer.length_indicator == SQL_NTS) {
    extent.to_terminator = true;
    extent.length = buffer.buffer_length > 0 ? buffer.buffer_length : -1;
  } else {
    extent.length = *buffer.length_indicator;
  }
  return extent;
}

// A counted length that is negative, or for UTF-16 text an odd number of
// bytes, names no text: reading it would drop or invent characters.
StatusRecord CheckCountedLength(const TextExtent& extent, bool wide) {
  // Here a length of -1 means "no bound", not a bad count, so terminated texts must leave before
  // the sign test.
  if (extent.to_terminator) return StatusRecord();
  if (extent.length < 0 || (wide && extent.length % 2 != 0)) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer:: Invalid string or buffer length: "
                  << extent.length;
    return odbc_internal::MakeInvalidLengthRecord();
  }
  return StatusRecord();
}

// Expects an extent that CheckCountedLength has passed, because a negative count cast to size_t
// would become a huge size. A null target gives the empty text, whatever the extent says.
std::string NarrowText(const ApplicationBuffer& buffer,
                       const TextExtent& extent) {
  if (buffer.target == nullptr) return std::string();
  const char* chars = static_cast<const char*>(buffer.target);
  if (extent.to_terminator) {
    // The bounded form uses strnlen so that a buffer filled to its end without a terminator is
    // read no further than its length: "abc" in a 3-byte buffer gives three characters.
    return extent.length < 0
               ? std::string(chars)
               : std::string(chars, strnlen(chars, static_cast<std::size_t>(
                                                        extent.length)));
  }
  return std::string(chars, static_cast<std::size_t>(extent.length));
}

// UTF-16 units from `units`: up to the first zero unit, at most `limit`
// (-1 for no limit), when `to_terminator`; else exactly `limit`. Read one
// unit at a time whatever the alignment.
std::u16string WideUnits(const unsigned char* units, SQLLEN limit,
                         bool to_terminator) {
  std::u16string text;
  for (SQLLEN i = 0; limit < 0 || i < limit; ++i) {
    char16_t unit;
    // An application may bind an address that is odd, where reading a char16_t directly would be
    // undefined behavior. The copy works at any address and keeps the machine's byte order.
    std::memcpy(&unit, units + 2 * i, sizeof(unit));
    // The zero unit ends a terminated text and is not stored. In a counted text it is data, and
    // the loop goes on to `limit`.
    if (unit == 0 && to_terminator) break;
    text.push_back(unit);
  }
  return text;
}

// Fills `text` with the UTF-8 form of a UTF-16 buffer; an empty record means success. Unlike
// NarrowText, it reports a null target as an error, unless the text is counted with length 0.
StatusRecord WideText(const ApplicationBuffer& buffer,
                      const TextExtent& extent, std::string* text) {
  // Tested before the null target, so that an application may bind an empty text with no buffer at
  // all.
  if (!extent.to_terminator && extent.length == 0) {
    text->clear();
    return StatusRecord();
  }
  if (buffer.target == nullptr) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer:: UTF-8 conversion failed";
    return Hy000("UTF-8 conversion failed");
  }
  // Lengths are in bytes and WideUnits counts 2-byte units: a length of 10 gives 5 units. An odd
  // buffer length of 5 gives 2, leaving out the half unit at the end.
  const SQLLEN limit = extent.length < 0 ? -1 : extent.length / 2;
  *text = TranscodeUtf16ToUtf8(
      WideUnits(static_cast<const unsigned char*>(buffer.target), limit,
                extent.to_terminator));
  return StatusRecord();
}

// Returns a view into the caller's characters, which must outlive it. A text of blanks comes back
// empty.
absl::string_view TrimBlanks(absl::string_view text) {
  text = SkipBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Refuses the empty text, which callers rely on: a lone "-" is then no integer, and "12:00:00." is
// no time.
bool AllDigits(absl::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDecimalDigit(c)) return false;
  }
  return true;
}

// Works on characters already known to be digits with `at + 1` inside the text; it checks neither.
// "07" gives 0 * 10 + 7 = 7.
int TwoDigits(absl::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "YYYY-MM-DD" naming a real day of the years 1 to 9999.
bool IsDateText(absl::string_view text) {
  // The size is tested first because the fixed positions after it are read without further checks.
  // Single-digit months and days are refused, as in "2024-1-2".
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) ||
      !AllDigits(text.substr(8, 2))) {
    return false;
  }
  // Puts the year together from two pairs: "2024" gives 20 * 100 + 24.
  const int year = TwoDigits(text, 0) * 100 + TwoDigits(text, 2);
  return year >= 1 &&
         IsCalendarDate(year, TwoDigits(text, 5), TwoDigits(text, 8));
}

// "HH:MM:SS" with an optional "." and 1 to 9 fraction digits.
bool IsTimeText(absl::string_view text) {
  if (text.size() < 8 || text[2] != ':' || text[5] != ':' ||
      !AllDigits(text.substr(0, 2)) || !AllDigits(text.substr(3, 2)) ||
      !AllDigits(text.substr(6, 2))) {
    return false;
  }
  // Seconds stop at 59, so a leap second written as "23:59:60" is refused.
  if (TwoDigits(text, 0) > 23 || TwoDigits(text, 3) > 59 ||
      TwoDigits(text, 6) > 59) {
    return false;
  }
  // Must return before the fraction is taken, since substr(9) on 8 characters starts past the end,
  // which string_view treats as an error. With 9 characters the fraction is empty and AllDigits
  // refuses it.
  if (text.size() == 8) return true;
  const absl::string_view fraction = text.substr(9);
  return text[8] == '.' && AllDigits(fraction) && fraction.size() <= 9;
}

// The text a checked date, time or timestamp is sent as, or empty.
std::string DateTimeText(absl::string_view text, SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_TYPE_DATE:
      return IsDateText(text) ? std::string(text) : std::string();
    case SQL_TYPE_TIME:
      return IsTimeText(text) ? std::string(text) : std::string();
    default: {  // SQL_TYPE_TIMESTAMP
      // 19 is the length of "YYYY-MM-DD hh:mm:ss". Testing it first keeps text[10] and substr(11)
      // in range.
      if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T') ||
          !IsDateText(text.substr(0, 10)) || !IsTimeText(text.substr(11))) {
        return std::string();
      }
      std::string sent(text);
      // Both separators are accepted but one form is sent: "2024-01-02T03:04:05" goes out as
      // "2024-01-02 03:04:05".
      sent[10] = ' ';
      return sent;
    }
  }
}

bool IsIntegerSqlType(SQLSMALLINT sql_type) {
  return sql_type == SQL_INTEGER || sql_type == SQL_SMALLINT ||
         sql_type == SQL_TINYINT || sql_type == SQL_BIGINT;
}

// A text read as a number for a numeric SQL type.
ParameterText NumberFromText(absl::string_view text, SQLSMALLINT sql_type) {
  // A double holds whole numbers exactly only up to 2^53, so a BIGINT such as 9007199254740993
  // would change if read through one. Forms such as "1e3" or "2.5" aren't all digits and take the
  // double path below.
  if (IsIntegerSqlType(sql_type)) {
    // Integer literals are taken exactly; other forms go through a double.
    absl::string_view digits = TrimBlanks(text);
    // Drops a plus but leaves a minus in `digits`, so that ParseInt64 sees the sign.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (AllDigits(negative ? digits.substr(1) : digits)) {
      std::int64_t value = 0;
      // The characters are already known to be digits, so a failure here is reported as a range
      // error and not as bad text: 9223372036854775808 is one more than 64 bits can hold.
      if (ParseInt64(digits, &value) != NumberParse::kOk) {
        TW_LOG(ERROR) << "ConvertFromCharBuffer::ConvertFromArithmeticValue:: "
                      << kNumericOutOfRange;
        return inv_internal::OutOfRange();
      }
      return inv_internal::Logged(
          "ConvertFromCharBuffer::ConvertFromArithmeticValue",
          ConvertFromArithmeticValue(value, sql_type));
    }
  }
  auto number = ConvertToDouble(text);
  if (!number.ok()) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer::ConvertToDouble:: "
                  << kInvalidCharacterValue;
    // Replaces the HY000 record of ConvertToDouble with 22018, which tells the application that
    // its text is at fault.
    return InvalidCharacterValue();
  }
  return inv_internal::Logged(
      "ConvertFromCharBuffer::ConvertFromArithmeticValue",
      ConvertFromArithmeticValue(*number, sql_type));
}

// A text for SQL_BIT: "true" or "false" for 1 and 0 (and for those words),
// "22003" for other numbers, "22018" for anything else.
ParameterText BitFromText(absl::string_view text) {
  // Trimmed here because ConvertToDouble skips leading blanks but refuses trailing ones.
  const absl::string_view trimmed = TrimBlanks(text);
  const std::string lower = absl::AsciiStrToLower(trimmed);
  if (lower == "true" || lower == "false") return lower;
  auto number = ConvertToDouble(trimmed);
  if (!number.ok()) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kInvalidCharacterValue;
    return InvalidCharacterValue();
  }
  // Compares the value and not the spelling, so "0.0" and "-0" give "false" and "1.0" gives
  // "true", while 0.5 falls through to the range error.
  if (*number == 0) return std::string("false");
  if (*number == 1) return std::string("true");
  TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kNumericOutOfRange;
  return inv_internal::OutOfRange();
}

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit; both letter cases are
// accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits (two per byte) for a binary SQL type, sent as the
// bytes' Base64; "22018" for any other text.
ParameterText BinaryFromHexText(absl::string_view text) {
  std::string bytes;
  // An even size guarantees that text[i + 1] exists for each `i` the loop visits. The empty text
  // passes and gives zero bytes.
  bool valid = text.size() % 2 == 0;
  for (std::size_t i = 0; valid && i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    // A bad digit ends the loop through `valid`. The byte appended just after it is meaningless,
    // but `bytes` is then dropped with the error. For good digits, "4a" gives 4 * 16 + 10 = 74.
    valid = high >= 0 && low >= 0;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  if (!valid) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kInvalidCharacterValue;
    return InvalidCharacterValue();
  }
  return BytesToBase64(bytes.data(), static_cast<SQLLEN>(bytes.size()));
}

// A text for an interval SQL type: a whole number for a single-field type
// (5 as SQL_INTERVAL_DAY is five days), or the service's interval text,
// sent in its normal form; "22018" for anything else.
ParameterText IntervalFromText(absl::string_view text, SQLSMALLINT sql_type) {
  // `trimmed` keeps its sign for the interval parser further down, while `digits` loses it for the
  // whole-number form.
  const absl::string_view trimmed = TrimBlanks(text);
  absl::string_view digits = trimmed;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative || (!digits.empty() && digits.front() == '+')) {
    digits.remove_prefix(1);
  }
  std::int64_t magnitude = 0;
  // The single-field interval types have the lowest codes, 101 to 106, so one comparison tells
  // them from the types with several fields. The magnitude must fit the 32-bit field; a larger
  // number is tried as interval text instead.
  if (sql_type <= SQL_INTERVAL_SECOND && AllDigits(digits) &&
      ParseInt64(digits, &magnitude) == NumberParse::kOk &&
      magnitude <= 0xFFFFFFFF) {
    return ParseIntervalToBuffer(sql_type,
                                 static_cast<std::uint32_t>(magnitude),
                                 negative ? SQL_TRUE : SQL_FALSE);
  }
  SQL_INTERVAL_STRUCT interval{};
  // ODBC numbers the SQL interval types 100 above the SQL_IS_ kinds: SQL_INTERVAL_DAY is 103 and
  // SQL_IS_DAY is 3. The kind is set before parsing, as the text alone need not tell which fields
  // are meant.
  interval.interval_type = static_cast<SQLINTERVAL>(sql_type - 100);
  if (trimmed.empty() ||
      !ConvertStringToIntervalStruct(trimmed, interval).IsEmpty()) {
    TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kInvalidCharacterValue;
    return InvalidCharacterValue();
  }
  return ConvertIntervalStructToString(interval);
}

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsUtf8(absl::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      // The leads 0xC0 and 0xC1, which could start only overlong forms, fall between this range
      // and ASCII and are refused with stray continuation bytes.
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      point = lead & 0x07;
    } else {
      return false;
    }
    // Keeps the reads of bytes[i + k] inside the text: a lead that needs 2 more bytes requires at
    // least 3 from `i` on.
    if (bytes.size() - i <= extra) return false;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds 6 bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      point = (point << 6) | (next & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // `smallest` is indexed by the number of continuation bytes. E0 80 80 decodes to 0, below the
    // 0x800 that three bytes must reach, so it is refused as overlong.
    if (point < smallest[extra] || point > 0x10FFFF ||
        (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

// Reads the application's text into UTF-8 first, then checks or rewrites it for the SQL type. The
// result holds either the text to send or an error record.
ParameterText ConvertFromCharBuffer(const ApplicationBuffer& buffer,
                                    SQLSMALLINT sql_type) {
  std::string text;
  const TextExtent extent = ExtentOf(buffer);
  if (buffer.c_type == SQL_C_WCHAR || buffer.c_type == SQL_C_CHAR) {
    StatusRecord length =
        CheckCountedLength(extent, buffer.c_type == SQL_C_WCHAR);
    // The length must be checked before either reader runs, since both trust a counted length.
    if (!length.IsEmpty()) return length;
  }
  if (buffer.c_type == SQL_C_WCHAR) {
    StatusRecord record = WideText(buffer, extent, &text);
    if (!record.IsEmpty()) return record;
  } else if (buffer.c_type == SQL_C_CHAR) {
    text = NarrowText(buffer, extent);
  } else {
    TW_LOG(WARNING)
        << "ConvertFromCharBuffer:: Conversion is unsupported for C-type: "
        << buffer.c_type;
    return Hy000(kConversionUnsupported);
  }
  // Character types take the text as it stands, outer blanks included; trimming is left to the
  // branches that parse.
  if (IsCharacterSqlType(sql_type)) return text;
  switch (sql_type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return NumberFromText(text, sql_type);
    case SQL_BIT:
      return BitFromText(text);
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE:
    case SQL_INTERVAL_SECOND:
    case SQL_INTERVAL_YEAR_TO_MONTH:
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_DAY_TO_SECOND:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
      return IntervalFromText(text, sql_type);
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return BinaryFromHexText(TrimBlanks(text));
    case SQL_NUMERIC:
    case SQL_DECIMAL: {
      const absl::string_view trimmed = TrimBlanks(text);
      // The digits are checked but sent as written, not through a double, so a long decimal keeps
      // its full precision.
      if (!ParsePlainDecimal(trimmed)) {
        TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kInvalidCharacterValue;
        return InvalidCharacterValue();
      }
      return std::string(trimmed);
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: {
      std::string sent = DateTimeText(TrimBlanks(text), sql_type);
      if (sent.empty()) {
        TW_LOG(ERROR) << "ConvertFromCharBuffer:: " << kInvalidDatetimeFormat;
        return StatusRecord(kSqlState22007, kInvalidDatetimeFormat);
      }
      return sent;
    }
    default:
      TW_LOG(WARNING)
          << "ConvertFromCharBuffer:: Conversion is unsupported for SQL type: "
          << sql_type;
      return Hy000(kConversionUnsupported);
  }
}

// Reads one byte and ignores the length/indicator. Character types and SQL_BIT get "true" or
// "false", while numeric types get "1" or "0".
ParameterText ConvertFromBitBuffer(const ApplicationBuffer& buffer,
                                   SQLSMALLINT sql_type) {
  if (buffer.target == nullptr) return odbc_internal::MakeNullPointerRecord();
  const unsigned char bit = *static_cast<const unsigned char*>(buffer.target);
  // The byte is refused rather than treated as true when it is neither 0 nor 1, so a 2 gives
  // 22003.
  if (bit > 1) {
    TW_LOG(ERROR) << "ConvertFromBitBuffer:: Invalid BIT value (must be 0 or "
                     "1): "
                  << static_cast<int>(bit);
    return StatusRecord(odbc_internal::SqlState22003(),
                        "Invalid BIT value (must be 0 or 1)");
  }
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_BIT:
      return std::string(bit ? "true" : "false");
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return std::string(bit ? "1" : "0");
    default:
      TW_LOG(WARNING)
          << "ConvertFromBitBuffer:: Conversion is unsupported for SQL type: "
          << sql_type;
      return Hy000(kConversionUnsupported);
  }
}

ParameterText ConvertFromBinaryBuffer(const ApplicationBuffer& buffer,
                                      SQLSMALLINT sql_type) {
  // Bytes carry no terminator, so a count is required: a missing indicator and the negative
  // special values, SQL_NTS among them, are refused. A count of 0 is valid but still needs a
  // target.
  if (buffer.target == nullptr || buffer.length_indicator == nullptr ||
      *buffer.length_indicator < 0) {
    TW_LOG(ERROR)
        << "ConvertFromBinaryBuffer:: Invalid source buffer or result length";
    return Hy000("Invalid binary data");
  }
  if (IsCharacterSqlType(sql_type)) {
    // Bytes declared as text are that text, not an encoding of it.
    const std::string text(static_cast<const char*>(buffer.target),
                           static_cast<std::size_t>(*buffer.length_indicator));
    if (!IsUtf8(text)) {
      TW_LOG(ERROR) << "ConvertFromBinaryBuffer:: " << kInvalidCharacterValue;
      return InvalidCharacterValue();
    }
    return text;
  }
  if (sql_type == SQL_BINARY || sql_type == SQL_VARBINARY ||
      sql_type == SQL_LONGVARBINARY) {
    return BytesToBase64(buffer.target, *buffer.length_indicator);
  }
  TW_LOG(WARNING)
      << "ConvertFromBinaryBuffer:: Conversion is unsupported for SQL type: "
      << sql_type;
  return Hy000(kConversionUnsupported);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
