// SQL_C_NUMERIC in the precision and scale an application set, for every
// value type that converts to a number.
#include "cloud/odbc/tw_driver/internal/conversion/numeric_shape.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"
#include "gtest/gtest.h"
#include "testing/driver/guarded_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::GuardedBuffer;

// What one conversion left behind: its status, a copy of the structure bytes and the length it
// reported.
struct Read {
  odbc_internal::StatusRecord record;
  SQL_NUMERIC_STRUCT numeric{};
  SQLLEN length = 0;
};

// Goes through ConvertFromDSValue, the general entry point, so the test also covers the choice
// between shaped and unshaped conversion. The guards around the buffer catch writes outside the
// structure.
Read Convert(DSType type, const DSValue& cell,
             std::optional<NumericShape> shape) {
  GuardedBuffer out(sizeof(SQL_NUMERIC_STRUCT));
  ApplicationBuffer buffer = out.Application(SQL_C_NUMERIC);
  buffer.numeric_shape = shape;
  Read read;
  read.record = ConvertFromDSValue(type, cell, buffer);
  // Copied even after an error, so the numeric member means something only in cases that expect a
  // value.
  std::memcpy(&read.numeric, out.Prefix(sizeof(SQL_NUMERIC_STRUCT)).data(),
              sizeof(SQL_NUMERIC_STRUCT));
  read.length = out.length();
  EXPECT_TRUE(out.GuardsIntact());
  return read;
}

// "sign magnitude/scale precision", the structure in one line.
std::string Describe(const SQL_NUMERIC_STRUCT& n) {
  // A sign of 1 is positive. -2.68 held with precision 5 and scale 2 reads "-268/2 p5".
  return std::string(n.sign == 1 ? "+" : "-") +
         FormatUnsigned128(NumericMagnitude(n)) + "/" +
         std::to_string(n.scale) + " p" + std::to_string(n.precision);
}

TEST(NumericShapeTest, EveryNumberTypeTakesTheShape) {
  // The row for -2.675 tells text rounding from binary rounding: the nearest double lies slightly
  // closer to zero than 2.675, so rounding its exact value would give 267, while its shortest text
  // gives 268. The tiny BIGNUMERIC is 1e-36, which at scale 38 is 100 units. Two rows can give no
  // number for other reasons than range: an interval with several fields and a date.
  struct Case {
    const char* name;
    DSType type;
    DSValue cell;
    NumericShape shape;
    const char* state;
    const char* value;  // Describe() of the written structure
  } const cases[] = {
      {"FLOAT64 of 123.45 with scale 2", DSType::kFloat64,
       DSValue::FromObject(123.45), {10, 2}, "", "+12345/2 p10"},
      {"FLOAT64 0.1 is its shortest text", DSType::kFloat64,
       DSValue::FromObject(0.1), {20, 19}, "", "+1000000000000000000/19 p20"},
      {"FLOAT64 rounded", DSType::kFloat64, DSValue::FromObject(-2.675),
       {5, 2}, "01S07", "-268/2 p5"},
      {"FLOAT64 infinity", DSType::kFloat64,
       DSValue::FromObject(1.0 / 0.0 * 1.0), {10, 2}, "22003", ""},
      {"NUMERIC", DSType::kNumeric, DSValue::FromText("12345678.91"), {10, 2},
       "", "+1234567891/2 p10"},
      {"NUMERIC too wide", DSType::kNumeric, DSValue::FromText("12345678.91"),
       {9, 2}, "22003", ""},
      {"BIGNUMERIC tiny", DSType::kBigNumeric,
       DSValue::FromText("-0.000000000000000000000000000000000001"), {38, 38},
       "", "-100/38 p38"},  // 1e-36
      {"INT64 widened", DSType::kInt64, DSValue::FromObject(std::int64_t{-42}),
       {6, 3}, "", "-42000/3 p6"},
      {"STRING", DSType::kString, DSValue::FromText("1.25"), {3, 1}, "01S07",
       "+13/1 p3"},
      {"STRING not a number", DSType::kString, DSValue::FromText("abc"),
       {3, 1}, "22018", ""},
      {"BOOL", DSType::kBool, DSValue::FromText("true"), {3, 2}, "",
       "+100/2 p3"},
      {"INTERVAL of one field", DSType::kInterval,
       DSValue::FromText("0-0 5 0:0:0"), {4, 1}, "", "+50/1 p4"},
      {"INTERVAL of two halves", DSType::kInterval,
       DSValue::FromText("1-2 3 4:5:6.5"), {4, 1}, "07006", ""},
      {"a date is no number", DSType::kDate,
       DSValue::FromObject(SQL_DATE_STRUCT{2024, 1, 2}), {4, 1}, "HY000", ""},
      {"scale beyond the precision", DSType::kNumeric, DSValue::FromText("1"),
       {2, 3}, "HY104", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = Convert(c.type, c.cell, c.shape);
    // An empty state stands for plain success. "01S07" is a warning, so its rows still expect a
    // value.
    EXPECT_EQ(read.record.sql_state, c.state) << read.record.message;
    // Rows with an empty value expect a refusal and have no structure to compare.
    if (*c.value != '\0') {
      EXPECT_EQ(Describe(read.numeric), c.value);
      // The size of SQL_NUMERIC_STRUCT: one byte each for precision, scale and sign, and 16 for
      // the magnitude.
      EXPECT_EQ(read.length, 19);
    }
  }
}

// Without a shape each value keeps its own precision and scale.
TEST(NumericShapeTest, WithoutAShapeTheValueDecides) {
  // Numeric text keeps the digits it came with: five digits, two of them after the point.
  EXPECT_EQ(Describe(Convert(DSType::kNumeric, DSValue::FromText("123.45"),
                             std::nullopt)
                         .numeric),
            "+12345/2 p5");
  // Without a shape the FLOAT64 converter keeps just the integer part, at precision 19. The same
  // 123.45 keeps its fraction in the first row of the table above, where the shape asks for scale
  // 2.
  EXPECT_EQ(
      Describe(Convert(DSType::kFloat64, DSValue::FromObject(123.45),
                       std::nullopt)
                   .numeric),
      "+123/0 p19");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
