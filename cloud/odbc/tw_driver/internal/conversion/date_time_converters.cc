// DATE, TIME, DATETIME and TIMESTAMP cells (ODBC structures; times and
// timestamps with their fraction in microseconds) to text and structure C
// types.
#include <algorithm>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/conversion_helpers.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Covers character and binary targets whose length is zero or negative. The converters return this
// before they write any text, bytes or length, so the writers below can cast `buffer_length` to an
// unsigned size.
StatusRecord InvalidBufferLength(absl::string_view name, SQLLEN length) {
  TW_LOG(ERROR) << name << ":: Invalid Buffer length: " << length;
  return StatusRecord(odbc_internal::SqlStateHY090(), kInvalidBufferLength);
}

// Logs and builds the record but touches neither the target nor the length indicator. Callers
// therefore have to decide that a value doesn't fit before they write any part of it.
StatusRecord Insufficient(absl::string_view name, absl::string_view c_type) {
  TW_LOG(ERROR) << name << ":: Buffer length is insufficient for " << c_type
                << ".";
  return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
}

// A fixed-width text that reaches the application only whole (dates and
// times): with room for it and its terminator, or "22003" and nothing.
StatusRecord WriteWholeText(absl::string_view name, absl::string_view text,
                            const ApplicationBuffer& buffer) {
  // `<=` keeps one byte for the terminator: the 10 characters of "2024-03-05" fail in a 10-byte
  // buffer and pass in an 11-byte one.
  if (buffer.buffer_length <= static_cast<SQLLEN>(text.size())) {
    return Insufficient(name, "SQL_C_CHAR");
  }
  return WriteTextToApplicationBuffer(text, buffer);
}

// The fit check is left to `WriteWholeWideValue`; this wrapper only adds the converter's name to
// the log when that call returns a record.
StatusRecord WriteWholeWide(absl::string_view name, const ShortText& text,
                            const ApplicationBuffer& buffer) {
  // Scratch space for the UTF-16 form. The array has to outlive the view handed to the writer, so
  // both are used up within this function.
  char16_t wide[ShortText::kCapacity];
  StatusRecord record = WriteWholeWideValue(text.Widened(wide), buffer);
  if (!record.IsEmpty()) {
    TW_LOG(ERROR) << name << ":: " << record.message << " for SQL_C_WCHAR.";
  }
  return record;
}

// The structure's bytes into a binary target: cut with "01004" (and its
// full length) when the target is smaller.
template <typename T>
StatusRecord WriteStructBinary(const T& value, const ApplicationBuffer& buffer) {
  // Set before the size check so that both outcomes report the full size: a 6-byte date cut to 4
  // bytes still reports 6.
  buffer.SetLength(sizeof(T));
  if (buffer.buffer_length < static_cast<SQLLEN>(sizeof(T))) {
    // The cast needs a length that isn't negative, which the converters ensure by rejecting
    // lengths of zero or less for binary targets first.
    std::memcpy(buffer.target, &value,
                static_cast<std::size_t>(buffer.buffer_length));
    return StatusRecord(odbc_internal::SqlState01004(), kBinaryTruncated);
  }
  std::memcpy(buffer.target, &value, sizeof(T));
  return StatusRecord();
}

// The text of a time or timestamp: whole, or cut with "01004" when the
// buffer holds at least `minimum` bytes (the whole seconds and a
// terminator), else "22003". The full length is reported.
StatusRecord WriteDateTimeText(absl::string_view name, absl::string_view text,
                               SQLLEN minimum,
                               const ApplicationBuffer& buffer) {
  // Counts characters without the terminator, so the strict `<` on the next line means text plus
  // terminator fit: 26 characters need 27 bytes.
  const auto n = static_cast<SQLLEN>(text.size());
  if (n < buffer.buffer_length) return WriteTextToApplicationBuffer(text, buffer);
  // `minimum` includes the terminator, so a buffer that passes can lose digits of the fraction but
  // no part of the seconds. It also keeps `buffer_length - 1` from going below zero.
  if (buffer.buffer_length < minimum) return Insufficient(name, "SQL_C_CHAR");
  // One byte is held back for the terminator. "07:08:09.123456" into 12 bytes keeps 11 characters,
  // "07:08:09.12", and reports a length of 15.
  const auto kept = static_cast<std::size_t>(buffer.buffer_length - 1);
  auto* out = static_cast<char*>(buffer.target);
  std::memcpy(out, text.data(), kept);
  out[kept] = '\0';
  buffer.SetLength(n);
  TW_LOG(WARNING) << name << ":: Data truncated for SQL_C_CHAR.";
  return StatusRecord(odbc_internal::SqlState01004(), kDataTruncated);
}

// As `WriteDateTimeText` in UTF-16 characters.
StatusRecord WriteDateTimeWide(absl::string_view name, const ShortText& text,
                               SQLLEN minimum,
                               const ApplicationBuffer& buffer) {
  char16_t units[ShortText::kCapacity];
  const std::u16string_view wide = text.Widened(units);
  const auto n = static_cast<SQLLEN>(wide.size());
  // Sizes are compared in characters here, which lets the same `minimum` serve narrow and wide
  // text. Only the copy and the reported length are in bytes.
  const SQLLEN capacity = buffer.WideCapacity();
  if (n < capacity) return WriteWholeWideValue(wide, buffer);
  if (capacity < minimum) return Insufficient(name, "SQL_C_WCHAR");
  // For a 26-character timestamp and a 42-byte buffer, the capacity is 21 characters: 20 are kept,
  // the terminator takes the last place, and the reported length is 52.
  const auto kept = static_cast<std::size_t>(capacity - 1);
  auto* out = static_cast<unsigned char*>(buffer.target);
  // Copying through a byte pointer doesn't require the application's buffer to be aligned for
  // `char16_t`; the terminator is copied the same way.
  std::memcpy(out, wide.data(), kept * sizeof(char16_t));
  const char16_t terminator = 0;
  std::memcpy(out + kept * sizeof(char16_t), &terminator, sizeof(terminator));
  // In bytes and without the terminator, for the whole text and not just the part that was kept.
  buffer.SetLength(n * 2);
  TW_LOG(WARNING) << name << ":: Data truncated for SQL_C_WCHAR.";
  return StatusRecord(odbc_internal::SqlState01004(), kDataTruncated);
}

// "YYYY-MM-DD hh:mm:ss" and a terminator; "hh:mm:ss" and a terminator.
constexpr SQLLEN kTimestampMinimum = 20;
// A time without a fraction has 8 characters, so it is never cut: a buffer that can't hold it
// whole is also below this minimum and gets "22003".
constexpr SQLLEN kTimeMinimum = 9;

// Shared by DATETIME and TIMESTAMP cells; `name` only tells them apart in messages. The checks run
// in a fixed order: cell, null target, buffer length, then the C type.
StatusRecord ConvertTimestamp(absl::string_view name, const DSCell& cell,
                              const ApplicationBuffer& buffer) {
  // Read before the target is looked at, so a malformed cell is reported even when the application
  // passed no target.
  const auto ts = ReadCellObject<SQL_TIMESTAMP_STRUCT>(cell);
  if (!ts) return MalformedCell(name);
  if (buffer.target == nullptr) return StatusRecord();
  // Applies to variable-length targets only; for the structure types `buffer_length` isn't checked
  // here, as their size follows from the C type.
  if (IsCharOrBinaryCType(buffer.c_type) && buffer.buffer_length <= 0) {
    return InvalidBufferLength(name, buffer.buffer_length);
  }
  switch (buffer.c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
      ShortText text;
      AppendTimestampText(*ts, text);
      return buffer.c_type == SQL_C_CHAR
                 ? WriteDateTimeText(name, text.view(), kTimestampMinimum,
                                     buffer)
                 : WriteDateTimeWide(name, text, kTimestampMinimum, buffer);
    }
    case SQL_C_TYPE_DATE: {
      // The date is written before the time part is examined, so the application receives a usable
      // value along with the "01S07" warning.
      WriteObject(SQL_DATE_STRUCT{ts->year, ts->month, ts->day}, buffer);
      // Only hour, minute and second count: 00:00:00 with a fraction of 250000 converts without a
      // warning.
      if (ts->hour != 0 || ts->minute != 0 || ts->second != 0) {
        TW_LOG(WARNING) << name
                        << ":: Date data, right truncated (time part was "
                           "present).";
        return StatusRecord(odbc_internal::SqlState01S07(),
                            "Date data, right truncated");
      }
      return StatusRecord();
    }
    case SQL_C_TYPE_TIME: {
      // Dropping the date part raises no warning; only a nonzero fraction does, and the time has
      // already been written by then.
      WriteObject(SQL_TIME_STRUCT{ts->hour, ts->minute, ts->second}, buffer);
      if (ts->fraction != 0) {
        TW_LOG(WARNING) << name
                        << ":: Time data, right truncated (fraction was "
                           "present).";
        return StatusRecord(odbc_internal::SqlState01S07(),
                            "Time data, right truncated");
      }
      return StatusRecord();
    }
    case SQL_C_TYPE_TIMESTAMP:
      // The cell's microseconds reach the application as nanoseconds: a fraction of 500000 arrives
      // as 500000000.
      return CopyTimestampStruct(*ts, buffer.target, buffer.length_indicator);
    case SQL_C_BINARY:
      // All or nothing, unlike `WriteStructBinary`: 15 bytes for the 16-byte structure give
      // "22003" and leave the target alone.
      if (buffer.buffer_length < static_cast<SQLLEN>(sizeof(*ts))) {
        return Insufficient(name, "SQL_C_BINARY");
      }
      // Converted first, so the binary form carries the same nanosecond fraction as the structure
      // form and not the cell's own microseconds.
      WriteObject(ToApplicationTimestamp(*ts), buffer);
      return StatusRecord();
    default:
      return UnsupportedCType(name, buffer.c_type);
  }
}

}  // namespace

StatusRecord ConvertFromDateDSValue(const DSCell& cell,
                                    const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertFromDateDSValue";
  const auto date = ReadCellObject<SQL_DATE_STRUCT>(cell);
  if (!date) return MalformedCell(kName);
  // A null target is an error for dates, whereas the time and timestamp converters return an empty
  // record for it.
  if (buffer.target == nullptr) {
    return ConverterError(kName, odbc_internal::SqlStateHY090(),
                          kDestinationNull);
  }
  if (IsCharOrBinaryCType(buffer.c_type) && buffer.buffer_length <= 0) {
    return InvalidBufferLength(kName, buffer.buffer_length);
  }
  switch (buffer.c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
      ShortText text;
      AppendDateText(*date, text);
      // Date text has no fraction that could be dropped, so it goes through the writers that
      // refuse to cut.
      return buffer.c_type == SQL_C_CHAR
                 ? WriteWholeText(kName, text.view(), buffer)
                 : WriteWholeWide(kName, text, buffer);
    }
    case SQL_C_TYPE_DATE:
      WriteObject(*date, buffer);
      return StatusRecord();
    case SQL_C_TYPE_TIMESTAMP:
      // The date becomes midnight. With a fraction of zero there is nothing to scale to
      // nanoseconds, so the structure can be written directly.
      WriteObject(
          SQL_TIMESTAMP_STRUCT{date->year, date->month, date->day, 0, 0, 0, 0},
          buffer);
      return StatusRecord();
    case SQL_C_BINARY:
      return WriteStructBinary(*date, buffer);
    default:
      return UnsupportedCType(kName, buffer.c_type);
  }
}

StatusRecord ConvertFromTimeDSValue(const DSCell& cell,
                                    const ApplicationBuffer& buffer) {
  constexpr char kName[] = "ConvertFromTimeDSValue";
  // A time cell holds more than the ODBC time structure, which has no field for a fraction; text
  // output uses the whole object, the other targets only its `time` member.
  const auto cell_time = ReadCellObject<TimeOfDay>(cell);
  if (!cell_time) return MalformedCell(kName);
  // Refers into `cell_time`, which stays in scope until the function returns.
  const SQL_TIME_STRUCT& time = cell_time->time;
  if (buffer.target == nullptr) return StatusRecord();
  if (IsCharOrBinaryCType(buffer.c_type) && buffer.buffer_length <= 0) {
    return InvalidBufferLength(kName, buffer.buffer_length);
  }
  switch (buffer.c_type) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
      ShortText text;
      AppendTimeOfDayText(*cell_time, text);
      return buffer.c_type == SQL_C_CHAR
                 ? WriteDateTimeText(kName, text.view(), kTimeMinimum, buffer)
                 : WriteDateTimeWide(kName, text, kTimeMinimum, buffer);
    }
    case SQL_C_TYPE_TIME:
      // The fraction lies outside `time` and is left behind with an empty record, where a
      // timestamp converted to a time returns "01S07".
      WriteObject(time, buffer);
      return StatusRecord();
    case SQL_C_TYPE_TIMESTAMP:
      // Only the clock fields are filled from the cell; the date fields and the fraction are zero.
      WriteObject(SQL_TIMESTAMP_STRUCT{0, 0, 0, time.hour, time.minute,
                                       time.second, 0},
                  buffer);
      return StatusRecord();
    case SQL_C_BINARY:
      // Writes the 6-byte time structure without the fraction; a shorter buffer gets the leading
      // bytes and "01004".
      return WriteStructBinary(time, buffer);
    default:
      return StatusRecord(odbc_internal::SqlStateHY000(),
                          kConversionUnsupported);
  }
}

// Differs from the TIMESTAMP converter below only in the name it reports, so a change to
// `ConvertTimestamp` affects both.
StatusRecord ConvertFromDatetimeDSValue(const DSCell& cell,
                                        const ApplicationBuffer& buffer) {
  return ConvertTimestamp("ConvertFromDatetimeDSValue", cell, buffer);
}

StatusRecord ConvertFromTimestampDSValue(const DSCell& cell,
                                         const ApplicationBuffer& buffer) {
  return ConvertTimestamp("ConvertFromTimestampDSValue", cell, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
