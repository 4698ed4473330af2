// DATE, TIME, DATETIME and TIMESTAMP cells into text and structure types.
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "gtest/gtest.h"
#include "testing/driver/conversion_case.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::Bytes;
using testing::ConversionCase;
using testing::ExpectConversion;
using testing::kUnset;
using testing::Terminated;
using testing::Wide;

// Month and day have one digit, so the text cases also prove zero padding. The timestamp cases
// reuse this value as their expected date part.
const SQL_DATE_STRUCT kDate{2024, 3, 5};
const SQL_TIME_STRUCT kTime{7, 8, 9};

// Each row gives a label, the cell, the C type, the buffer length in bytes, the expected target
// bytes, the expected length and the expected SQLSTATE, optionally with part of the message. An
// empty SQLSTATE means success, and `kUnset` marks rows where no length is reported.
TEST(DateTimeConvertersTest, Date) {
  const DSValue d = DSValue::FromObject(kDate);
  // A date cell has no time, so the timestamp target is expected with every field after the day at
  // zero.
  const SQL_TIMESTAMP_STRUCT midnight{2024, 3, 5, 0, 0, 0, 0};
  // The limits sit on both sides of 11 characters. The wide row of 21 bytes holds only 10 whole
  // UTF-16 characters, so it fails just as 10 narrow bytes do. Binary is the one target that may
  // be cut: 4 of 6 bytes arrive and the length still says 6.
  const ConversionCase cases[] = {
      {"n + 1 fits", d, SQL_C_CHAR, 11, Terminated("2024-03-05"), 10, ""},
      {"into 10 bytes", d, SQL_C_CHAR, 10, "", kUnset, "22003",
       "Buffer length is insufficient"},
      {"wide 11 characters", d, SQL_C_WCHAR, 22, Wide(u"2024-03-05"), 20, ""},
      {"wide 10 characters", d, SQL_C_WCHAR, 21, "", kUnset, "22003"},
      {"date", d, SQL_C_TYPE_DATE, 6, Bytes(kDate), 6, ""},
      {"timestamp", d, SQL_C_TYPE_TIMESTAMP, 16, Bytes(midnight), 16, ""},
      {"binary", d, SQL_C_BINARY, 6, Bytes(kDate), 6, ""},
      {"binary cut", d, SQL_C_BINARY, 4, Bytes(kDate).substr(0, 4), 6, "01004"},
      {"zero char buffer", d, SQL_C_CHAR, 0, "", kUnset, "HY090",
       "Invalid Buffer length"},
      {"time unsupported", d, SQL_C_TYPE_TIME, 6, "", kUnset, "HY000"},
      {"ODBC 2 date code", d, SQL_C_DATE, 6, "", kUnset, "HY000"},
  };
  for (const ConversionCase& c : cases) ExpectConversion(&ConvertFromDateDSValue, c);
}

TEST(DateTimeConvertersTest, Time) {
  // The last member is the fraction in microseconds. With zero there the text ends at the seconds,
  // giving 8 characters rather than 15.
  const DSValue t = DSValue::FromObject(TimeOfDay{kTime, 0, 0});
  const DSValue fraction = DSValue::FromObject(TimeOfDay{kTime, 0, 123456});
  // Trailing zeros matter here: a tenth of a second must print as ".100000", not as ".1".
  const DSValue tenth = DSValue::FromObject(TimeOfDay{kTime, 0, 100000});
  const SQL_TIMESTAMP_STRUCT timestamp{0, 0, 0, 7, 8, 9, 0};
  // For the 15-character text, 16 bytes hold everything, 12 cut the fraction, 9 leave just
  // "07:08:09", and 8 are refused because a digit of the seconds would be lost. The wide rows
  // repeat this with doubled byte counts.
  const ConversionCase cases[] = {
      {"n + 1 fits", t, SQL_C_CHAR, 9, Terminated("07:08:09"), 8, ""},
      {"n does not", t, SQL_C_CHAR, 8, "", kUnset, "22003"},
      {"wide", t, SQL_C_WCHAR, 18, Wide(u"07:08:09"), 16, ""},
      {"wide n", t, SQL_C_WCHAR, 16, "", kUnset, "22003"},
      // A fraction is written in microseconds and may be cut, not the
      // seconds.
      {"fraction", fraction, SQL_C_CHAR, 16, Terminated("07:08:09.123456"), 15,
       ""},
      {"fraction's zeros kept", tenth, SQL_C_CHAR, 16,
       Terminated("07:08:09.100000"), 15, ""},
      {"fraction cut, full length", fraction, SQL_C_CHAR, 12,
       Terminated("07:08:09.12"), 15, "01004", "Data truncated"},
      {"fraction cut to the seconds", fraction, SQL_C_CHAR, 9,
       Terminated("07:08:09"), 15, "01004"},
      {"no room for the seconds", fraction, SQL_C_CHAR, 8, "", kUnset,
       "22003"},
      {"wide fraction", fraction, SQL_C_WCHAR, 32, Wide(u"07:08:09.123456"), 30,
       ""},
      {"wide fraction cut", fraction, SQL_C_WCHAR, 24, Wide(u"07:08:09.12"), 30,
       "01004"},
      {"wide without room for the seconds", fraction, SQL_C_WCHAR, 16, "",
       kUnset, "22003"},
      {"time", fraction, SQL_C_TYPE_TIME, 6, Bytes(kTime), 6, ""},
      {"timestamp", t, SQL_C_TYPE_TIMESTAMP, 16, Bytes(timestamp), 16, ""},
      {"binary cut", t, SQL_C_BINARY, 2, Bytes(kTime).substr(0, 2), 6, "01004"},
      {"date unsupported", t, SQL_C_TYPE_DATE, 6, "", kUnset, "HY000"},
  };
  for (const ConversionCase& c : cases) ExpectConversion(&ConvertFromTimeDSValue, c);
}

TEST(DateTimeConvertersTest, DatetimeAndTimestamp) {
  // `half` and `half_ns` are the same moment in two units: the cell's microseconds and the
  // nanoseconds expected in structure and binary targets.
  const SQL_TIMESTAMP_STRUCT half{2024, 3, 5, 7, 8, 9, 500000};
  const SQL_TIMESTAMP_STRUCT half_ns{2024, 3, 5, 7, 8, 9, 500000000};
  const DSValue ts = DSValue::FromObject(half);
  // The clock reads zero but the fraction doesn't, which pins down that a fraction alone brings no
  // warning when converting to a date.
  const DSValue midnight =
      DSValue::FromObject(SQL_TIMESTAMP_STRUCT{2024, 3, 5, 0, 0, 0, 250000});
  // One second past midnight is the smallest clock value that triggers the date warning. Its zero
  // fraction also lets the conversion to a time succeed without one.
  const DSValue second =
      DSValue::FromObject(SQL_TIMESTAMP_STRUCT{2024, 3, 5, 0, 0, 1, 0});
  // 26 characters: 19 up to the seconds, the point and six digits. The lengths 26 and 52 in the
  // rows below come from this.
  const std::string text = "2024-03-05 07:08:09.500000";
  // A cut may end right after the point: 21 bytes keep 20 characters, "2024-03-05 07:08:09.". A
  // buffer of 19 bytes is one short of the seconds plus terminator and gets "22003" with nothing
  // written.
  const ConversionCase cases[] = {
      {"whole", ts, SQL_C_CHAR, 40, Terminated(text), 26, ""},
      {"n + 1", ts, SQL_C_CHAR, 27, Terminated(text), 26, ""},
      {"cut at 21, full length", ts, SQL_C_CHAR, 21,
       Terminated(text.substr(0, 20)), 26, "01004", "Data truncated"},
      {"too small", ts, SQL_C_CHAR, 19, "", kUnset, "22003"},
      {"wide whole", ts, SQL_C_WCHAR, 54, Wide(u"2024-03-05 07:08:09.500000"), 52,
       ""},
      {"wide cut, full length", ts, SQL_C_WCHAR, 42,
       Wide(u"2024-03-05 07:08:09."), 52, "01004"},
      {"wide too small", ts, SQL_C_WCHAR, 38, "", kUnset, "22003"},
      {"microseconds become nanoseconds", ts, SQL_C_TYPE_TIMESTAMP, 16,
       Bytes(half_ns), 16, ""},
      {"binary in nanoseconds", ts, SQL_C_BINARY, 16, Bytes(half_ns), 16, ""},
      {"binary too small", ts, SQL_C_BINARY, 15, "", kUnset, "22003"},
      {"date of midnight", midnight, SQL_C_TYPE_DATE, 6, Bytes(kDate), 6, ""},
      {"date drops time", second, SQL_C_TYPE_DATE, 6, Bytes(kDate), 6, "01S07",
       "Date data, right truncated"},
      {"time", second, SQL_C_TYPE_TIME, 6,
       Bytes(SQL_TIME_STRUCT{0, 0, 1}), 6, ""},
      {"time drops fraction", ts, SQL_C_TYPE_TIME, 6, Bytes(kTime), 6, "01S07",
       "Time data, right truncated"},
      {"numbers unsupported", ts, SQL_C_SLONG, 4, "", kUnset, "HY000"},
  };
  // One table runs through both entry points, so the two cell types can't drift apart unnoticed.
  for (const ConversionCase& c : cases) {
    ExpectConversion(&ConvertFromDatetimeDSValue, c);
    ExpectConversion(&ConvertFromTimestampDSValue, c);
  }
}

// The target is left unassigned and counts as null. The C type and length are otherwise valid, so
// the result depends on the null target alone.
TEST(DateTimeConvertersTest, NullTargets) {
  const DSValue ts = DSValue::FromObject(SQL_TIMESTAMP_STRUCT{2024, 3, 5, 0, 0, 0, 0});
  ApplicationBuffer buffer;
  buffer.c_type = SQL_C_CHAR;
  buffer.buffer_length = 40;
  EXPECT_TRUE(ConvertFromTimestampDSValue(ts, buffer).IsEmpty());
  EXPECT_TRUE(
      ConvertFromTimeDSValue(DSValue::FromObject(TimeOfDay{kTime, 0, 0}),
                             buffer)
          .IsEmpty());
  // Dates are the exception: the same buffer that the two calls above accept is rejected here.
  EXPECT_EQ(ConvertFromDateDSValue(DSValue::FromObject(kDate), buffer).sql_state,
            "HY090");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
