#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

#include <memory>
#include <string>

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

TEST(RowData, Cells) {
  struct Case {
    char const* cell;
    char const* value;
    bool is_null;
  } const cases[] = {
      {R"({"v":null})", "old", true},
      {R"({"v":"abc"})", "abc", false},
      {R"({})", "old", false},
      {R"({"v":12})", "12", false},
      {R"({"v":true})", "true", false},
      {R"({"v":[{"v":"1"},{"v":"x y"}]})", R"([{"v":"1"},{"v":"x y"}])", false},
      {R"({"v":{"f":[{"v":"\u00e9"}]}})", "{\"f\":[{\"v\":\"\xc3\xa9\"}]}", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.cell);
    RowData row;
    row.columns = {ColumnData{"ignored", false}};
    ASSERT_EQ(ReadInto(row, std::string(R"({"f":[)") + c.cell + "]}"), "");
    ASSERT_EQ(row.columns.size(), 1u);
    // Reading "f" replaces the cells, so the text starts empty.
    EXPECT_EQ(row.columns[0].value, std::string(c.value) == "old" ? "" : c.value);
    EXPECT_EQ(row.columns[0].is_null, c.is_null);
  }
  ColumnData cell{"old", true};
  from_json(J(R"({})"), cell);
  EXPECT_EQ(cell.value, "old");
  EXPECT_FALSE(cell.is_null);

  RowData row;
  EXPECT_THAT(ReadInto(row, R"({"f":{}})"), EndsWith("type must be array, but is object"));
  // A NULL cell is written as null and reads back as NULL.
  row.columns = {ColumnData{"", true}, ColumnData{"x", false}};
  nlohmann::json const written = row;
  EXPECT_EQ(written, J(R"({"f":[{"v":null},{"v":"x"}]})"));
  RowData back = written.get<RowData>();
  ASSERT_EQ(back.columns.size(), 2u);
  EXPECT_TRUE(back.columns[0].is_null);
  EXPECT_EQ(back.DebugString("row"),
            R"(row { columns { value: "" is_null: true } columns { value: "x" is_null: false } })");
}

TEST(RowData, ConvertsToAndFromARowTable) {
  std::vector<RowData> rows(3);
  rows[0].columns = {ColumnData{"a", false}, ColumnData{"", true}};
  rows[2].columns = {ColumnData{"", false}};
  auto const table = ToRowTable(rows);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.width(0), 2u);
  EXPECT_EQ(table.cell(0, 0).bytes, "a");
  EXPECT_TRUE(table.cell(0, 1).is_null);
  EXPECT_EQ(table.width(1), 0u);
  EXPECT_FALSE(table.cell(2, 0).is_null);
  auto const back = ToRowData(table);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(nlohmann::json(back), nlohmann::json(rows));
}

TEST(QueryParameter, ReadWriteAndDebug) {
  // An array of structs, written and read back.
  QueryParameter p;
  p.name = "p";
  p.parameter_type.type = "ARRAY";
  p.parameter_type.array_type = std::make_shared<QueryParameterType>();
  p.parameter_type.array_type->type = "STRUCT";
  p.parameter_type.array_type->struct_types = {
      {"a", std::make_shared<QueryParameterType>(QueryParameterType{"INT64", nullptr, {}}), "d"}};
  QueryParameterValue element;
  element.struct_values["a"].value = "5";
  p.parameter_value.array_values = {element};
  nlohmann::json const written = p;
  EXPECT_EQ(written, J(R"({"name":"p",
      "parameterType":{"type":"ARRAY","structTypes":[],
        "arrayType":{"type":"STRUCT","structTypes":[
          {"name":"a","description":"d","type":{"type":"INT64","structTypes":[]}}]}},
      "parameterValue":{"value":"","structValues":{},"arrayValues":[
        {"value":"","arrayValues":[],"structValues":{"a":{"value":"5","arrayValues":[],"structValues":{}}}}]}})"));
  EXPECT_EQ(nlohmann::json(written.get<QueryParameter>()), written);

  // A copy shares its element type.
  QueryParameter copy = p;
  EXPECT_EQ(copy.parameter_type.array_type.get(), p.parameter_type.array_type.get());

  struct Case {
    char const* in;
    char const* out_value;  // the written "parameterValue"
  } const cases[] = {
      {R"({"parameterValue":{"value":"5"}})",
       R"({"value":"5","arrayValues":[],"structValues":{"k":{"value":"old","arrayValues":[],"structValues":{}}}})"},
      // Without "value" (or with a null one) the value is NULL and is
      // written back without "value".
      {R"({"parameterValue":{"structValues":{}}})",
       R"({"arrayValues":[],"structValues":{}})"},
      {R"({"parameterValue":{"structValues":null}})",
       R"({"arrayValues":[],"structValues":{"k":{"value":"old","arrayValues":[],"structValues":{}}}})"},
      {R"({"parameterValue":{"value":null}})",
       R"({"arrayValues":[],"structValues":{"k":{"value":"old","arrayValues":[],"structValues":{}}}})"},
      {R"({"parameterValue":[1]})",
       R"({"arrayValues":[],"structValues":{"k":{"value":"old","arrayValues":[],"structValues":{}}}})"},
      // The empty text is a value, not NULL.
      {R"({"parameterValue":{"value":""}})",
       R"({"value":"","arrayValues":[],"structValues":{"k":{"value":"old","arrayValues":[],"structValues":{}}}})"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    QueryParameter q;
    q.parameter_value.struct_values["k"].value = "old";
    ASSERT_EQ(ReadInto(q, c.in), "");
    EXPECT_EQ(nlohmann::json(q)["parameterValue"], J(c.out_value));
  }
  QueryParameter null_value;
  null_value.parameter_value.is_null = true;
  null_value.parameter_value.value = "ignored";
  EXPECT_FALSE(nlohmann::json(null_value)["parameterValue"].contains("value"));
  EXPECT_TRUE(nlohmann::json(null_value)
                  .get<QueryParameter>()
                  .parameter_value.is_null);
  QueryParameter fresh;
  ASSERT_EQ(ReadInto(fresh, R"({"parameterType":{"arrayType":null}})"), "");
  EXPECT_FALSE(fresh.parameter_type.array_type);
  EXPECT_FALSE(nlohmann::json(fresh)["parameterType"].contains("arrayType"));
  EXPECT_THAT(ReadInto(fresh, R"({"parameterValue":{"arrayValues":{}}})"),
              EndsWith("type must be array, but is object"));
  EXPECT_THAT(ReadInto(fresh, R"({"parameterValue":{"structValues":[]}})"),
              EndsWith("type must be object, but is array"));

  EXPECT_EQ(p.DebugString("query_parameters"),
            R"(query_parameters { name: "p" parameter_type { type: "ARRAY" } parameter_value { value: "" } })");
  QueryParameter s;
  s.parameter_type.struct_types = {{"f", nullptr, "desc"}};
  EXPECT_EQ(s.DebugString("q"),
            R"(q { name: "" parameter_type { type: "" struct_types { name: "f" description: "desc" } } parameter_value { value: "" } })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
