/*
 * Checks the type rows from both sides: the grouped table for order, lookup and completeness, and
 * the flat array for rules that hold across rows. The last test restates each row in plain ODBC
 * numbers, so a changed constant or a swapped column shows up as a mismatch. Tests that look up a
 * row go through FindTypeInfoGroup and then search the group by name, so they exercise the lookup
 * as well as the data. Adding or changing a type means updating the expected lists here too.
 */
#include "cloud/odbc/tw_driver/internal/constants/type_info.h"

#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// SQLGetTypeInfo(SQL_ALL_TYPES) returns the rows ordered by DATA_TYPE and,
// within a type, by name: the order of walking the table.
TEST(TypeInfoTest, WalkIsOrderedByDataTypeThenName) {
  std::vector<std::string> names;
  // The lowest 16-bit value, so the first key passes the strict comparison below.
  SQLSMALLINT previous_type = -32768;
  for (const auto& [sql_type, group] : TypeInfoTable()) {
    EXPECT_GT(sql_type, previous_type);
    previous_type = sql_type;
    for (const auto& [name, info] : group) {
      // The record must agree with both map keys it is filed under, since callers may read either.
      EXPECT_EQ(info.data_type, sql_type) << name;
      EXPECT_EQ(info.type_name, name);
      names.emplace_back(name);
    }
  }
  // The type codes explain the order: BOOL is -7, INT64 -5, BYTES -3, the numerics 2, FLOAT64 8,
  // the text types 12, DATE 91, TIME 92 and the two timestamps 93. Names sort only within one
  // code, which is why BIGNUMERIC precedes NUMERIC and DATETIME precedes TIMESTAMP.
  EXPECT_THAT(names,
              ElementsAre("BOOL", "INT64", "BYTES", "BIGNUMERIC", "NUMERIC",
                          "FLOAT64", "ARRAY", "GEOGRAPHY", "INTERVAL", "JSON",
                          "RANGE", "STRING", "STRUCT", "DATE", "TIME",
                          "DATETIME", "TIMESTAMP"));
}

// Covers each type that has a group, with its full list of names, and several that must have none.
// SQL_WVARCHAR is among the latter: text is filed under SQL_VARCHAR alone.
TEST(TypeInfoTest, LookupBySqlType) {
  struct Case {
    SQLSMALLINT sql_type;
    std::vector<std::string> names;  // empty: no group
  } const cases[] = {
      {SQL_BIT, {"BOOL"}},
      {SQL_BIGINT, {"INT64"}},
      {SQL_VARBINARY, {"BYTES"}},
      {SQL_NUMERIC, {"BIGNUMERIC", "NUMERIC"}},
      {SQL_DOUBLE, {"FLOAT64"}},
      {SQL_VARCHAR,
       {"ARRAY", "GEOGRAPHY", "INTERVAL", "JSON", "RANGE", "STRING",
        "STRUCT"}},
      {SQL_TYPE_DATE, {"DATE"}},
      {SQL_TYPE_TIME, {"TIME"}},
      {SQL_TYPE_TIMESTAMP, {"DATETIME", "TIMESTAMP"}},
      {SQL_INTEGER, {}},
      {SQL_SMALLINT, {}},
      {SQL_TINYINT, {}},
      {SQL_WVARCHAR, {}},
      {SQL_ALL_TYPES, {}},
      {SQL_DATE, {}},  // the ODBC 2.x code is not the concise type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql_type);
    const TypeInfoGroup* group = FindTypeInfoGroup(c.sql_type);
    // Leaves the iteration here, as there is no group to read names from.
    if (c.names.empty()) {
      EXPECT_EQ(group, nullptr);
      continue;
    }
    // ASSERT rather than EXPECT, because the loop below dereferences the pointer.
    ASSERT_NE(group, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : *group) names.emplace_back(entry.first);
    EXPECT_THAT(names, ElementsAreArray(c.names));
  }
}

// Compares the array with the table in both directions: each record must be found under its own
// type, and the table must hold no more rows than the array.
TEST(TypeInfoTest, EveryRecordIsInTheTableOnce) {
  std::set<std::string> names;
  std::size_t grouped = 0;
  for (const auto& entry : TypeInfoTable()) grouped += entry.second.size();
  for (const TypeInfo& record : TypeInfoRecords()) {
    // The insertion reports false for a name already seen, so this also proves the names unique
    // across all types, not just within one.
    EXPECT_TRUE(names.emplace(record.type_name).second) << record.type_name;
    const TypeInfoGroup* group = FindTypeInfoGroup(record.data_type);
    ASSERT_NE(group, nullptr) << record.type_name;
    EXPECT_EQ(group->count(record.type_name), 1u) << record.type_name;
  }
  // All 17 uniquely named records were found above, so an equal total rules out an additional row.
  EXPECT_EQ(grouped, TypeInfoRecords().size());
}

TEST(TypeInfoTest, ColumnsFixedForEveryRecord) {
  for (const TypeInfo& record : TypeInfoRecords()) {
    SCOPED_TRACE(std::string(record.type_name));
    EXPECT_EQ(record.local_type_name, record.type_name);
    EXPECT_EQ(record.unsigned_attribute, 0);
    EXPECT_EQ(record.auto_unique_value, 0);
    EXPECT_EQ(record.interval_precision, 0);
    // Equality is allowed: NUMERIC has 9 and 9, most rows 0 and 0.
    EXPECT_LE(record.minimum_scale, record.maximum_scale);
    EXPECT_TRUE(record.num_prec_radix == 2 || record.num_prec_radix == 10);
    // The verbose type of a datetime type is SQL_DATETIME; every other
    // type is its own verbose type.
    const bool is_datetime = record.data_type == SQL_TYPE_DATE ||
                             record.data_type == SQL_TYPE_TIME ||
                             record.data_type == SQL_TYPE_TIMESTAMP;
    EXPECT_EQ(record.sql_data_type,
              is_datetime ? SQL_DATETIME : record.data_type);
    // Literal prefix and suffix come as a pair; a type has both or neither.
    EXPECT_EQ(record.literal_prefix.has_value(),
              record.literal_suffix.has_value());
  }
}

// Picks out the rows that depart from the common pattern, with INT64 as a plain one for
// comparison. The numbers are ODBC's: a nullable of 1 is SQL_NULLABLE, and the 0 of ARRAY is
// SQL_NO_NULLS.
TEST(TypeInfoTest, SpecialRows) {
  struct Case {
    const char* name;
    SQLSMALLINT sql_type;
    std::optional<absl::string_view> prefix;
    std::optional<absl::string_view> create_params;
    SQLSMALLINT nullable;
    SQLSMALLINT fixed_prec_scale;
    SQLSMALLINT minimum_scale;
    SQLSMALLINT maximum_scale;
  } const cases[] = {
      {"INT64", SQL_BIGINT, std::nullopt, std::nullopt, 1, 0, 0, 0},
      {"FLOAT64", SQL_DOUBLE, "\"", std::nullopt, 1, 0, 0, 0},
      {"TIMESTAMP", SQL_TYPE_TIMESTAMP, "\"", std::nullopt, 1, 0, 0, 6},
      {"DATETIME", SQL_TYPE_TIMESTAMP, "'", std::nullopt, 1, 0, 0, 0},
      {"BYTES", SQL_VARBINARY, "0x'", std::nullopt, 1, 0, 0, 0},
      {"ARRAY", SQL_VARCHAR, "'", std::nullopt, 0, 0, 0, 0},
      {"NUMERIC", SQL_NUMERIC, "'", "PRECISION,SCALE", 1, 1, 9, 9},
      {"BIGNUMERIC", SQL_NUMERIC, "'", "PRECISION,SCALE", 1, 1, 38, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TypeInfoGroup* group = FindTypeInfoGroup(c.sql_type);
    ASSERT_NE(group, nullptr);
    // The name alone does not identify the group, so the case supplies the SQL type: TIMESTAMP and
    // DATETIME share one and are told apart here.
    auto it = group->find(c.name);
    ASSERT_NE(it, group->end());
    const TypeInfo& info = it->second;
    // Comparing optionals also tells an absent text from an empty one: std::nullopt equals only
    // another empty optional.
    EXPECT_EQ(info.literal_prefix, c.prefix);
    EXPECT_EQ(info.create_params, c.create_params);
    EXPECT_EQ(info.nullable, c.nullable);
    EXPECT_EQ(info.fixed_prec_scale, c.fixed_prec_scale);
    EXPECT_EQ(info.minimum_scale, c.minimum_scale);
    EXPECT_EQ(info.maximum_scale, c.maximum_scale);
  }
  // Only the two numeric types take creation parameters or a fixed scale.
  std::vector<std::string> with_params;
  for (const TypeInfo& record : TypeInfoRecords()) {
    // The optional is tested for presence, not for content.
    if (record.create_params || record.fixed_prec_scale) {
      with_params.emplace_back(record.type_name);
    }
  }
  // The array is walked in definition order, so NUMERIC comes first here, the reverse of the
  // table's order.
  EXPECT_THAT(with_params, ElementsAre("NUMERIC", "BIGNUMERIC"));
}

// Every record column by column, in ODBC numbers. Absent texts are nullopt;
// UNSIGNED_ATTRIBUTE, AUTO_UNIQUE_VALUE and INTERVAL_PRECISION are checked
// above.
TEST(TypeInfoTest, EveryRecordColumnByColumn) {
  using Text = std::optional<absl::string_view>;
  const Text none = std::nullopt;
  const Text dq = "\"";
  const Text sq = "'";
  struct Case {
    const char* name;
    // Plain int holds both the 16-bit and the 32-bit columns, so the cases need no casts; only the
    // lookup below narrows data_type back to SQLSMALLINT.
    int data_type, column_size;
    Text prefix, suffix, create_params;
    int nullable, case_sensitive, searchable, fixed_prec_scale;
    // For DATE these read 0, 0, 9, 1: no scale, the verbose type SQL_DATETIME, and the subcode for
    // a date, while its data_type is 91.
    int minimum_scale, maximum_scale, sql_data_type, sql_datetime_sub;
    int num_prec_radix;
  } const cases[] = {
      {"INT64", -5, 19, none, none, none, 1, 0, 2, 0, 0, 0, -5, 0, 10},
      {"BOOL", -7, 1, none, none, none, 1, 0, 2, 0, 0, 0, -7, 0, 10},
      {"DATE", 91, 10, none, none, none, 1, 0, 2, 0, 0, 0, 9, 1, 10},
      {"FLOAT64", 8, 53, dq, dq, none, 1, 0, 2, 0, 0, 0, 8, 1, 2},
      {"TIME", 92, 15, dq, dq, none, 1, 0, 3, 0, 0, 0, 9, 2, 2},
      {"TIMESTAMP", 93, 26, dq, dq, none, 1, 0, 3, 0, 0, 6, 9, 3, 2},
      {"DATETIME", 93, 26, sq, sq, none, 1, 0, 3, 0, 0, 0, 9, 3, 2},
      {"BYTES", -3, 16384, "0x'", sq, none, 1, 0, 2, 0, 0, 0, -3, 3, 2},
      {"STRING", 12, 16384, sq, sq, none, 1, 1, 3, 0, 0, 0, 12, 3, 2},
      {"ARRAY", 12, 16384, sq, sq, none, 0, 1, 0, 0, 0, 0, 12, 3, 2},
      {"STRUCT", 12, 16384, sq, sq, none, 1, 1, 0, 0, 0, 0, 12, 3, 2},
      {"INTERVAL", 12, 16384, sq, sq, none, 1, 0, 3, 0, 0, 0, 12, 3, 2},
      {"JSON", 12, 16384, sq, sq, none, 1, 0, 3, 0, 0, 0, 12, 3, 2},
      {"GEOGRAPHY", 12, 16384, sq, sq, none, 1, 1, 0, 0, 0, 0, 12, 3, 2},
      {"RANGE", 12, 16384, sq, sq, none, 1, 0, 3, 0, 0, 0, 12, 0, 2},
      {"NUMERIC", 2, 38, sq, sq, "PRECISION,SCALE", 1, 0, 2, 1, 9, 9, 2, 3,
       10},
      {"BIGNUMERIC", 2, 77, sq, sq, "PRECISION,SCALE", 1, 0, 2, 1, 38, 38, 2,
       3, 10},
  };
  // Fails as soon as a record is added without a case here; otherwise the loop, which walks the
  // cases, would pass over the new record unnoticed.
  ASSERT_EQ(TypeInfoRecords().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TypeInfoGroup* group =
        FindTypeInfoGroup(static_cast<SQLSMALLINT>(c.data_type));
    ASSERT_NE(group, nullptr);
    auto it = group->find(c.name);
    ASSERT_NE(it, group->end());
    const TypeInfo& info = it->second;
    // The lookup used the map key; this checks the field stored in the record itself.
    EXPECT_EQ(info.data_type, c.data_type);
    EXPECT_EQ(info.column_size, c.column_size);
    EXPECT_EQ(info.literal_prefix, c.prefix);
    EXPECT_EQ(info.literal_suffix, c.suffix);
    EXPECT_EQ(info.create_params, c.create_params);
    EXPECT_EQ(info.nullable, c.nullable);
    EXPECT_EQ(info.case_sensitive, c.case_sensitive);
    EXPECT_EQ(info.searchable, c.searchable);
    EXPECT_EQ(info.fixed_prec_scale, c.fixed_prec_scale);
    EXPECT_EQ(info.minimum_scale, c.minimum_scale);
    EXPECT_EQ(info.maximum_scale, c.maximum_scale);
    EXPECT_EQ(info.sql_data_type, c.sql_data_type);
    EXPECT_EQ(info.sql_datetime_sub, c.sql_datetime_sub);
    EXPECT_EQ(info.num_prec_radix, c.num_prec_radix);
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
