/*
 * Checks the column and schema conversions with tables of JSON inputs. Each input is read into a
 * target that already holds values, so a kept value can be told from a reset one. ReadInto hands
 * back the error text, empty on success, and the cases compare its ending. The remaining checks
 * cover the written shape, the sharing of subfields between copies, and the debug text.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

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

TEST(TableFieldSchema, Reader) {
  struct Case {
    char const* in;
    char const* error;  // ending of the error text, "" for none
    // An absent key gives -1. The string "10" and the number 10 both give 10, and 10.9 loses its
    // fraction and gives 10 too.
    std::int64_t max_length;
    // The nested shape with two entries gives 2, the plain array with one entry gives 1, and a
    // null inner list gives 0.
    std::size_t subfields;
    char const* mode;
    // One name is preset, so 1 means the list was kept and 0 that "categories":{} emptied it.
    std::size_t categories;
    // "old" means the preset was kept; "" comes from an object that has no "type".
    char const* range_type;
  } const cases[] = {
      {R"({"name":"c","type":"STRING"})", "", -1, 0, "old", 1, "old"},
      {R"({"maxLength":"10"})", "", 10, 0, "old", 1, "old"},
      {R"({"maxLength":10})", "", 10, 0, "old", 1, "old"},
      {R"({"maxLength":10.9})", "", 10, 0, "old", 1, "old"},
      {R"({"mode":null,"categories":{}})", "", -1, 0, "old", 0, "old"},
      {R"({"fields":{"fields":[{"name":"a"},{"name":"b"}]}})", "", -1, 2, "old", 1, "old"},
      {R"({"fields":[{"name":"a"}]})", "", -1, 1, "old", 1, "old"},
      {R"({"fields":{"fields":null}})", "", -1, 0, "old", 1, "old"},
      {R"({"rangeElementType":{"type":"DATE"}})", "", -1, 0, "old", 1, "DATE"},
      {R"({"rangeElementType":{}})", "", -1, 0, "old", 1, ""},
      {R"({"maxLength":null})", "type must be number, but is null", 0, 0, "old", 1, "old"},
      {R"({"maxLength":true})", "type must be number, but is boolean", 0, 0, "old", 1, "old"},
      {R"({"mode":3})", "type must be string, but is number", 0, 0, "old", 1, "old"},
      {R"({"fields":{"fields":{}}})", "type must be array, but is object", -1, 0, "old", 1, "old"},
      {R"({"categories":[]})", "306:[json.exception.type_error.306] cannot use value() with array", -1, 0, "old", 1, "old"},
      {R"({"categories":{"names":"x"}})", "302:[json.exception.type_error.302] type must be array, but is string", -1, 0, "old", 1, "old"},
      {R"({"rangeElementType":[]})", "cannot use value() with array", -1, 0, "old", 0, "old"},
      {R"({"rangeElementType":{"type":1}})", "type must be string, but is number", -1, 0, "old", 0, "old"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    TableFieldSchema f;
    f.mode = "old";
    f.categories.names = {"x"};
    f.range_element_type.type = "old";
    EXPECT_THAT(ReadInto(f, c.in), EndsWith(c.error));
    // A failed read stops partway, so the value columns of error rows are not compared. With
    // "mode":3, for example, the sizes have not been reached yet.
    if (*c.error != '\0') continue;
    EXPECT_EQ(f.max_length, c.max_length);
    EXPECT_EQ(f.fields.size(), c.subfields);
    EXPECT_EQ(f.mode, c.mode);
    EXPECT_EQ(f.categories.names.size(), c.categories);
    EXPECT_EQ(f.range_element_type.type, c.range_type);
  }
}

TEST(TableFieldSchema, WriterAndSharing) {
  TableFieldSchema f;
  ASSERT_EQ(ReadInto(f, R"({"name":"c","type":"STRING"})"), "");
  auto const written = nlohmann::json(f);
  // Eleven members from the initializer plus the three sizes.
  EXPECT_EQ(written.size(), 14u);
  EXPECT_EQ(written, J(R"({"name":"c","type":"STRING","mode":"","description":"",
      "collation":"","defaultValueExpression":"","maxLength":"-1","precision":"-1",
      "scale":"-1","fields":{"fields":[]},"categories":{"names":[]},
      "policyTags":{"names":[]},"roundingMode":"","rangeElementType":{"type":""}})"));
  // A column that was never read has sizes of 0, not the -1 that reading stores for an absent key.
  EXPECT_EQ(nlohmann::json(TableFieldSchema{})["maxLength"], "0");

  TableFieldSchema record;
  // The subfields come in as a plain array and are checked below in the nested shape.
  ASSERT_EQ(ReadInto(record, R"({"name":"r","type":"RECORD","fields":[{"name":"a"},{"name":"b"}]})"), "");
  record.fields.push_back(nullptr);  // skipped by the writer
  auto const nested = nlohmann::json(record);
  ASSERT_EQ(nested["fields"]["fields"].size(), 2u);
  EXPECT_EQ(nested["fields"]["fields"][1]["name"], "b");
  // Read back in the written shape, it writes the same again.
  EXPECT_EQ(nlohmann::json(nested.get<TableFieldSchema>()), nested);

  // Copying a column copies its pointers, not the subfields. The null entry is copied as well,
  // which makes three, and both columns point to the same first subfield.
  TableFieldSchema const copy = record;
  ASSERT_EQ(copy.fields.size(), 3u);
  EXPECT_EQ(copy.fields[0].get(), record.fields[0].get());
}

TEST(TableSchema, ReadWriteDebug) {
  struct Case {
    char const* in;
    char const* error;
    std::size_t columns;
  } const cases[] = {
      {R"({})", "", 1},
      {R"({"fields":null})", "", 1},
      {R"({"fields":[]})", "", 0},
      {R"({"fields":[{"name":"a"},"x"]})", "", 2},
      {R"({"fields":{}})", "type must be array, but is object", 1},
      {R"({"fields":[{"name":1}]})", "type must be string, but is number", 1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.in);
    TableSchema s;
    // One column is preset: an absent or null list leaves it, [] removes it, and two elements
    // replace it.
    s.fields.resize(1);
    EXPECT_THAT(ReadInto(s, c.in), EndsWith(c.error));
    // The count is checked after failed reads too, unlike in the column test: a "fields" of the
    // wrong type leaves the preset column there.
    EXPECT_EQ(s.fields.size(), c.columns);
  }
  TableSchema s;
  EXPECT_EQ(nlohmann::json(s), J(R"({"fields":[]})"));
  ASSERT_EQ(ReadInto(s, R"({"fields":["x"]})"), "");
  // The element "x" is not an object, yet it reads as a column without any keys. The -1 shows that
  // the reader ran, since an untouched column holds 0.
  EXPECT_EQ(s.fields[0].scale, -1);
  s.fields[0].name = "c";
  s.fields[0].categories.names = {"cat"};
  EXPECT_EQ(nlohmann::json(s).size(), 1u);
  // Empty lists print nothing inside their braces, as in policy_tags, while empty strings are
  // still printed.
  EXPECT_EQ(s.DebugString("schema"),
            R"(schema { fields { name: "c" type: "" mode: "" description: "" collation: "" default_value_expression: "" max_length: -1 precision: -1 scale: -1 categories { names: "cat" } policy_tags { } rounding_mode { value: "" } range_element_type { type: "" } } })");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
