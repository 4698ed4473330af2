/*
 * Checks SQLColumns rows as text, one schema notation per case, and then the error paths that
 * notation does not reach. RowOf builds a one-field schema, runs CreateResultSetDSRow on it,
 * renders the row through a ResultSet and joins the cells with bars. The second test calls the row
 * builder and the type helpers directly.
 */
#include "cloud/odbc/tw_driver/internal/catalog/column_metadata.h"

#include <string>
#include <vector>

#include "absl/strings/str_join.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/fake_catalog.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Passed as the string length, so 16384 in an expected row marks a cell that came from this
// argument and not from the field or the type table.
constexpr std::int64_t kL = 16384;

// The cells from DATA_TYPE on (DATA_TYPE, TYPE_NAME, COLUMN_SIZE,
// BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE, REMARKS,
// COLUMN_DEF, SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH,
// ORDINAL_POSITION, IS_NULLABLE) of the one field of `schema_text`.
std::string RowOf(const std::string& schema_text) {
  // The field is copied out because the schema it belongs to is a temporary that ends with this
  // statement.
  const auto field = odbc_tw_driver_testing::MakeSchema(schema_text).fields.at(0);
  auto row = CreateResultSetDSRow(kL, "p", "d", "t", field, 3);
  // A failure becomes text as well, so that a case can expect an error in the same column as a
  // row.
  if (!row.ok()) return "error: " + row.record()->message;
  ResultSet result;
  result.schema = ColumnSchemaFromList(ColumnsColumnList());
  result.rows.push_back(*row);
  const auto texts = testing::ResultTexts(result).at(0);
  // The four name cells are checked here once and left out of the result, so each schema text must
  // name its field "c".
  EXPECT_EQ(absl::StrJoin(texts.begin(), texts.begin() + 4, "|"), "p|d|t|c");
  return absl::StrJoin(texts.begin() + 4, texts.end(), "|");
}

// The oversized cases are chosen so that cut-off bits would show. 4294967306 is 2^32 + 10, so
// plain narrowing would report a believable precision of 10 where 2147483647 is expected. The 3
// near the end of each row is the position RowOf passes.
TEST(ColumnRowsTest, TypeModeAndSizes) {
  struct Case {
    const char* schema;
    const char* cells;
  } const cases[] = {
      // NUM_PREC_RADIX (the sixth cell) is NULL for every type that is not a
      // number; TYPE_NAME is the name SQLGetTypeInfo gives the type.
      {"c:STRING[50]", "12|STRING|50|50|NULL|NULL|1|STRING|NULL|12|NULL|50|3|YES"},
      {"c:STRING",
       "12|STRING|16384|16384|NULL|NULL|1|STRING|NULL|12|NULL|16384|3|YES"},
      {"c:NUMERIC[10,2]", "2|NUMERIC|10|12|2|10|1|NUMERIC|NULL|2|NULL|NULL|3|YES"},
      {"c:NUMERIC[10]", "2|NUMERIC|10|12|9|10|1|NUMERIC|NULL|2|NULL|NULL|3|YES"},
      {"c:NUMERIC", "2|NUMERIC|38|40|9|10|1|NUMERIC|NULL|2|NULL|NULL|3|YES"},
      {"c:DECIMAL", "2|NUMERIC|38|40|9|10|1|DECIMAL|NULL|2|NULL|NULL|3|YES"},
      {"c:BIGNUMERIC",
       "2|BIGNUMERIC|77|79|38|10|1|BIGNUMERIC|NULL|2|NULL|NULL|3|YES"},
      {"c:INTEGER", "-5|INT64|19|20|0|10|1|INTEGER|NULL|-5|NULL|NULL|3|YES"},
      {"c:BOOLEAN", "-7|BOOL|1|1|NULL|NULL|1|BOOLEAN|NULL|-7|NULL|NULL|3|YES"},
      {"c:FLOAT", "8|FLOAT64|53|8|9|2|1|FLOAT|NULL|8|NULL|NULL|3|YES"},
      {"c:BYTES", "-3|BYTES|16384|16384|NULL|NULL|1|BYTES|NULL|-3|NULL|16384|3|YES"},
      {"c:DATE", "91|DATE|10|6|NULL|NULL|1|DATE|NULL|9|1|NULL|3|YES"},
      {"c:TIME", "92|TIME|15|6|6|NULL|1|TIME|NULL|9|2|NULL|3|YES"},
      {"c:TIMESTAMP", "93|TIMESTAMP|26|16|6|NULL|1|TIMESTAMP|NULL|9|3|NULL|3|YES"},
      {"c:DATETIME", "93|DATETIME|26|16|6|NULL|1|DATETIME|NULL|9|3|NULL|3|YES"},
      {"c:RANGE", "12|RANGE|256|256|0|NULL|1|RANGE|NULL|12|NULL|256|3|YES"},
      {"c:JSON", "12|JSON|16384|16384|NULL|NULL|1|JSON|NULL|12|NULL|16384|3|YES"},
      {"c:RECORD(x:INT64,y:STRING)",
       "12|STRUCT|16384|16384|NULL|NULL|1|RECORD|NULL|12|NULL|16384|3|YES"},
      {"c:STRING:REPEATED",
       "12|ARRAY|16384|16384|NULL|NULL|0|STRING|NULL|12|NULL|16384|3|NO"},
      {"c:INT64:REQUIRED=0",
       "-5|INT64|19|20|0|10|0|INT64|0|-5|NULL|NULL|3|NO"},
      {"c:STRING:=''", "12|STRING|16384|16384|NULL|NULL|1|STRING|''|12|NULL|16384|3|YES"},
      // Beyond the getters' widths the values saturate.
      {"c:STRING[5000000000]",
       "12|STRING|2147483647|2147483647|NULL|NULL|1|STRING|NULL|12|NULL|"
       "2147483647|3|YES"},
      {"c:NUMERIC[4294967306,70000]",
       "2|NUMERIC|2147483647|2147483647|32767|10|1|NUMERIC|NULL|2|NULL|NULL|3|"
       "YES"},
      {"c:FOO", "error: Invalid Data Type: FOO"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the streamed schema text tells which case
  // failed.
  for (const Case& c : cases) EXPECT_EQ(RowOf(c.schema), c.cells) << c.schema;
}

TEST(ColumnRowsTest, PositionAndFixedMetadata) {
  tarnwell_v2_minimal_internal::TableFieldSchema field;
  field.name = "c";
  field.type = "STRING";
  // 32768 is the first position past the limit. The field is otherwise valid, so only the position
  // can cause the failure.
  auto row = CreateResultSetDSRow(kL, "p", "d", "t", field, 32768);
  ASSERT_FALSE(row.ok());
  EXPECT_EQ(row.record()->message, "Invalid ordinal position");

  // "NULL" is a name the type conversion accepts, so the message differs from the one for FOO,
  // which fails in the conversion itself.
  auto null_type = GetFixedColumnMetadata("NULL", kL);
  ASSERT_FALSE(null_type.ok());
  EXPECT_EQ(null_type.record()->message, "Unsupported TW Data Type: NULL");
  // A length other than kL shows that the array's size follows the argument.
  auto array = GetFixedColumnMetadata("ARRAY", 100);
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->column_size, 100);
  EXPECT_FALSE(array->num_prec_radix.has_value());

  // The mismatched pair is passed directly because the row builder derives both types from one
  // value and would not produce it.
  auto sub = GetSQLDateTimeSub(SQL_DATETIME, SQL_VARCHAR);
  ASSERT_FALSE(sub.ok());
  EXPECT_EQ(sub.record()->message,
            "Invalid data_type for SQL_DATETIME. Expecting one of "
            "{SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP}: ");
  EXPECT_EQ(GetSQLVerboseDataType(SQL_TYPE_TIME), SQL_DATETIME);
  EXPECT_EQ(GetSQLVerboseDataType(SQL_BIGINT), SQL_BIGINT);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
