/*
 * Checks the name and type translations through their public functions, with tables of cases that
 * need no setup or shared state. The first test covers accepted names and aliases, the second
 * covers refused names and the special case of "NULL", and the third goes from number to name and
 * back. Expected values are written out here, so a change to the driver's tables has to be
 * repeated in the cases.
 */
#include "cloud/odbc/tw_driver/internal/results/service_types.h"

#include <sqlext.h>

#include <string>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

TEST(ServiceTypesTest, NamesToTypesAndSqlTypes) {
  struct Case {
    const char* name;
    DSType type;
    SQLSMALLINT sql_type;
  } const cases[] = {
      {"STRING", DSType::kString, SQL_VARCHAR},
      {"INTEGER", DSType::kInt64, SQL_BIGINT},
      {"INT64", DSType::kInt64, SQL_BIGINT},
      {"BOOL", DSType::kBool, SQL_BIT},
      {"BOOLEAN", DSType::kBool, SQL_BIT},
      {"FLOAT64", DSType::kFloat64, SQL_DOUBLE},
      {"FLOAT", DSType::kFloat64, SQL_DOUBLE},
      {"DECIMAL", DSType::kNumeric, SQL_NUMERIC},
      {"NUMERIC", DSType::kNumeric, SQL_NUMERIC},
      {"BIGNUMERIC", DSType::kBigNumeric, SQL_NUMERIC},
      {"BYTES", DSType::kBytes, SQL_VARBINARY},
      {"DATE", DSType::kDate, SQL_TYPE_DATE},
      {"DATETIME", DSType::kDatetime, SQL_TYPE_TIMESTAMP},
      {"TIME", DSType::kTime, SQL_TYPE_TIME},
      {"TIMESTAMP", DSType::kTimestamp, SQL_TYPE_TIMESTAMP},
      {"RANGE", DSType::kRange, SQL_VARCHAR},
      {"STRUCT", DSType::kStruct, SQL_VARCHAR},
      {"RECORD", DSType::kStruct, SQL_VARCHAR},
      {"JSON", DSType::kJson, SQL_VARCHAR},
      {"INTERVAL", DSType::kInterval, SQL_VARCHAR},
      {"GEOGRAPHY", DSType::kGeography, SQL_VARCHAR},
      {"ARRAY", DSType::kArray, SQL_VARCHAR},
  };
  for (const Case& c : cases) {
    // Adds the name to failure messages, since every case runs through the same lines.
    SCOPED_TRACE(c.name);
    auto type = ConvertDSType(c.name);
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_TRUE(type.ok());
    EXPECT_EQ(*type, c.type);
    auto sql_type = GetSQLDataType(c.name, false);
    ASSERT_TRUE(sql_type.ok());
    EXPECT_EQ(*sql_type, c.sql_type);
    // A repeated column is text whatever its element type.
    EXPECT_EQ(*GetSQLDataType(c.name, true), SQL_VARCHAR);
  }
}

// The names differ from accepted ones by case, by a trailing space or by being empty, which shows
// that nothing is trimmed or folded. `type_known` is true just for "NULL", which `ConvertDSType`
// accepts and `GetSQLDataType` refuses.
TEST(ServiceTypesTest, UnknownNamesAreRefused) {
  struct Case {
    const char* name;
    bool type_known;
  } const cases[] = {
      {"int64", false}, {"String", false}, {"", false},
      {"INT64 ", false}, {"NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto type = ConvertDSType(c.name);
    EXPECT_EQ(type.ok(), c.type_known);
    if (!type.ok()) {
      EXPECT_EQ(type.record()->sql_state, "HY000");
      EXPECT_EQ(type.record()->message,
                std::string("Invalid Data Type: ") + c.name);
    }
    // "NULL" has a value type but no SQL type.
    auto sql_type = GetSQLDataType(c.name, false);
    ASSERT_FALSE(sql_type.ok());
    EXPECT_EQ(sql_type.record()->message,
              std::string("Invalid Data Type: ") + c.name);
  }
  EXPECT_EQ(*ConvertDSType("NULL"), DSType::kNull);
}

TEST(ServiceTypesTest, TypeNamesRoundTripAndOutOfRangeNumbersFail) {
  // Covers the 18 enumerator values, 0 to 17. Aliases such as "INTEGER" do not appear, because
  // `GetDataTypeInStr` returns the one name stored for each type.
  for (int value = 0; value <= 17; ++value) {
    const auto type = static_cast<DSType>(value);
    auto name = GetDataTypeInStr(type);
    ASSERT_TRUE(name.ok()) << value;
    EXPECT_EQ(*ConvertDSType(*name), type) << *name;
  }
  // -1 and 18 lie directly outside the valid range, so they catch a bound that is off by one.
  for (int value : {-1, 18, 1000}) {
    auto name = GetDataTypeInStr(static_cast<DSType>(value));
    ASSERT_FALSE(name.ok());
    EXPECT_EQ(name.record()->sql_state, "HY000");
    EXPECT_EQ(name.record()->message,
              "Invalid TW Data Type: " + std::to_string(value));
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
