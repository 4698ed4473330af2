/*
 * Checks the conversion of repeated cells in two ways: tables of cases, whose cell texts are built
 * from a short schema and element notation, and JSON texts written out by hand. Cases that succeed
 * compare the kept array text exactly. Those that fail compare the SQLSTATE, and in the case
 * tables also check that the target was not touched.
 */
#include "cloud/odbc/tw_driver/internal/results/repeated_cells.h"

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/results/service_types.h"
#include "gtest/gtest.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_tw_driver_testing::CellJson;
using odbc_tw_driver_testing::MakeSchema;

// The cell text the service sends for field `schema` (one field) holding
// `elements`, and what the driver keeps of it.
struct Case {
  const char* label;
  std::string schema;
  // Elements are parted by |, the fields of a record by ;, and <null> stands for a null:
  // "1;a|<null>;b" is two records of two fields each.
  std::string elements;
  std::string expected;       // the array text, when it succeeds
  // Left empty, it marks a case that must succeed; Check chooses its branch by it.
  std::string state = "";     // else the failure's SQLSTATE
};

void Check(const Case& c) {
  SCOPED_TRACE(c.label);
  const auto schema = MakeSchema(c.schema);
  ASSERT_EQ(schema.fields.size(), 1u);
  const auto& field = schema.fields[0];
  auto converted = ConvertDSType(field.type);
  ASSERT_TRUE(converted.ok());
  const DSType type = *converted;
  // A known starting value, so that a failed conversion which still wrote to the target would
  // show.
  DSValue target = DSValue::FromText("untouched");
  auto record = RepeatedCellToDSValue(CellJson(field, c.elements), type,
                                      target, field.fields);
  if (!c.state.empty()) {
    EXPECT_EQ(record.sql_state, c.state);
    EXPECT_EQ(target, DSValue::FromText("untouched"));
    return;
  }
  ASSERT_TRUE(record.IsEmpty()) << record.message;
  EXPECT_EQ(target, DSValue::FromText(c.expected));
}

// The timestamps cover both sides of the epoch: -1 is the last second of 1969, written without a
// fraction, while 1.5 gets .500000. No elements at all give [], which differs from an array of one
// null.
TEST(RepeatedCellToDSValueTest, NullElementsStayInPlaceForEveryType) {
  const std::vector<Case> cases = {
      {"int64", "a:INT64:REPEATED", "1|<null>|-3", R"(["1",null,"-3"])"},
      {"string", "a:STRING:REPEATED", "a|<null>", R"(["a",null])"},
      {"empty array", "a:STRING:REPEATED", "", "[]"},
      {"float", "a:FLOAT64:REPEATED", "<null>|1.5", R"([null,"1.5"])"},
      {"bool", "a:BOOL:REPEATED", "true|<null>", R"(["true",null])"},
      {"date", "a:DATE:REPEATED", "<null>|2024-01-01", R"([null,"2024-01-01"])"},
      {"interval", "a:INTERVAL:REPEATED", "1-2 3 4:5:6|<null>",
       R"(["1-2 3 4:5:6",null])"},
      {"timestamp", "a:TIMESTAMP:REPEATED", "-1|<null>|1.5",
       R"(["1969-12-31 23:59:59",null,"1970-01-01 00:00:01.500000"])"},
      {"bad timestamp", "a:TIMESTAMP:REPEATED", "1|never", "", "22007"},
      {"utf-8 kept", "a:STRING:REPEATED", "\xC3\xA9|\xE2\x82\xAC",
       "[\"\xC3\xA9\",\"\xE2\x82\xAC\"]"},
  };
  for (const Case& c : cases) Check(c);
}

// A RECORD without a field list leaves the nested fields empty, so its elements become arrays of
// values instead of objects. The last case sends one value for a record of two fields.
TEST(RepeatedCellToDSValueTest, RecordsWithAndWithoutNestedSchema) {
  const std::vector<Case> cases = {
      {"keyed by field names", "r:RECORD(x:INT64,y:STRING):REPEATED",
       "1;a|<null>;<null>|3;c",
       R"([{"x":"1","y":"a"},{"x":null,"y":null},{"x":"3","y":"c"}])"},
      {"nested record", "r:RECORD(x:INT64,z:RECORD(t:TIMESTAMP)):REPEATED",
       "1;0", R"([{"x":"1","z":{"t":"1970-01-01 00:00:00"}}])"},
      {"null record", "r:RECORD(x:INT64):REPEATED", "<null>|2",
       R"([null,{"x":"2"}])"},
      {"no nested schema", "r:RECORD:REPEATED", "1;a|<null>;b",
       R"([["1","a"],[null,"b"]])"},
      {"record of the wrong width", "r:RECORD(x:INT64,y:STRING):REPEATED",
       "1", "", "HY000"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(RepeatedCellToDSValueTest, MalformedCellsFailWithARecord) {
  const char* const texts[] = {
      "",                      // not JSON
      "{\"v\":\"1\"}",         // not an array
      "[1,2]",                 // elements are not cell objects
      "[{\"x\":\"1\"}]",       // no "v"
      "[{\"v\":{\"a\":1}}]",   // a STRING element that is no text
      "[{\"v\":\"1\"}",        // cut short
  };
  // The texts stop at different checks, from the parser to the element's own type, but share one
  // SQLSTATE.
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    DSValue target;
    EXPECT_EQ(RepeatedCellToDSValue(text, DSType::kString, target).sql_state,
              "HY000");
  }
  // Integers may come as JSON numbers; floats are truncated toward zero.
  DSValue target;
  ASSERT_TRUE(RepeatedCellToDSValue(R"([{"v":7},{"v":-2.9},{"v":"8"}])",
                                    DSType::kInt64, target)
                  .IsEmpty());
  EXPECT_EQ(target, DSValue::FromText(R"(["7","-2","8"])"));
  // 1e300 is finite but far past the 64-bit range, so it must fail before the cast.
  EXPECT_EQ(RepeatedCellToDSValue(R"([{"v":1e300}])", DSType::kInt64, target)
                .sql_state,
            "HY000");
  // A JSON boolean is neither a string nor a number, so true is refused and not read as 1.
  EXPECT_EQ(
      RepeatedCellToDSValue(R"([{"v":true}])", DSType::kInt64, target)
          .sql_state,
      "HY000");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
