// BYTES, GEOGRAPHY, JSON, ARRAY, STRUCT and RANGE cells.
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "gtest/gtest.h"
#include "testing/driver/conversion_case.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::ConversionCase;
using testing::ExpectConversion;
using testing::kUnset;
using testing::Terminated;
using testing::Wide;

DSValue T(const std::string& text) { return DSValue::FromText(text); }

// One ASCII letter and one character outside the BMP: 5 bytes in UTF-8, but 3 units (6 bytes) in
// UTF-16, because the second character needs a surrogate pair.
const std::string kSmile = "a\xF0\x9F\x98\x80";

TEST(TextValueConvertersTest, Bytes) {
  // Each row gives a name, the cell, the C type, the buffer length in bytes, the expected bytes,
  // the expected reported length, the SQLSTATE ("" for success) and, in some rows, the message.
  // For wide text both lengths are in bytes: "AQID" needs 10 with its terminator and reports 8, so
  // a buffer of 8 holds three characters and the terminator.
  const ConversionCase cases[] = {
      {"char", T("AQID"), SQL_C_CHAR, 5, Terminated("AQID"), 4, ""},
      {"char cut, full length", T("AQID"), SQL_C_CHAR, 4, Terminated("AQI"), 4,
       "01004"},
      {"binary", T("AQID"), SQL_C_BINARY, 3, "\x01\x02\x03", 3, ""},
      {"binary cut, full length", T("AQID"), SQL_C_BINARY, 2, "\x01\x02", 3,
       "01004"},
      {"wide n + 1", T("AQID"), SQL_C_WCHAR, 10, Wide(u"AQID"), 8, ""},
      {"wide exactly 2n", T("AQID"), SQL_C_WCHAR, 8, Wide(u"AQI"), 8, "01004"},
      {"unsupported", T("AQID"), SQL_C_SLONG, 4, "", kUnset, "HY000",
       "Unsupported conversion type"},
  };
  for (const ConversionCase& c : cases) ExpectConversion(&ConvertFromBytesDSValue, c);
}

// The text-only converters share their char and wide rules.
TEST(TextValueConvertersTest, TextOnlyTypes) {
  // STRUCT is left out because it wraps its text, so the expected bytes below would not match; it
  // has its own test.
  const ResultConverter converters[] = {
      &ConvertFromGeographyDSValue, &ConvertFromJsonDSValue,
      &ConvertFromArrayDSValue};
  // In the non-BMP row, 6 bytes hold three units, one of them the terminator. The two left would
  // take "a" and half of the surrogate pair, so only "a" is delivered, while the full length of 6
  // is still reported.
  const ConversionCase cases[] = {
      {"char n + 1", T("[1,2]"), SQL_C_CHAR, 6, Terminated("[1,2]"), 5, ""},
      {"char n", T("[1,2]"), SQL_C_CHAR, 5, Terminated("[1,2"), 5, "01004"},
      {"wide n + 1", T("[1,2]"), SQL_C_WCHAR, 12, Wide(u"[1,2]"), 10, ""},
      {"wide n: cut like char", T("[1,2]"), SQL_C_WCHAR, 10, Wide(u"[1,2"), 10,
       "01004"},
      {"wide non-BMP at the cut", T(kSmile), SQL_C_WCHAR, 6, Wide(u"a"), 6,
       "01004"},
      {"unsupported", T("[1,2]"), SQL_C_SLONG, 4, "", kUnset, "HY000"},
  };
  for (ResultConverter convert : converters) {
    // Taken by value, because the expected bytes may be changed below for one converter and must
    // stay as listed for the others.
    for (ConversionCase c : cases) {
      // GEOGRAPHY clears the whole wide target before writing.
      if (convert == &ConvertFromGeographyDSValue && c.c_type == SQL_C_WCHAR) {
        // Extends the expectation with zeros up to the buffer length, which matters when the text
        // stops early, as in the non-BMP row.
        c.bytes.resize(static_cast<std::size_t>(c.buffer_length), '\0');
      }
      ExpectConversion(convert, c);
    }
  }
}

// Every value the service sends as text goes out as its bytes exactly: no
// terminator and no added byte; a value that fits arrives whole, an exact
// fit too, and one byte short fills the whole buffer with "01004" and the
// full length.
TEST(TextValueConvertersTest, BinaryIsExact) {
  // The cell text and the received bytes are kept apart because some converters change the text:
  // STRUCT adds its wrapper (12 characters become 18), the epoch RANGE becomes a timestamp, and
  // BYTES is decoded from 4 characters to 3 bytes.
  struct Value {
    const char* name;
    ResultConverter convert;
    DSValue cell;
    std::string bytes;  // what the application receives
  } const values[] = {
      {"GEOGRAPHY", &ConvertFromGeographyDSValue, T("POINT(1 2)"),
       "POINT(1 2)"},
      {"JSON", &ConvertFromJsonDSValue, T(R"({"a":[1,2]})"), R"({"a":[1,2]})"},
      {"ARRAY", &ConvertFromArrayDSValue, T("[1,2,3]"), "[1,2,3]"},
      {"STRUCT", &ConvertFromStructDSValue, T(R"({"name":"n"})"),
       R"({"v":{"name":"n"}})"},
      {"date RANGE", &ConvertFromRangeDSValue, T("[2024-01-01, 2024-12-31)"),
       "[2024-01-01, 2024-12-31)"},
      {"epoch RANGE", &ConvertFromRangeDSValue, T("[0, UNBOUNDED)"),
       "[1970-01-01 00:00:00, UNBOUNDED)"},
      {"INTERVAL", &ConvertFromIntervalDSValue, T("1-2 3 4:5:6.5"),
       "1-2 3 4:5:6.5"},
      {"STRING", &ConvertFromStringDSValue, T("abc"), "abc"},
      {"BYTES", &ConvertFromBytesDSValue, T("AQID"), "\x01\x02\x03"},
  };
  for (const Value& v : values) {
    // Measured on the delivered bytes, not on the cell text, since that is the length the
    // converters must report.
    const auto n = static_cast<SQLLEN>(v.bytes.size());
    // The three sizes surround the boundary. For BYTES, n is 3, so the buffers are 7, 3 and 2
    // bytes; all three rows report 3, and only the last is cut.
    const ConversionCase cases[] = {
        {std::string(v.name) + " fits", v.cell, SQL_C_BINARY, n + 4, v.bytes, n,
         ""},
        {std::string(v.name) + " exact fit", v.cell, SQL_C_BINARY, n, v.bytes,
         n, ""},
        {std::string(v.name) + " one short", v.cell, SQL_C_BINARY, n - 1,
         v.bytes.substr(0, v.bytes.size() - 1), n, "01004"},
    };
    for (const ConversionCase& c : cases) ExpectConversion(v.convert, c);
  }
}

TEST(TextValueConvertersTest, Struct) {
  const ConversionCase cases[] = {
      {"wrapped compactly", T(R"({"f": 1, "g": "\u00e9"})"), SQL_C_CHAR, 40,
       Terminated("{\"v\":{\"f\":1,\"g\":\"\xC3\xA9\"}}"), 22, ""},
      {"not JSON unchanged", T("{not json"), SQL_C_CHAR, 20,
       Terminated("{not json"), 9, ""},
      {"too deep unchanged", T(std::string(300, '[') + std::string(300, ']')),
       SQL_C_CHAR, 601,
       Terminated(std::string(300, '[') + std::string(300, ']')), 600, ""},
      {"wide cut", T("[1]"), SQL_C_WCHAR, 12, Wide(u"{\"v\":"), 18, "01004"},
  };
  for (const ConversionCase& c : cases) ExpectConversion(&ConvertFromStructDSValue, c);
}

TEST(TextValueConvertersTest, Range) {
  // Fractions in date-time bounds are brought to six digits: .5 is padded to .500000 and .1234567
  // is cut to .123456, not rounded. Numeric bounds are read as seconds since 1970, so 60 gives
  // 00:01:00 and -1 gives the last second of 1969. Lengths follow the rewritten text: "[0, 60)"
  // grows to 42 characters, hence 84 bytes in the wide row.
  const ConversionCase cases[] = {
      {"fraction padded", T("[2024-01-01T00:00:00.5, 2024-01-02T00:00:00)"),
       SQL_C_CHAR, 60,
       Terminated("[2024-01-01T00:00:00.500000, 2024-01-02T00:00:00)"), 49, ""},
      {"fractions cut", T("[2024-01-01T00:00:00.1234567, 2024-01-02T00:00:00.9)"),
       SQL_C_CHAR, 60,
       Terminated("[2024-01-01T00:00:00.123456, 2024-01-02T00:00:00.900000)"), 56,
       ""},
      {"date range unchanged", T("[2024-01-01, 2024-02-01)"), SQL_C_CHAR, 30,
       Terminated("[2024-01-01, 2024-02-01)"), 24, ""},
      {"date range binary", T("[2024-01-01, 2024-02-01)"), SQL_C_BINARY, 30,
       "[2024-01-01, 2024-02-01)", 24, ""},
      {"epochs", T("[0, 60)"), SQL_C_CHAR, 60,
       Terminated("[1970-01-01 00:00:00, 1970-01-01 00:01:00)"), 42, ""},
      {"epoch fraction", T("[0.5, 60)"), SQL_C_CHAR, 60,
       Terminated("[1970-01-01 00:00:00.500000, 1970-01-01 00:01:00)"), 49, ""},
      {"negative epoch and UNBOUNDED", T("[-1, UNBOUNDED)"), SQL_C_CHAR, 60,
       Terminated("[1969-12-31 23:59:59, UNBOUNDED)"), 32, ""},
      {"epoch binary as normalised, nothing added", T("[0, UNBOUNDED)"),
       SQL_C_BINARY, 60, "[1970-01-01 00:00:00, UNBOUNDED)", 32, ""},
      {"refused epoch", T("[1e20, 0)"), SQL_C_CHAR, 60, "", kUnset, "22007",
       "Invalid Unix timestamp"},
      {"other bound unchanged", T("[2024-01-01, UNBOUNDED)"), SQL_C_CHAR, 60,
       Terminated("[2024-01-01, UNBOUNDED)"), 23, ""},
      {"no comma unchanged", T("[0 60)"), SQL_C_CHAR, 10, Terminated("[0 60)"), 6,
       ""},
      {"wide cut", T("[0, 60)"), SQL_C_WCHAR, 8, Wide(u"[19"), 84, "01004"},
      {"unsupported", T("[0, 60)"), SQL_C_SLONG, 4, "", kUnset, "HY000"},
      {"negative length", T("[0, 60)"), SQL_C_CHAR, -1, "", kUnset, "HY090"},
  };
  for (const ConversionCase& c : cases) ExpectConversion(&ConvertFromRangeDSValue, c);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
