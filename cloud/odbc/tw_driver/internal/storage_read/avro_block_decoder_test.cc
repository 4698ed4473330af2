// The Avro rows of every service type decode into the same cells as the
// JSON pages' rows of the same values (encoded as the fake service encodes
// them), and blocks that do not read are clear errors.
#include "cloud/odbc/tw_driver/internal/storage_read/avro_block_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/tarnwell/v2/minimal/internal/query_rows_reader.h"
#include "testing/fake_service/grpc/avro_row_encoder.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::korvel::cloud::testing_util::AvroRowEncoder;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// Reads the column descriptions in their given order. The page path and the Avro decoder both take
// their columns from here, so a difference between their cells comes from the rows, not from the
// column list.
std::vector<tw::TableFieldSchema> Fields(const Json& fields) {
  std::vector<tw::TableFieldSchema> out;
  for (const auto& f : fields) out.push_back(f.get<tw::TableFieldSchema>());
  return out;
}

// The cells the JSON pages give for `rows` (row JSON) of `fields`.
ResultSet JsonPath(const Json& fields, const Json& rows) {
  // The rows are written out and parsed again because the payload reader takes text, as it would a
  // response body: one INT64 cell of 42 is {"rows":[{"f":[{"v":"42"}]}]}.
  auto payload = tw::ReadQueryPayload(Json{{"rows", rows}}.dump());
  // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void. A
  // failure is recorded and an empty result set returned, so a caller that indexes rows has to
  // check the row count first.
  EXPECT_TRUE(payload.rows_read);
  auto result = ProcessResultSetRows(Fields(fields), payload.rows);
  EXPECT_TRUE(result.ok()) << result.record_or_success().message;
  return result.ok() ? *std::move(result) : ResultSet{};
}

// The same rows as Avro, decoded.
ResultSet StoragePath(const Json& fields, const Json& rows) {
  AvroRowEncoder encoder(fields);
  std::string block;
  // Rows go into the block back to back, with no count or separator between them, which is why
  // `Decode` has to be told how many there are.
  for (const auto& row : rows) encoder.AppendRow(row, block);
  auto decoder = AvroBlockDecoder::Make(encoder.schema(), Fields(fields));
  EXPECT_TRUE(decoder.ok()) << decoder.record_or_success().message;
  // A failed `Make` leaves no decoder to call, so the dereference below must not be reached.
  if (!decoder.ok()) return {};
  auto result = (*decoder)->Decode(block, static_cast<std::int64_t>(rows.size()));
  EXPECT_TRUE(result.ok()) << result.record_or_success().message;
  return result.ok() ? *std::move(result) : ResultSet{};
}

// One column description as the service's JSON. Callers add what a type needs besides to the
// returned object: precision and scale, `rangeElementType`, or the nested `fields` of a record.
Json Field(const std::string& name, const std::string& type,
           const std::string& mode = "NULLABLE") {
  return {{"name", name}, {"type", type}, {"mode", mode}};
}

// Each case is a table of one column, run through both paths and compared cell by cell. The page
// path is the reference, so no expected cell is spelled out; a further type needs just its column
// and some page texts.
TEST(AvroBlockDecoderTest, EveryTypeGivesTheJsonPathsCells) {
  auto numeric = Field("numeric_10_2", "NUMERIC");
  numeric["precision"] = "10";
  numeric["scale"] = "2";
  auto range = Field("range", "RANGE");
  range["rangeElementType"] = {{"type", "DATE"}};
  auto record = Field("record", "RECORD");
  record["fields"] = {Field("name", "STRING"), Field("tags", "STRING", "REPEATED"),
                      Field("at", "TIMESTAMP"), Field("n", "INT64")};
  auto records = Field("records", "RECORD", "REPEATED");
  records["fields"] = {Field("d", "DATE"), Field("x", "FLOAT64")};
  const Json null = nullptr;
  // The values are page texts, many at the ends of their type. Without the point, the large
  // BIGNUMERIC values are 2^255 - 1 and -2^255. TIMESTAMP texts are seconds since 1970, so
  // 1.6094592E9 is 2021-01-01 00:00:00 UTC. The BYTES text AP8Q is the bytes 00 ff 10, whose zero
  // byte would cut a C string short. REQUIRED and REPEATED columns have no null case.
  struct Case {
    Json field;
    std::vector<Json> values;
  } const cases[] = {
      {Field("int64", "INT64"),
       {"0", "-9223372036854775808", "9223372036854775807", "42", null}},
      {Field("required", "INT64", "REQUIRED"), {"7", "-1"}},
      {Field("float64", "FLOAT64"),
       {"0.1", "NaN", "Infinity", "-Infinity", "-1.5E300", "5e-324", "0", null}},
      {Field("bool", "BOOL"), {"true", "false", null}},
      {Field("string", "STRING"), {"h\xc3\xa9llo \xe6\x95\xb0 \"q\" \\", "", null}},
      {Field("bytes", "BYTES"), {"AP8Q", "", "/w==", null}},
      {numeric, {"12345678.91", "-1.5", "0", "5", "-0.01", null}},
      {Field("numeric", "NUMERIC"),
       {"0.00001", "-99999999999999999999999999999.999999999",
        "99999999999999999999999999999.999999999", "1", null}},
      {Field("bignumeric", "BIGNUMERIC"),
       {"-0.000000000000000000000000000000000001",
        "578960446186580977117854925043439539266.34992332820282019728792003956564819967",
        "-578960446186580977117854925043439539266.34992332820282019728792003956564819968",
        "0", null}},
      {Field("date", "DATE"), {"2024-02-29", "0001-01-01", "9999-12-31", "1969-12-31", null}},
      {Field("time", "TIME"), {"23:59:59.123456", "00:00:00", "12:00:00.000001", null}},
      {Field("datetime", "DATETIME"),
       {"2024-02-29T23:59:59.5", "9999-12-31T23:59:59.999999", null}},
      {Field("timestamp", "TIMESTAMP"),
       {"1.6094592E9", "0.0E0", "-1.0E0", "2.53402300799999999E11", "-6.2135596800E10", null}},
      {Field("interval", "INTERVAL"), {"1-2 3 4:5:6.5", null}},
      {Field("json", "JSON"), {"{\"a\":[1,2]}", "null", null}},
      {Field("geography", "GEOGRAPHY"), {"POINT(1 2)", null}},
      {range, {"[2024-01-01, 2024-12-31)", "[2024-01-01, UNBOUNDED)",
               "[UNBOUNDED, UNBOUNDED)", null}},
      {Field("ints", "INT64", "REPEATED"),
       {Json::array({{{"v", "1"}}, {{"v", "-2"}}}), Json::array()}},
      {record,
       {Json{{"f", {{{"v", "n"}}, {{"v", Json::array({{{"v", "x"}}, {{"v", "y"}}})}},
                    {{"v", "1.6094592E9"}}, {{"v", "3"}}}}},
        Json{{"f", {{{"v", null}}, {{"v", Json::array()}}, {{"v", null}}, {{"v", null}}}}},
        null}},
      {records,
       {Json::array({{{"v", {{"f", {{{"v", "2024-01-02"}}, {{"v", "1.5"}}}}}}},
                     {{"v", {{"f", {{{"v", null}}, {{"v", "NaN"}}}}}}}}),
        Json::array()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.dump());
    const Json fields = Json::array({c.field});
    Json rows = Json::array();
    // Wraps the value as a row of one cell: "42" becomes {"f":[{"v":"42"}]}, and a null becomes
    // {"f":[{"v":null}]}.
    for (const auto& v : c.values) rows.push_back({{"f", {{{"v", v}}}}});
    const auto json = JsonPath(fields, rows);
    const auto storage = StoragePath(fields, rows);
    // These stop the test because the loop below indexes both tables by row. Comparing with the
    // case's own count also catches both paths losing the same row.
    ASSERT_EQ(json.rows.size(), c.values.size());
    ASSERT_EQ(storage.rows.size(), c.values.size());
    for (std::size_t r = 0; r != c.values.size(); ++r) {
      SCOPED_TRACE(c.values[r].dump());
      const auto a = json.rows[r][0];
      const auto b = storage.rows[r][0];
      // Compared apart from the text, so that a NULL cannot pass for an empty string, nor for the
      // JSON column's value whose text is the word null.
      EXPECT_EQ(a.is_null, b.is_null);
      EXPECT_EQ(a.text(), b.text());
    }
    EXPECT_EQ(json.schema.size(), storage.schema.size());
  }
}

// The zigzag varint of `v`: a required long or int column's datum.
std::string AvroLong(std::int64_t v) {
  // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The shift left is
  // done unsigned, as shifting a negative signed value is not defined in older C++; the shift
  // right gives all ones for a negative `v`, which flips the bits.
  std::uint64_t z = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
  std::string out;
  // The low seven bits go first, with the high bit set on each byte but the last. For example, 300
  // zigzags to 600 and is written as d8 04.
  while (z >= 0x80) {
    out += static_cast<char>((z & 0x7F) | 0x80);
    z >>= 7;
  }
  out += static_cast<char>(z);
  return out;
}

TEST(AvroBlockDecoderTest, ValuesBeyondTheDirectFormsTypeAsTheirTexts) {
  // Counts on both sides of a type's limits. DATE is days since 1970: 2932896 is the last day of
  // year 9999, and -719163 the day before 0001-01-01. TIME is microseconds since midnight, so
  // 86400000000 is a full day. TIMESTAMP is microseconds since 1970: 253402300799999999 is the
  // last one of year 9999, and -62135596800000001 the last one before year 1.
  struct Case {
    const char* type;
    std::int64_t value;
    const char* page_text;  // what a page carries for it
  } const cases[] = {
      {"DATE", 2932896, "9999-12-31"},
      {"DATE", 2932897, "10000-01-01"},
      {"DATE", -719163, "0000-12-31"},
      {"TIME", 86399999999, "23:59:59.999999"},
      {"TIME", 86400000000, "24:00:00"},
      {"TIME", -1, "00:00:00"},
      {"TIMESTAMP", 253402300799999999, "2.53402300799999999E11"},
      {"TIMESTAMP", 253402300800000000, "2.534023008E11"},
      {"TIMESTAMP", -62135596800000001, "-6.2135596800000001E10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    const Json fields = Json::array({Field("v", c.type, "REQUIRED")});
    auto payload = tw::ReadQueryPayload(
        Json{{"rows", {{{"f", {{{"v", c.page_text}}}}}}}}.dump());
    ASSERT_TRUE(payload.rows_read);
    auto json = ProcessResultSetRows(Fields(fields), payload.rows);
    // The encoder is used for its schema alone. The datum is written by `AvroLong`, so that a
    // count outside the type's range reaches the decoder as it is, without passing through a text
    // first.
    auto decoder = AvroBlockDecoder::Make(AvroRowEncoder(fields).schema(), Fields(fields));
    ASSERT_TRUE(decoder.ok());
    // A required column has no union branch in front of its value, so the varint by itself is a
    // whole row: for TIME -1 the block is the single byte 01.
    auto storage = (*decoder)->Decode(AvroLong(c.value), 1);
    // Whether a text past the limit types at all is left to the page path. The test asks that both
    // paths succeed or both fail, and that failures carry the same state and message.
    ASSERT_EQ(json.ok(), storage.ok()) << storage.record_or_success().message;
    if (!json.ok()) {
      EXPECT_EQ(json.record_or_success().sql_state, storage.record_or_success().sql_state);
      EXPECT_EQ(json.record_or_success().message, storage.record_or_success().message);
      continue;
    }
    EXPECT_EQ(json->rows[0][0].text(), storage->rows[0][0].text());
  }
}

// Mixed NULL and non-NULL cells over three columns show a cell written to the wrong row or column,
// which tables of one column cannot. Row 3 is 3, NULL, 0.750000 and row 4 is 4, n-4, 1.000000.
TEST(AvroBlockDecoderTest, ManyColumnsAndRowsInOneBlock) {
  const Json fields = Json::array(
      {Field("id", "INT64", "REQUIRED"), Field("label", "STRING"), Field("x", "FLOAT64")});
  Json rows = Json::array();
  for (int i = 0; i != 500; ++i) {
    Json cells = Json::array();
    cells.push_back({{"v", std::to_string(i)}});
    cells.push_back({{"v", i % 3 == 0 ? Json(nullptr) : Json("n-" + std::to_string(i))}});
    cells.push_back({{"v", std::to_string(i * 0.25)}});
    rows.push_back({{"f", cells}});
  }
  const auto json = JsonPath(fields, rows);
  const auto storage = StoragePath(fields, rows);
  EXPECT_TRUE(json.rows == storage.rows);
  EXPECT_EQ(storage.rows.size(), 500u);
}

TEST(AvroBlockDecoderTest, ATableOfAnEarlierBlockHoldsOnlyTheNewRows) {
  const Json fields = Json::array({Field("id", "INT64", "REQUIRED"), Field("label", "STRING")});
  // Builds `count` rows with ids from `first` on. The second block's ids start at 1000, outside
  // the first block's 0 to 299, so a stale cell cannot pass for a new one.
  auto rows_of = [](int first, int count) {
    Json rows = Json::array();
    for (int i = first; i != first + count; ++i) {
      rows.push_back({{"f", {{{"v", std::to_string(i)}}, {{"v", "n-" + std::to_string(i)}}}}});
    }
    return rows;
  };
  AvroRowEncoder encoder(fields);
  auto decoder = AvroBlockDecoder::Make(encoder.schema(), Fields(fields));
  ASSERT_TRUE(decoder.ok());
  std::string big, small;
  for (const auto& row : rows_of(0, 300)) encoder.AppendRow(row, big);
  for (const auto& row : rows_of(1000, 3)) encoder.AppendRow(row, small);
  auto first = (*decoder)->Decode(big, 300);
  ASSERT_TRUE(first.ok());
  // Hands the 300-row table back as storage for 3 rows. Rows left over would show in the count
  // below, and stale cells in the comparison.
  auto second = (*decoder)->Decode(small, 3, std::move(first->rows));
  ASSERT_TRUE(second.ok()) << second.record_or_success().message;
  EXPECT_TRUE(second->rows == JsonPath(fields, rows_of(1000, 3)).rows);
  EXPECT_EQ(second->rows.size(), 3u);
}

TEST(AvroBlockDecoderTest, MalformedBlocksAreClearErrors) {
  const Json fields = Json::array({Field("id", "INT64", "REQUIRED"), Field("label", "STRING")});
  AvroRowEncoder encoder(fields);
  std::string block;
  encoder.AppendRow({{"f", {{{"v", "1"}}, {{"v", "one"}}}}}, block);
  auto decoder = AvroBlockDecoder::Make(encoder.schema(), Fields(fields));
  ASSERT_TRUE(decoder.ok());
  // The id is one varint, then the label is a union branch, a length and the text. In the handmade
  // blocks 02 is id 1. After it, 08 asks for branch 4; 02 01 is the string branch with length -1;
  // and 02 followed by fe to 7f is a length of 2^62 - 1, far above `kMaxAvroValueBytes`, which
  // must be refused before memory is claimed for it.
  struct Case {
    std::string name;
    std::string bytes;
    std::int64_t rows;
  } const cases[] = {
      {"fewer rows than counted", block, 2},
      {"bytes after the rows", block + "\x02", 1},
      {"cut in a string", block.substr(0, block.size() - 1), 1},
      {"a bad union branch", std::string("\x02\x08", 2), 1},
      {"a negative string length", std::string("\x02\x02\x01", 3), 1},
      {"a huge string length", std::string("\x02\x02\xfe\xff\xff\xff\xff\xff\xff\xff\x7f", 11), 1},
      {"a negative row count", block, -1},
  };
  // One decoder takes the cases in turn, so a failed block must also leave it able to refuse the
  // next one with the same kind of record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = (*decoder)->Decode(c.bytes, c.rows);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record_or_success().sql_state, "HY000");
    EXPECT_THAT(result.record_or_success().message,
                HasSubstr("The storage read service sent a row block that cannot be read"));
  }
}

TEST(AvroBlockDecoderTest, NullableColumnsReadTheSameWhicheverBranchComesFirst) {
  const Json fields = Json::array({Field("a", "INT64"), Field("b", "STRING")});
  // With null first, 02 0a 00 is branch 1, the value 5, then branch 0 for NULL; 00 02 04 x y is
  // NULL, then branch 1 and a string of length 2. With null last the branch numbers swap. A union
  // of three branches is not just null and one type, so its rows are read through the generic
  // value instead of the consumer callbacks. The blocks hold zero bytes, hence the explicit
  // lengths.
  struct Case {
    const char* name;
    const char* schema;
    std::string block;  // rows (5, NULL) and (NULL, "xy")
  } const cases[] = {
      {"null first",
       R"({"type":"record","name":"Row","fields":[{"name":"a","type":["null","long"]},)"
       R"({"name":"b","type":["null","string"]}]})",
       std::string("\x02\x0a\x00" "\x00\x02\x04xy", 8)},
      {"null last",
       R"({"type":"record","name":"Row","fields":[{"name":"a","type":["long","null"]},)"
       R"({"name":"b","type":["string","null"]}]})",
       std::string("\x00\x0a\x02" "\x02\x00\x04xy", 8)},
      {"a union of three branches",
       R"({"type":"record","name":"Row","fields":[{"name":"a","type":["null","long","string"]},)"
       R"({"name":"b","type":["null","string"]}]})",
       std::string("\x02\x0a\x00" "\x00\x02\x04xy", 8)},
  };
  const Json rows = Json::array({{{"f", {{{"v", "5"}}, {{"v", nullptr}}}}},
                                 {{"f", {{{"v", nullptr}}, {{"v", "xy"}}}}}});
  const auto json = JsonPath(fields, rows);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = AvroBlockDecoder::Make(c.schema, Fields(fields));
    ASSERT_TRUE(decoder.ok()) << decoder.record_or_success().message;
    auto storage = (*decoder)->Decode(c.block, 2);
    ASSERT_TRUE(storage.ok()) << storage.record_or_success().message;
    EXPECT_TRUE(json.rows == storage->rows);
    // A branch the union does not have.
    auto bad = (*decoder)->Decode(std::string("\x06\x0a\x00", 3), 1);
    // The byte 06 is branch 3, which is out of range for the unions of two branches and for the
    // one of three (0 to 2).
    ASSERT_FALSE(bad.ok());
    EXPECT_THAT(bad.record_or_success().message,
                HasSubstr("The storage read service sent a row block that cannot be read"));
  }
}

// The block is well-formed Avro whose second cell does not type, so the record must be the page
// path's and not the one for an unreadable block. The first cell is good, so the failure comes in
// the middle of a row.
TEST(AvroBlockDecoderTest, CellsThatDoNotTypeGiveTheJsonPathsRecord) {
  const Json fields = Json::array({Field("n", "INT64"), Field("at", "DATETIME")});
  const Json rows = Json::array({{{"f", {{{"v", "1"}}, {{"v", "not a datetime"}}}}}});
  auto payload = tw::ReadQueryPayload(Json{{"rows", rows}}.dump());
  ASSERT_TRUE(payload.rows_read);
  auto json = ProcessResultSetRows(Fields(fields), payload.rows);
  ASSERT_FALSE(json.ok());
  AvroRowEncoder encoder(fields);
  std::string block;
  encoder.AppendRow(rows[0], block);
  auto decoder = AvroBlockDecoder::Make(encoder.schema(), Fields(fields));
  ASSERT_TRUE(decoder.ok());
  auto storage = (*decoder)->Decode(block, 1);
  ASSERT_FALSE(storage.ok());
  EXPECT_EQ(json.record_or_success().sql_state, storage.record_or_success().sql_state);
  EXPECT_EQ(json.record_or_success().message, storage.record_or_success().message);
  // The decoder reads the next block afresh.
  std::string good;
  encoder.AppendRow({{"f", {{{"v", "2"}}, {{"v", "2024-01-02T03:04:05"}}}}}, good);
  auto next = (*decoder)->Decode(good, 1);
  ASSERT_TRUE(next.ok()) << next.record_or_success().message;
  // Just the new row: nothing of the row that failed before it may remain.
  EXPECT_EQ(next->rows.size(), 1u);
}

// Strings inside records and arrays become part of a JSON text, which has to be UTF-8, and the
// byte ff occurs in no UTF-8 text. One block puts it in a record, the other in an array, as the
// two are separate places to get this wrong.
TEST(AvroBlockDecoderTest, NestedTextThatIsNotUtf8IsAnError) {
  Json record = Field("record", "RECORD");
  record["fields"] = {Field("name", "STRING")};
  const Json fields = Json::array({record, Field("tags", "STRING", "REPEATED")});
  const std::string schema = AvroRowEncoder(fields).schema();
  auto decoder = AvroBlockDecoder::Make(schema, Fields(fields));
  ASSERT_TRUE(decoder.ok());
  // A record with the string "\xff", then an empty array; then a null
  // record and an array of that string.
  const std::string blocks[] = {std::string("\x02\x02\x02\xff\x00", 5),
                                std::string("\x00\x02\x02\xff\x00", 5)};
  // The first block reads as record present, name present, length 1, ff, end of array. The second
  // reads as record NULL, one array item, length 1, ff, end of array.
  for (const std::string& block : blocks) {
    auto result = (*decoder)->Decode(block, 1);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.record_or_success().message, HasSubstr("not valid UTF-8"));
  }
}

TEST(AvroBlockDecoderTest, SchemasThatDoNotFitAreRefused) {
  const Json fields = Json::array({Field("id", "INT64")});
  // In turn: text that is not JSON, a valid schema that is not a record, and a record of two
  // fields for a result of one column.
  for (const std::string schema :
       {"not json", R"("long")",
        R"({"type":"record","name":"Row","fields":[{"name":"a","type":"long"},{"name":"b","type":"long"}]})"}) {
    SCOPED_TRACE(schema);
    auto decoder = AvroBlockDecoder::Make(schema, Fields(fields));
    ASSERT_FALSE(decoder.ok());
    EXPECT_EQ(decoder.record_or_success().sql_state, "HY000");
  }
  // A column whose Avro type is not its type's.
  auto decoder = AvroBlockDecoder::Make(
      R"({"type":"record","name":"Row","fields":[{"name":"id","type":"string"}]})",
      Fields(fields));
  // `Make` accepts this schema, since it is a record with one field for the one column. That a
  // string cannot fill an INT64 column comes out when a row is decoded (02 is length 1, then the
  // letter x), and the message has to name the column.
  ASSERT_TRUE(decoder.ok());
  auto result = (*decoder)->Decode(std::string("\x02x", 2), 1);
  ASSERT_FALSE(result.ok());
  EXPECT_THAT(result.record_or_success().message, HasSubstr("column id"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
