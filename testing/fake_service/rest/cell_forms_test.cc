/*
 * Checks the cell forms through tables of cases, one loop per table, so a new form needs a row
 * rather than a new test. Helpers build stored values of one kind, and the loops compare what the
 * conversions return with JSON values or text written out by hand. The appending variant is
 * instead held against the dump of the JSON-building one, which keeps the two paths in step.
 * Timestamps are covered in both directions, from text to microseconds and from microseconds to
 * exponent form.
 */
#include "testing/fake_service/rest/cell_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using Kind = StoredValue::Kind;

// These helpers fill StoredValue by position (kind, integer, real, bytes), so a reordered or
// inserted member there has to be followed here.
StoredValue Int(std::int64_t v) { return {Kind::kInteger, v, 0, {}}; }
StoredValue Real(double v) { return {Kind::kReal, 0, v, {}}; }
StoredValue Text(std::string v) { return {Kind::kText, 0, 0, std::move(v)}; }
StoredValue Blob(std::string v) { return {Kind::kBlob, 0, 0, std::move(v)}; }
// A default StoredValue has kind kNull, which makes {} the SQL NULL.
StoredValue Null() { return {}; }

TEST(CellForms, ScalarsByType) {
  // The lowest INT64 is written as a subtraction because 9223372036854775808 does not fit a signed
  // 64-bit literal. The BYTES row passes the length 3 since its first byte is NUL and would end a
  // plain C string; 00 ff 10 in base64 is "AP8Q".
  struct Case {
    std::string type;
    StoredValue value;
    nlohmann::json expected;
  } const cases[] = {
      {"INT64", Int(-9223372036854775807 - 1), "-9223372036854775808"},
      {"INTEGER", Text("007"), "007"},
      {"FLOAT64", Real(0.1), "0.1"},
      {"FLOAT64", Real(1e300), "1e+300"},
      {"FLOAT", Int(3), "3"},
      {"FLOAT64", Real(std::numeric_limits<double>::infinity()), "Infinity"},
      {"FLOAT64", Real(-std::numeric_limits<double>::infinity()), "-Infinity"},
      {"FLOAT64", Real(std::nan("")), "NaN"},
      {"FLOAT64", Text("NaN"), "NaN"},
      {"NUMERIC", Text("12345678.91"), "12345678.91"},
      {"NUMERIC", Real(1e-7), "0.0000001"},
      // Decimals stored as exponent text go out in the service's plain form.
      {"BIGNUMERIC", Text("1e-5"), "0.00001"},
      {"BIGNUMERIC", Text("-2.5E+3"), "-2500"},
      {"NUMERIC", Text("12.5e1"), "125"},
      {"BIGNUMERIC", Int(5), "5"},
      {"BOOL", Int(1), "true"},
      {"BOOLEAN", Int(0), "false"},
      {"BOOL", Text("TRUE"), "true"},
      {"DATE", Text("2024-02-29"), "2024-02-29"},
      {"TIME", Text("23:59:59.123456"), "23:59:59.123456"},
      {"DATETIME", Text("2024-02-29 23:59:59.5"), "2024-02-29T23:59:59.5"},
      {"TIMESTAMP", Text("2021-01-01 00:00:00"), "1.6094592E9"},
      {"TIMESTAMP", Text("2021-01-01T00:00:00.000001Z"), "1.609459200000001E9"},
      {"TIMESTAMP", Text("1970-01-01 00:00:00"), "0.0E0"},
      {"TIMESTAMP", Int(1), "1.0E0"},
      {"TIMESTAMP", Text("not a time"), "not a time"},
      {"BYTES", Blob(std::string("\x00\xff\x10", 3)), "AP8Q"},
      {"BYTES", Blob(""), ""},
      {"INTERVAL", Text("1-2 3 4:5:6.5"), "1-2 3 4:5:6.5"},
      {"STRING", Text("héllo 数据 😀"), "héllo 数据 😀"},
      {"STRING", Null(), nullptr},
      {"TIMESTAMP", Null(), nullptr},
  };
  for (auto const& c : cases) {
    // The trace names the type and the expected value, because the rows share one EXPECT line.
    SCOPED_TRACE(c.type + " " + c.expected.dump());
    EXPECT_EQ(ScalarCell(c.type, c.value), c.expected);
  }
}

TEST(CellForms, AppendedTextMatchesTheJsonValue) {
  // The literal "ab\x01" "cd..." is split in two because a \x escape takes in as many hex digits
  // as follow, and c and d are hex digits.
  struct Case {
    std::string type;
    StoredValue value;
  } const cases[] = {
      {"STRING", Text("plain")},       {"STRING", Text("q\"b\\s/")},
      {"STRING", Text("\x01\n\t\x1f")}, {"STRING", Text("数据 😀")},
      {"STRING", Null()},              {"INT64", Int(-5)},
      {"BYTES", Blob("\xff")},         {"TIMESTAMP", Text("2021-01-01 00:00:00")},
      {"STRING", Text("ab\x01" "cd\"ef\\")}, {"NUMERIC", Real(0.25)},
      {"BOOL", Text("1")},             {"TIMESTAMP", Int(-1)},
  };
  for (auto const& c : cases) {
    // A fresh string per row, since the function appends to what is there.
    std::string out;
    AppendScalarCell(c.type, c.value, out);
    EXPECT_EQ(out, ScalarCell(c.type, c.value).dump()) << c.type;
  }
  std::string out;
  // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it, so the text is invalid.
  EXPECT_THROW(AppendScalarCell("STRING", Text("\xc3("), out),
               nlohmann::json::type_error);
}

TEST(CellForms, EpochSecondsKeepMicroseconds) {
  // The mantissa keeps at least one decimal: 1500000 microseconds are 1.5 seconds, "1.5E0", and
  // -1000000 give "-1.0E0".
  struct Case {
    std::int64_t micros;
    std::string expected;
  } const cases[] = {
      {1609459200000000, "1.6094592E9"},
      {1609459200123456, "1.609459200123456E9"},
      {1500000, "1.5E0"},
      {1, "1.0E-6"},
      {-1000000, "-1.0E0"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(EpochSecondsText(c.micros), c.expected) << c.micros;
    // Checks the table itself: the expected text has to read back as the same number of seconds.
    EXPECT_DOUBLE_EQ(std::stod(c.expected), static_cast<double>(c.micros) / 1e6);
  }
}

TEST(CellForms, TimestampTextsParseOrRefuse) {
  // Refused rows cover a date without a time, month 13, an offset other than zero, a dot with no
  // digits after it, a wrong separator and three-digit seconds.
  struct Case {
    std::string text;
    bool ok;
    std::int64_t micros;
  } const cases[] = {
      {"2000-02-29 00:00:00", true, 951782400000000},
      {"2000-02-29T00:00:00.5+00:00", true, 951782400500000},
      {"2000-02-29 00:00:00 UTC", true, 951782400000000},
      {"2000-02-29", false, 0},
      {"2000-13-01 00:00:00", false, 0},
      {"2000-02-29 00:00:00+05:00", false, 0},
      {"2000-02-29 00:00:00.", false, 0},
      // Fields of fewer digits are read as well.
      {"2000-2-29 0:00:00", true, 951782400000000},
      {"2000-02-29 00:00:5", true, 951782405000000},
      {"2000-02-29X00:00:00", false, 0},
      {"2000-02-29 00:00:001", false, 0},
  };
  for (auto const& c : cases) {
    std::int64_t micros = 0;
    EXPECT_EQ(ParseTimestampText(c.text, micros), c.ok) << c.text;
    // The count is compared for accepted texts only; a refusal promises nothing about it.
    if (c.ok) {
      EXPECT_EQ(micros, c.micros) << c.text;
    }
  }
}

TEST(CellForms, RepeatedAndRecordColumns) {
  auto const ints = nlohmann::json{{"name", "a"}, {"type", "INT64"}, {"mode", "REPEATED"}};
  auto const record = nlohmann::json::parse(R"({"name": "r", "type": "RECORD",
      "fields": [{"name": "name", "type": "STRING"},
                 {"name": "tags", "type": "STRING", "mode": "REPEATED"},
                 {"name": "at", "type": "TIMESTAMP"}]})");
  // A copy, so that the same fields are tested both as a single record and as an array of records.
  auto records = record;
  records["mode"] = "REPEATED";
  // Record members come out in schema order, and a missing one gives null, or [] when its field is
  // REPEATED.
  struct Case {
    std::string name;
    nlohmann::json field;
    StoredValue value;
    nlohmann::json expected;
  } const cases[] = {
      {"ints", ints, Text("[1,2,null]"),
       nlohmann::json::parse(R"([{"v":"1"},{"v":"2"},{"v":null}])")},
      {"empty array", ints, Text("[]"), nlohmann::json::array()},
      {"null array", ints, Null(), nlohmann::json::array()},
      {"record", record,
       Text(R"({"name":"n","tags":["x","y"],"at":"1970-01-01 00:00:01"})"),
       nlohmann::json::parse(
           R"({"f":[{"v":"n"},{"v":[{"v":"x"},{"v":"y"}]},{"v":"1.0E0"}]})")},
      {"record with missing members", record, Text(R"({"name":null})"),
       nlohmann::json::parse(R"({"f":[{"v":null},{"v":[]},{"v":null}]})")},
      {"null record", record, Null(), nullptr},
      {"repeated records", records, Text(R"([{"name":"a"}])"),
       nlohmann::json::parse(R"([{"v":{"f":[{"v":"a"},{"v":[]},{"v":null}]}}])")},
      {"stored text that is not JSON", ints, Text("[1,"), "[1,"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FieldCell(c.field, c.value), c.expected);
  }
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
