/*
 * Checks how service rows become typed driver cells, how raw rows are taken from a query payload,
 * and how a column list turns back into a service schema. Cell typing is table-driven: CellCases
 * lists type, text and outcome, ExpectCell runs one entry through a one-column, one-row page, and
 * two tests walk the same table, the second under a decimal-comma locale. The remaining tests
 * build larger pages with MakeSchema and MakeRows to cover the size limit, the fresh cursor, row
 * width and reading cells back through ConvertFromDSValue. Failures are compared by exact message
 * text, so rewording a driver message means changing the expectation here too.
 */
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"

#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"
#include "cloud/odbc/tw_driver/internal/results/rows_results.h"
#include "gtest/gtest.h"
#include "testing/driver/decimal_comma_locale.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_tw_driver_testing::kNullCell;
using odbc_tw_driver_testing::MakeQueryResults;
using odbc_tw_driver_testing::MakeRows;
using odbc_tw_driver_testing::MakeSchema;
using odbc_tw_driver_testing::RowTexts;
using odbc_tw_driver_testing::TestGetQueryResults;
using odbc_tw_driver_testing::TestPostQueryResults;
using odbc_tw_driver_testing::TestQueryResultsHolder;

// The result of one column of `type` holding the single cell `text`.
odbc_internal::StatusRecordOr<ResultSet> OneCell(const std::string& type,
                                                 const std::string& text) {
  // The schema is written as "name:type", so a type of "INT64" gives the single field "c:INT64".
  const auto schema = MakeSchema("c:" + type);
  return ProcessResultSetRows(schema.fields, MakeRows(schema, {{text}}));
}

// Here `fraction` counts microseconds: the epoch text "0.9999994" is expected as 999999. It goes
// into the struct unscaled, so a caller must not pass nanoseconds.
DSValue Stamp(int year, int month, int day, int hour, int minute, int second,
              int fraction) {
  // Value-initialising first leaves no member unset before the fields are filled one by one.
  SQL_TIMESTAMP_STRUCT value{};
  value.year = static_cast<SQLSMALLINT>(year);
  value.month = static_cast<SQLUSMALLINT>(month);
  value.day = static_cast<SQLUSMALLINT>(day);
  value.hour = static_cast<SQLUSMALLINT>(hour);
  value.minute = static_cast<SQLUSMALLINT>(minute);
  value.second = static_cast<SQLUSMALLINT>(second);
  value.fraction = static_cast<SQLUINTEGER>(fraction);
  return DSValue::FromObject(value);
}
DSValue Date(int year, int month, int day) {
  SQL_DATE_STRUCT value{static_cast<SQLSMALLINT>(year),
                        static_cast<SQLUSMALLINT>(month),
                        static_cast<SQLUSMALLINT>(day)};
  return DSValue::FromObject(value);
}
// Microseconds sit in their own last member, apart from the hour, minute and second. The literal 0
// fills the member between them, so "12:34:56.789" is expected as {12, 34, 56}, 0, 789000.
DSValue Time(int hour, int minute, int second, int microseconds = 0) {
  TimeOfDay value{{static_cast<SQLUSMALLINT>(hour),
                   static_cast<SQLUSMALLINT>(minute),
                   static_cast<SQLUSMALLINT>(second)},
                  0,
                  static_cast<SQLUINTEGER>(microseconds)};
  return DSValue::FromObject(value);
}
// The parameter type matters because the cell takes the form of the object passed: an INT64 cell
// is the 8 bytes of a std::int64_t, and a plain int would give a different cell.
DSValue Int(std::int64_t value) { return DSValue::FromObject(value); }
DSValue Double(double value) { return DSValue::FromObject(value); }
DSValue Text(const std::string& text) { return DSValue::FromText(text); }

// One row of the cell table. The defaults make an entry with four values a success case; a failing
// entry passes {} for `expected`, which is then not read, followed by the SQLSTATE and message.
struct CellCase {
  const char* label;
  std::string type;
  std::string text;
  DSValue expected;          // when `state` is empty
  std::string state = "";    // the failure's SQLSTATE
  std::string message = "";  // and its message
};

// Runs one case. An ASSERT that fails here returns from this helper only, so the calling loop
// still goes on to the remaining cases, and the trace names the case by its label.
void ExpectCell(const CellCase& c) {
  SCOPED_TRACE(c.label);
  auto result = OneCell(c.type, c.text);
  // A non-empty `state` selects the failure branch. It must return early, since a failed result
  // has no rows for the checks below.
  if (!c.state.empty()) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.record()->sql_state, c.state);
    EXPECT_EQ(result.record()->message, c.message);
    return;
  }
  ASSERT_TRUE(result.ok()) << result.record()->message;
  // Both sizes are asserted before indexing, as rows[0][0] on an empty result would read out of
  // range.
  ASSERT_EQ(result->rows.size(), 1u);
  ASSERT_EQ(result->rows[0].size(), 1u);
  EXPECT_EQ(result->rows[0][0], c.expected);
}

// The table is built on each call, so both tests that walk it get the same entries.
std::vector<CellCase> CellCases() {
  // Built by count because a "\0" literal converted to std::string stops at the first zero and
  // would give an empty text, which is another case in the table.
  const std::string lone_zero(1, '\0');
  const std::string kLong = "data cannot be parsed as long long";
  const std::string kDouble = "data cannot be parsed as double";
  // Fractions are treated differently by type. A TIMESTAMP rounds to the nearest microsecond, so
  // 0.9999995 carries into the next second, while a TIME cuts extra digits: .1234567 gives 123456,
  // where rounding would give 123457. The epoch 1.6094592E9 is 1609459200 seconds, or 18628 days
  // of 86400 seconds, which is midnight on 2021-01-01. BOOL does not refuse an unlisted spelling:
  // "T" becomes "false".
  return {
      // NULL, empty and a lone U+0000 are three different cells.
      {"null string", "STRING", std::string(kNullCell), DSValue::Null()},
      {"empty string", "STRING", "", DSValue()},
      {"lone U+0000", "STRING", lone_zero, Text(lone_zero)},
      {"null int", "INT64", std::string(kNullCell), DSValue::Null()},
      {"empty int", "INT64", "", DSValue()},
      // INT64: bounds, leading blanks and sign, trailing letters.
      {"int max", "INT64", "9223372036854775807",
       Int(std::numeric_limits<std::int64_t>::max())},
      {"int min", "INT64", "-9223372036854775808",
       Int(std::numeric_limits<std::int64_t>::min())},
      {"int above max", "INT64", "9223372036854775808", {}, "HY000", kLong},
      {"int below min", "INT64", "-9223372036854775809", {}, "HY000", kLong},
      {"twenty nines", "INT64", "99999999999999999999", {}, "HY000", kLong},
      {"12abc", "INT64", "12abc", Int(12)},
      {"blank and plus", "INTEGER", " +7", Int(7)},
      {"letters", "INT64", "abc", {}, "HY000", kLong},
      {"two signs", "INT64", "+-1", {}, "HY000", kLong},
      // FLOAT64.
      {"exponent", "FLOAT64", "1.5e3", Double(1500)},
      {"negative exponent", "FLOAT", "-2.5E-3", Double(-0.0025)},
      {"Infinity", "FLOAT64", "Infinity",
       Double(std::numeric_limits<double>::infinity())},
      {"-inf", "FLOAT64", "-inf",
       Double(-std::numeric_limits<double>::infinity())},
      {"trailing text", "FLOAT64", "2.5x", Double(2.5)},
      {"beyond double", "FLOAT64", "1e400", {}, "HY000", kDouble},
      {"not a number", "FLOAT64", "x1", {}, "HY000", kDouble},
      // TIMESTAMP through the exact epoch reader.
      {"before 1970", "TIMESTAMP", "-1", Stamp(1969, 12, 31, 23, 59, 59, 0)},
      {"exponent epoch", "TIMESTAMP", "1.6094592E9",
       Stamp(2021, 1, 1, 0, 0, 0, 0)},
      {"fraction rounds to 1 s", "TIMESTAMP", "0.9999995",
       Stamp(1970, 1, 1, 0, 0, 1, 0)},
      {"fraction just below 1 s", "TIMESTAMP", "0.9999994",
       Stamp(1970, 1, 1, 0, 0, 0, 999999)},
      {"garbage epoch", "TIMESTAMP", "soon", {}, "22007",
       "Invalid Unix timestamp"},
      // DATE, TIME, DATETIME.
      {"date", "DATE", "2024-02-29", Date(2024, 2, 29)},
      {"bad date", "DATE", "20x4-01-01", {}, "22007",
       "Invalid date string format"},
      {"short date", "DATE", "2024", {}, "22007", "Invalid date string format"},
      {"time", "TIME", "12:34:56.789", Time(12, 34, 56, 789000)},
      {"whole-second time", "TIME", "00:00:00", Time(0, 0, 0)},
      {"time of microseconds", "TIME", "23:59:59.1234567",
       Time(23, 59, 59, 123456)},
      {"bad time", "TIME", "ab:cd:ef", {}, "22007",
       "Invalid time string format"},
      {"datetime", "DATETIME", "2024-01-02T03:04:05.5",
       Stamp(2024, 1, 2, 3, 4, 5, 500000)},
      {"bad datetime", "DATETIME", "yesterday", {}, "HY000",
       "String not correctly converted to timestamp"},
      // BOOL spellings.
      {"Yes", "BOOL", "Yes", Text("true")},
      {"TRUE", "BOOLEAN", "TRUE", Text("true")},
      {"1", "BOOL", "1", Text("true")},
      {"T", "BOOL", "T", Text("false")},
      {"no", "BOOL", "no", Text("false")},
      // Texts stay as sent.
      {"interval", "INTERVAL", "1-2 3 4:5:6.5", Text("1-2 3 4:5:6.5")},
      {"numeric", "NUMERIC", "-1.50", Text("-1.50")},
      {"bytes", "BYTES", "AAE=", Text("AAE=")},
      {"json", "JSON", "{\"a\":1}", Text("{\"a\":1}")},
      // Type names are exact.
      {"lower-case type", "int64", "1", {}, "HY000",
       "Invalid Data Type: int64"},
      {"NULL type", "NULL", "1", {}, "HY000",
       "Invalid or unsupported col TW data type"},
  };
}

TEST(ProcessResultSetRowsTest, CellsPerType) {
  for (const CellCase& c : CellCases()) ExpectCell(c);
}

// Guards against number parsing that follows the C locale. With a comma as decimal point, such a
// parser would stop at the dot and read "2.5x" as 2, or accept "1,5" as 1.5.
TEST(ProcessResultSetRowsTest, NumbersDoNotFollowTheDecimalComma) {
  testing::ScopedTempDir dir("tw_rows_locale_");
  if (!odbc_tw_driver_testing::ActivateDecimalCommaLocale(dir.path())) {
    // Skipping ends the test here, so neither the checks nor the restore below run when the locale
    // could not be activated.
    GTEST_SKIP() << "no decimal-comma locale is installed or buildable";
  }
  for (const CellCase& c : CellCases()) ExpectCell(c);
  // "1,5" is 1 followed by text, as in any locale.
  ExpectCell({"comma", "FLOAT64", "1,5", Double(1)});
  // Later tests in the same process must not run under the comma locale. The line is reached even
  // after failed cases, because the assertions in ExpectCell leave only that helper.
  odbc_tw_driver_testing::RestoreCLocale();
}

// Typed forms can be longer than their texts (an INT64 of one digit is 8
// bytes): a page whose typed cells pass the table's limit is refused, even
// when its texts fit.
TEST(ProcessResultSetRowsTest, APageWhoseTypedCellsPassTheLimitIsRefused) {
  // Three one-digit texts are typed as three 8-byte integers, 24 bytes in all.
  const auto schema = MakeSchema("n:INT64");
  const auto rows = MakeRows(schema, {{"1"}, {"2"}, {"3"}});
  // Shows that the texts fit even the smallest limit tried below, so a refusal can only come from
  // the size of the typed cells.
  ASSERT_LE(rows.byte_count(), 20u);
  struct Case {
    std::size_t limit;
    bool refused;
  };
  // The limit is inclusive: 24 bytes against a limit of 24 pass, and a limit of 23 is the first to
  // refuse the page.
  for (const Case& c : {Case{24, false}, Case{23, true}, Case{20, true}}) {
    SCOPED_TRACE(c.limit);
    auto result = ProcessResultSetRows(schema.fields, rows, c.limit);
    ASSERT_EQ(!result.ok(), c.refused);
    if (c.refused) {
      EXPECT_EQ(result.record_or_success().sql_state, "HY000");
      EXPECT_EQ(result.record_or_success().message, "Result page too large");
    } else {
      EXPECT_EQ(result->rows.size(), 3u);
    }
  }
}

// NaN does not compare equal to itself and has many bit patterns, so it is checked by reading the
// double back rather than as an entry of the cell table.
TEST(ProcessResultSetRowsTest, NotANumberIsADouble) {
  auto result = OneCell("FLOAT64", "NaN");
  ASSERT_TRUE(result.ok());
  double value = 0;
  // Checked before the copy, since memcpy would read past the end of a shorter cell.
  ASSERT_EQ(result->rows[0][0].size(), sizeof value);
  std::memcpy(&value, result->rows[0][0].data(), sizeof value);
  EXPECT_TRUE(std::isnan(value));
}

TEST(ProcessResultSetRowsTest, SchemaAndFreshCursor) {
  // Covers a plain, a repeated and a record column. REQUIRED leaves no mark in the resulting
  // column schema; of the modes, only REPEATED shows there.
  const auto schema =
      MakeSchema("a:INT64:REQUIRED,b:STRING:REPEATED,c:RECORD(x:INT64)");
  auto result = ProcessResultSetRows(
      schema.fields, MakeRows(schema, {{"1", "x|y", "5"}, {"2", "", "6"}}));
  ASSERT_TRUE(result.ok()) << result.record()->message;
  // Each entry is the zero-based position, the type and the repeated flag. A repeated column keeps
  // its element type, kString here, and is not listed as an array.
  const std::vector<ColumnSchema> expected = {
      {0, DSType::kInt64, false},
      {1, DSType::kString, true},
      {2, DSType::kStruct, false},
  };
  EXPECT_EQ(result->schema, expected);
  ASSERT_EQ(result->rows.size(), 2u);
  EXPECT_EQ(result->rows[0][1], Text("[\"x\",\"y\"]"));
  // A repeated column without elements gives the two-character text "[]", unlike an empty STRING
  // cell, which stays empty.
  EXPECT_EQ(result->rows[1][1], Text("[]"));
  // A record cell keeps the service's nested form, with the inner INT64 still the string "5" and
  // not a typed number.
  EXPECT_EQ(result->rows[0][2], Text("{\"f\":[{\"v\":\"5\"}]}"));
  // A new result starts before its first row, with no earlier pages counted and no SQLGetData read
  // in progress.
  EXPECT_EQ(result->cursor, -1);
  EXPECT_EQ(result->rows_before_page, 0);
  EXPECT_EQ(result->get_data_column, -1);
}

TEST(ProcessResultSetRowsTest, RowsOfTheWrongWidthAndBadFieldsFail) {
  const auto schema = MakeSchema("a:INT64,b:STRING");
  // The row has one cell for two fields. It is refused as a whole rather than padded with NULL.
  auto narrow = ProcessResultSetRows(schema.fields, MakeRows(schema, {{"1"}}));
  ASSERT_FALSE(narrow.ok());
  EXPECT_EQ(narrow.record()->sql_state, "HY000");

  // A bad cell in a later row leaves no partial result either.
  auto bad = ProcessResultSetRows(
      schema.fields, MakeRows(schema, {{"1", "a"}, {"x", "b"}}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.record()->message, "data cannot be parsed as long long");

  const auto unknown = MakeSchema("a:INT64,b:WIDGET");
  // No rows are passed, so the refusal comes from the field list alone: an unknown type fails even
  // when there is no cell to read.
  auto refused = ProcessResultSetRows(unknown.fields, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.record()->message, "Invalid Data Type: WIDGET");
}

// What a client reads back as text from a result built from a response.
TEST(ProcessResultSetRowsTest, ConvertersReadTheCellsBackAsSent) {
  // Eleven columns, one per kind of cell. The last, "e", holds NULL and is left out of the
  // expected texts, so the loop covers the first ten and the end of the test reads the NULL.
  const auto results = MakeQueryResults<TestPostQueryResults>(
      "i:INT64,f:FLOAT64,d:DATE,t:TIME,dt:DATETIME,ts:TIMESTAMP,b:BOOL,"
      "s:STRING,n:NUMERIC,r:STRING:REPEATED,e:STRING",
      {{"-42", "0.25", "2024-02-29", "23:59:58", "2024-01-02 03:04:05.25",
        "1.6094592E9", "true", "h\xC3\xA9llo", "12.340", "a|" +
        std::string(kNullCell), std::string(kNullCell)}});
  auto result = ProcessResultSetRows(results.schema.fields, results.rows);
  ASSERT_TRUE(result.ok()) << result.record()->message;
  // Three texts differ from what was sent: the DATETIME fraction .25 is written with six digits,
  // the TIMESTAMP epoch becomes a date and time without a fraction, and the repeated cell becomes
  // a JSON array whose null element is a bare null.
  const std::vector<std::string> expected = {
      "-42",          "0.25",
      "2024-02-29",   "23:59:58",
      "2024-01-02 03:04:05.250000", "2021-01-01 00:00:00",
      "true",         "h\xC3\xA9llo",
      "12.340",       "[\"a\",null]",
  };
  const DSRow& row = result->rows.at(0);
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const ColumnSchema& column = result->schema[k];
    // 64 bytes hold each expected text with its terminator; the longest, the DATETIME, has 26
    // characters.
    char text[64] = {};
    SQLLEN length = 0;
    ApplicationBuffer buffer;
    buffer.c_type = SQL_C_CHAR;
    buffer.target = text;
    buffer.buffer_length = sizeof text;
    buffer.length_indicator = &length;
    // The schema gives a repeated column's element type, but its cell is the JSON text of the
    // whole array, so it has to be converted as kArray. Passing ds_type would treat the array text
    // as one element.
    auto record = ConvertFromDSValue(
        column.is_repeated ? DSType::kArray : column.ds_type, row[k], buffer);
    ASSERT_TRUE(record.IsEmpty()) << record.message;
    // Building the string from the reported length checks the length indicator along with the
    // characters.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)),
              expected[k]);
  }
  // The NULL cell reads as SQL_NULL_DATA.
  SQLLEN indicator = 0;
  char text[8];
  ApplicationBuffer buffer;
  buffer.target = text;
  buffer.buffer_length = sizeof text;
  buffer.length_indicator = &indicator;
  EXPECT_TRUE(ConvertFromDSValue(DSType::kString, row.back(), buffer).IsEmpty());
  EXPECT_EQ(indicator, SQL_NULL_DATA);
}

TEST(GetRowsResultsTest, CompleteIncompleteAndOtherResults) {
  const RowTexts rows = {{"1"}, {"2"}};
  struct Case {
    const char* label;
    TestQueryResultsHolder holder;
    std::size_t row_count;  // when it succeeds
    std::string message;    // else
  };
  // Each case is added with an empty holder that is filled through cases.back() straight
  // afterwards, so the assignment must stay directly below its own push_back.
  std::vector<Case> cases;
  cases.push_back({"complete post", {}, 2, ""});
  cases.back().holder.results =
      MakeQueryResults<TestPostQueryResults>("a:INT64", rows);
  cases.push_back({"complete page", {}, 2, ""});
  // The "next" page token shows that a pending further page does not count as an incomplete job;
  // only job_complete decides.
  cases.back().holder.results =
      MakeQueryResults<TestGetQueryResults>("a:INT64", rows, true, "next");
  cases.push_back({"running post", {}, 0,
                   "Internal Error: Unexpected value for job_complete: "
                   "expecting true"});
  // The rows are present here as well, so the refusal rests on the false job_complete and not on
  // missing data.
  cases.back().holder.results =
      MakeQueryResults<TestPostQueryResults>("a:INT64", rows, false);
  cases.push_back({"running page", {}, 0,
                   "Internal Error: Unexpected value for job_complete: "
                   "expecting true"});
  cases.back().holder.results =
      MakeQueryResults<TestGetQueryResults>("a:INT64", rows, false);
  // The holder keeps its default std::monostate, which matches neither payload alternative.
  cases.push_back({"nothing", {}, 0, "Invalid query results object"});
  cases.push_back({"result set", {}, 0, "Invalid query results object"});
  // A finished ResultSet is the variant's fourth alternative and is refused like an empty holder,
  // since it holds typed cells and no raw service rows.
  cases.back().holder.results = ResultSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = GetRowsResults(c.holder);
    if (c.message.empty()) {
      ASSERT_TRUE(got.ok());
      ASSERT_EQ(got->size(), c.row_count);
      // Reading the second row's value shows that order and content survive, not just the row
      // count.
      EXPECT_EQ((*got)[1].columns.at(0).value, "2");
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.record()->sql_state, "HY000");
      EXPECT_EQ(got.record()->message, c.message);
    }
  }
}

// The statement's holder over the job family's own payloads reads their rows.
TEST(GetRowsResultsTest, ReadsTheJobFamilyPayloads) {
  const RowTexts rows = {{"1"}, {"2"}};
  QueryResultsHolder post;
  post.results = MakeQueryResults<tarnwell_v2_minimal_internal::PostQueryResults>(
      "a:INT64", rows);
  QueryResultsHolder page;
  page.results = MakeQueryResults<tarnwell_v2_minimal_internal::GetQueryResults>(
      "a:INT64", rows, true, "next");
  for (const QueryResultsHolder* holder : {&post, &page}) {
    auto got = GetRowsResults(*holder);
    ASSERT_TRUE(got.ok());
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[1].columns.at(0).value, "2");
  }
}

TEST(BuildTableSchemaFromRowSchemaTest, NamesTypesAndModes) {
  // Listed in position order 0, 1, 2, while the row schema below runs 2, 0, 1. Names matched by
  // list order instead of `col_index` would therefore come out wrong.
  const ColumnList names = {
      {"ID", {0, DSType::kInt64, false}},
      {"TAGS", {1, DSType::kString, true}},
      {"WHEN", {2, DSType::kTimestamp, false}},
  };
  const std::vector<ColumnSchema> row_schema = {
      {2, DSType::kTimestamp, false},
      {0, DSType::kInt64, false},
      {1, DSType::kString, true},
  };
  auto fields = BuildTableSchemaFromRowSchema(row_schema, names);
  ASSERT_TRUE(fields.ok()) << fields.record()->message;
  ASSERT_EQ(fields->size(), 3u);
  const char* const expected[][3] = {{"WHEN", "TIMESTAMP", "NULLABLE"},
                                     {"ID", "INT64", "NULLABLE"},
                                     {"TAGS", "STRING", "REPEATED"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*fields)[i].name, expected[i][0]);
    EXPECT_EQ((*fields)[i].type, expected[i][1]);
    EXPECT_EQ((*fields)[i].mode, expected[i][2]);
  }

  auto empty = BuildTableSchemaFromRowSchema({}, names);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.record()->message, "row schema should not be less than 0");
  // Position 7 has no entry in `names`, so the lookup fails and the message carries the position.
  auto missing =
      BuildTableSchemaFromRowSchema({{7, DSType::kString, false}}, names);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.record()->message, "No matching col_index found: 7");
  // Position 0 does have a name, which leaves the type value 40 as the only reason to fail.
  auto bad_type = BuildTableSchemaFromRowSchema(
      {{0, static_cast<DSType>(40), false}}, names);
  ASSERT_FALSE(bad_type.ok());
  EXPECT_EQ(bad_type.record()->message, "Invalid TW Data Type: 40");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
