// RANGE cells: "[" lower ", " upper ")" with dates, date-times or epoch
// seconds as bounds, normalised and delivered as text or bytes (the
// normalised text exactly, nothing added).
#include <string>

#include "absl/strings/ascii.h"
#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/constants/range_patterns.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"
#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/range_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/conversion/text_writers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Compared byte for byte with a trimmed bound, so "unbounded" in small letters goes on to the
// number check, fails it and leaves the whole text as it came.
constexpr char kUnbounded[] = "UNBOUNDED";

// Pads or cuts the fraction digits after the first "." in
// text[begin, end) to six.
void NormalizeFraction(std::string& text, std::size_t begin, std::size_t* end) {
  // The search runs to the end of the text, not to `*end`. A lower bound without a fraction can
  // therefore find the dot of the upper one, which the next line rejects.
  const std::size_t dot = text.find('.', begin);
  if (dot == std::string::npos || dot >= *end) return;
  std::size_t stop = dot + 1;
  while (stop < *end && IsDecimalDigit(text[stop])) ++stop;
  // For "00:00:00.5" this is 1, so five zeros go in after the 5 and `*end` moves on by five, still
  // pointing at the same delimiter.
  const std::size_t digits = stop - dot - 1;
  if (digits < 6) {
    text.insert(stop, 6 - digits, '0');
    *end += 6 - digits;
  } else if (digits > 6) {
    // The surplus digits are cut, not rounded: ".1234567" becomes ".123456".
    text.erase(dot + 7, digits - 6);
    *end -= digits - 6;
  }
}

// The whole text is a decimal number, optionally with an exponent.
bool IsNumberText(absl::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Counts the digits on both sides of the point together, so "5." and ".5" pass while "-" and "."
  // fail.
  std::size_t digits = 0;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
    if (i == start) return false;
  }
  // Anything left over disqualifies the text: "2024-01-01" stops at the first "-" after four
  // digits.
  return i == text.size();
}

}  // namespace

void NormalizeRangeFractions(std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  // The lower bound comes first because padding or cutting it shifts the rest. With "[2024-01-01
  // 00:00:00.5, " the comma moves from 22 to 27, and the search for ")" starts from the moved
  // position.
  std::size_t lower_end = comma;
  NormalizeFraction(text, 0, &lower_end);
  std::size_t upper_end = text.find(')', lower_end);
  if (upper_end == std::string::npos) return;
  NormalizeFraction(text, lower_end + 1, &upper_end);
}

StatusRecord ConvertEpochRangeText(std::string& text) {
  const std::size_t open = text.find('[');
  const std::size_t comma = text.find(',');
  const std::size_t close = text.find(')');
  // The strict order "[" before "," before ")" also keeps both `substr` lengths below from
  // wrapping around.
  if (open == std::string::npos || comma == std::string::npos ||
      close == std::string::npos || !(open < comma && comma < close)) {
    return StatusRecord();  // not a range of bounds: delivered as it is
  }
  // The bounds are views into `text`, so it must not change until both have been read. It is
  // assigned once, at the end, which leaves it intact on every early return.
  const absl::string_view whole = text;
  const absl::string_view bounds[2] = {
      absl::StripAsciiWhitespace(whole.substr(open + 1, comma - open - 1)),
      absl::StripAsciiWhitespace(whole.substr(comma + 1, close - comma - 1))};
  std::string written[2];
  for (int i = 0; i < 2; ++i) {
    if (bounds[i] == kUnbounded) {
      written[i] = kUnbounded;
      continue;
    }
    // One such bound gives up the whole range, even if the other was already converted: "[0, abc)"
    // stays as it is.
    if (!IsNumberText(bounds[i])) return StatusRecord();  // another form
    SQL_TIMESTAMP_STRUCT ts{};
    StatusRecord record = ConvertUnixTimestampToTimestampStruct(bounds[i], ts);
    if (!record.IsEmpty()) {
      TW_LOG(ERROR) << "ConvertEpochRangeText:: Failed to parse timestamps: "
                    << record.message;
      return record;
    }
    written[i] = FormatTimestampText(ts);
  }
  // Rebuilding fixes the spacing too: "[0,1)" becomes "[1970-01-01 00:00:00, 1970-01-01
  // 00:00:01)".
  text = absl::StrCat("[", written[0], ", ", written[1], ")");
  return StatusRecord();
}

StatusRecord ConvertFromRangeDSValue(const DSCell& cell,
                                     const ApplicationBuffer& buffer) {
  if (buffer.buffer_length < 0) {
    return StatusRecord(odbc_internal::SqlStateHY090(), kBufferNegative);
  }
  // A copy, since the normalisations edit the text in place and the cell is const.
  std::string text(cell.text());
  const bool date_range = IsDateRangeText(text);
  if (IsDatetimeRangeText(text)) {
    NormalizeRangeFractions(text);
  } else if (!date_range) {
    StatusRecord record = ConvertEpochRangeText(text);
    // Leaves before any writer runs, so the target keeps its content. It also comes before the C
    // type is looked at, so a refused epoch wins over an unsupported type.
    if (!record.IsEmpty()) return record;
  }
  switch (buffer.c_type) {
    case SQL_C_WCHAR:
      return WriteWideText("ConvertFromRangeDSValue", text, buffer,
                           "Conversion to SQL_C_WCHAR failed.");
    case SQL_C_BINARY:
      return WriteTextAsBinary("ConvertFromRangeDSValue", text, buffer);
    case SQL_C_CHAR:
      return WriteCharText(text, buffer);
    default:
      TW_LOG(ERROR) << "Unsupported conversion type for range DSValue: "
                    << static_cast<SQLUSMALLINT>(buffer.c_type);
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
