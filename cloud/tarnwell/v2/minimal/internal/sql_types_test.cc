/*
 * Checks the JSON and debug forms of SQL types, values and system variables, mostly through tables
 * of cases. A case gives the JSON to read and the JSON expected when the result is written, so one
 * comparison covers both directions. What was written is then read into a fresh object and written
 * again, which must give the same JSON. The cases lean towards input that is missing, null or of
 * the wrong type, where the readers differ from one alternative to the next.
 */
#include "cloud/tarnwell/v2/minimal/internal/sql_types.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/tarnwell/v2/minimal/internal/model_test_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using testing_helpers::J;
using testing_helpers::ReadInto;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

Value Text(std::string s) { return Value{std::move(s)}; }

// Where `written` shows "old", the read left the value as it was. That holds for a missing or null
// index, index 0, a null double or bool, and input that is refused. A null text, `Struct` or list
// does replace "old": {"kind_index":2,"valueKind":null} gives an empty text. An index of true is
// read as 1, so the 3 beside it becomes a double.
TEST(Value, ReadCases) {
  struct Case {
    char const* in;
    char const* error;    // ending of the error text, "" for none
    char const* written;  // the value written after the read, "null" for none
  } const cases[] = {
      {R"({"kind_index":2,"valueKind":"a"})", "", R"({"kind_index":2,"valueKind":"a"})"},
      {R"({"kind_index":0,"valueKind":"x"})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":1,"valueKind":3})", "", R"({"kind_index":1,"valueKind":3.0})"},
      {R"({"kind_index":true,"valueKind":3})", "", R"({"kind_index":1,"valueKind":3.0})"},
      {R"({"kind_index":1,"valueKind":"3"})", "302:[json.exception.type_error.302] type must be number, but is string",
       R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":3,"valueKind":1})", "type must be boolean, but is number",
       R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":9})", "model:Invalid kind_index for Value: 9",
       R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":-1})", "model:Invalid kind_index for Value: -1",
       R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":null,"valueKind":true})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"valueKind":true})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":1,"valueKind":null})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":3,"valueKind":null})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":1})", "", R"({"kind_index":2,"valueKind":"old"})"},
      {R"({"kind_index":2,"valueKind":null})", "", R"({"kind_index":2,"valueKind":""})"},
      {R"({"kind_index":3,"valueKind":false})", "", R"({"kind_index":3,"valueKind":false})"},
      {R"({"kind_index":4,"valueKind":null})", "", R"({"kind_index":4,"valueKind":null})"},
      {R"({"kind_index":4,"valueKind":{"fields":{"f":{"kind_index":2,"valueKind":"v"}}}})", "",
       R"({"kind_index":4,"valueKind":{"fields":{"f":{"kind_index":2,"valueKind":"v"}}}})"},
      {R"({"kind_index":5,"valueKind":[{"kind_index":1,"valueKind":1.5},null]})", "",
       R"({"kind_index":5,"valueKind":[{"kind_index":1,"valueKind":1.5},null]})"},
      {R"({"kind_index":5,"valueKind":null})", "", R"({"kind_index":5,"valueKind":[]})"},
      {R"({"kind_index":5,"valueKind":{}})", "type must be array, but is object",
       R"({"kind_index":2,"valueKind":"old"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    // Starts from a text rather than a null value, so that a value left unchanged can be told from
    // one that was reset.
    Value v = Text("old");
    // Matching the ending lets a case give the full prefix of the error or just its last words.
    EXPECT_THAT(ReadInto(v, c.in), EndsWith(c.error));
    nlohmann::json const written = v;
    EXPECT_EQ(written, J(c.written));
    // Writing, reading back and writing again is stable.
    Value back;
    // Read into a new value, so nothing left over from "old" can hide a member that was not
    // written.
    from_json(written, back);
    EXPECT_EQ(nlohmann::json(back), written);
  }
}

TEST(Value, WriteAndDebug) {
  // The null element has to keep its place in the list, as null, or the positions after it would
  // shift.
  Value list{std::vector<Value>{Value{1.5}, Value{}}};
  EXPECT_EQ(nlohmann::json(list),
            J(R"({"kind_index":5,"valueKind":[{"kind_index":1,"valueKind":1.5},null]})"));
  // `to_json` returns without touching its target for a null value, so the new JSON value keeps
  // its initial null.
  EXPECT_EQ(nlohmann::json(Value{}), nlohmann::json());
  struct Case {
    Value value;
    char const* expected;
  } const cases[] = {
      {Value{0.25}, "v { value_kind: 0.25 }"},
      {Text("t"), R"(v { value_kind: "t" })"},
      {Value{true}, "v { value_kind: true }"},
      {Value{}, R"(v { value_kind: "" })"},
      {list, R"(v { value_kind: "" })"},
      {Value{std::shared_ptr<Struct>()}, R"(v { value_kind: "" })"},
  };
  // The list and the empty `Struct` reference print the same empty text as a null value, since the
  // debug form shows only doubles, texts and bools.
  for (auto const& c : cases) EXPECT_EQ(c.value.DebugString("v"), c.expected);
}

// For index 2, no "structType" leaves the type without a `sub_type`, so the index is not written
// back, while a null one comes back as an empty list of fields. For index 1, a null element stays
// null, but an empty array in its place is read as a type with an empty kind. A null or unknown
// index is passed over without an error.
TEST(StandardSqlDataType, ReadWrite) {
  struct Case {
    char const* in;
    char const* written;
  } const cases[] = {
      {R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":{"typeKind":"INT64"}})",
       R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":{"typeKind":"INT64"}})"},
      {R"({"typeKind":"STRUCT","sub_type_index":2})", R"({"typeKind":"STRUCT"})"},
      {R"({"typeKind":"STRUCT","sub_type_index":2,"structType":null})",
       R"({"typeKind":"STRUCT","sub_type_index":2,"structType":{"fields":[]}})"},
      {R"({"sub_type_index":2,"structType":{"fields":[{"name":"a","type":{"typeKind":"BOOL"}},{"name":"b"}]}})",
       R"({"typeKind":"","sub_type_index":2,"structType":{"fields":[{"name":"a","type":{"typeKind":"BOOL"}},{"name":"b"}]}})"},
      {R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":null})",
       R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":null})"},
      {R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":[]})",
       R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":{"typeKind":""}})"},
      {R"({"typeKind":"X","sub_type_index":null,"structType":{}})", R"({"typeKind":"X"})"},
      {R"({"typeKind":"X","sub_type_index":7})", R"({"typeKind":"X"})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    StandardSqlDataType t;
    ASSERT_EQ(ReadInto(t, c.in), "");
    nlohmann::json const written = t;
    EXPECT_EQ(written, J(c.written));
    EXPECT_EQ(nlohmann::json(written.get<StandardSqlDataType>()), written);
  }
  StandardSqlDataType array;
  ASSERT_EQ(ReadInto(array, R"({"typeKind":"ARRAY","sub_type_index":1,"arrayElementType":{"typeKind":"INT64"}})"), "");
  // `std::get` throws when another alternative is held, and the reference itself may be empty, so
  // it is tested before it is followed.
  auto const& element = std::get<1>(array.sub_type);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->type_kind.value, "INT64");
  // The three members are "typeKind", "arrayElementType" and "sub_type_index".
  EXPECT_EQ(nlohmann::json(array).size(), 3u);
}

// The debug text shows `types` and `values` both as key and value entries, although in JSON the
// values sit one level deeper, under "fields".
TEST(SystemVariables, ReadWriteDebug) {
  SystemVariables s;
  ASSERT_EQ(ReadInto(s, R"({"types":{"v":{"typeKind":"INT64"}},
      "values":{"fields":{"v":{"kind_index":2,"valueKind":"7"}}}})"), "");
  nlohmann::json const written = s;
  EXPECT_EQ(written, J(R"({"types":{"v":{"typeKind":"INT64"}},
      "values":{"fields":{"v":{"kind_index":2,"valueKind":"7"}}}})"));
  auto const text = s.DebugString("system_variables");
  EXPECT_EQ(text,
            R"(system_variables { types { key: "v" value { type_kind { value: "INT64" } } } values { fields { key: "v" value { value_kind: "7" } } } })");
  EXPECT_THAT(text, Not(HasSubstr("sub_type")));
  // Read into the same object as before: an array where the record of values is expected raises no
  // error, and the variable read earlier stays.
  ASSERT_EQ(ReadInto(s, R"({"values":[1]})"), "");
  EXPECT_EQ(s.values.fields.size(), 1u);
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
