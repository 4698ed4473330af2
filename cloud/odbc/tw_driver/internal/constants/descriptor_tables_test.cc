// Descriptor type codes and the fields readable and settable per descriptor
// category.
#include <iterator>
#include <set>
#include <vector>

#include "cloud/odbc/tw_driver/internal/constants/descriptor_fields.h"
#include "cloud/odbc/tw_driver/internal/constants/descriptor_types.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Looks up each code in both tables, mixing SQL and C names because a match on either column
// counts. The verbose codes SQL_DATETIME and SQL_INTERVAL must miss, since the tables hold concise
// types only. 114 lies one past the last interval type, 113.
TEST(DescriptorTypesTest, ConciseTypeLookup) {
  struct Case {
    SQLSMALLINT type;
    bool datetime;  // found in the datetime table
    bool interval;  // found in the interval table
    // Zero in the rows that expect no match is a filler and is never compared.
    SQLSMALLINT code;
  } const cases[] = {
      {SQL_INTERVAL_YEAR, false, true, SQL_CODE_YEAR},
      {SQL_C_INTERVAL_MINUTE_TO_SECOND, false, true,
       SQL_CODE_MINUTE_TO_SECOND},
      {SQL_INTERVAL_MONTH, false, true, SQL_CODE_MONTH},
      {SQL_TYPE_DATE, true, false, SQL_CODE_DATE},
      {SQL_C_TYPE_TIME, true, false, SQL_CODE_TIME},
      {SQL_TYPE_TIMESTAMP, true, false, SQL_CODE_TIMESTAMP},
      {SQL_DATETIME, false, false, 0},
      {SQL_INTERVAL, false, false, 0},
      {SQL_VARCHAR, false, false, 0},
      {114, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ConciseTypeEntry* datetime =
        FindConciseType(kDatetimeConciseTypes, c.type);
    const ConciseTypeEntry* interval =
        FindConciseType(kIntervalConciseTypes, c.type);
    EXPECT_EQ(datetime != nullptr, c.datetime);
    EXPECT_EQ(interval != nullptr, c.interval);
    // No code is expected in both tables, so at most one pointer is set; if both were, the checks
    // above would already have failed.
    const ConciseTypeEntry* found = datetime ? datetime : interval;
    // Rows such as SQL_VARCHAR match nothing, and the pointer must not be dereferenced for them.
    if (found != nullptr) {
      EXPECT_EQ(found->datetime_interval_code, c.code);
    }
  }
}

TEST(DescriptorTypesTest, ConciseCodesPairUp) {
  std::set<SQLSMALLINT> codes;
  for (const ConciseTypeEntry& entry : kIntervalConciseTypes) {
    // Equal columns let one lookup serve both SQL and C type codes.
    EXPECT_EQ(entry.sql_type, entry.c_type);
    // The type follows from its interval code: minute to second has code 13 and type 113.
    EXPECT_EQ(entry.sql_type, 100 + entry.datetime_interval_code);
    codes.insert(entry.datetime_interval_code);
  }
  // Fewer distinct codes than entries would mean that two interval types share a code.
  EXPECT_EQ(codes.size(), kIntervalConciseTypes.size());
  for (const ConciseTypeEntry& entry : kDatetimeConciseTypes) {
    EXPECT_EQ(entry.sql_type, entry.c_type);
    // The datetime types use a base of 90, so a timestamp with code 3 has type 93.
    EXPECT_EQ(entry.sql_type, 90 + entry.datetime_interval_code);
  }
}

// Datetime and interval codes are only in the concise tables.
TEST(DescriptorTypesTest, PlainListsHoldNoConciseTypes) {
  // Keeps the plain lists and the concise tables disjoint, so a code is described in one place. A
  // type added to both would be reported here with its number.
  for (SQLSMALLINT code : kValidDescriptorCTypes) {
    EXPECT_EQ(FindConciseType(kDatetimeConciseTypes, code), nullptr) << code;
    EXPECT_EQ(FindConciseType(kIntervalConciseTypes, code), nullptr) << code;
  }
  for (SQLSMALLINT code : kValidDescriptorSqlTypes) {
    EXPECT_EQ(FindConciseType(kDatetimeConciseTypes, code), nullptr) << code;
    EXPECT_EQ(FindConciseType(kIntervalConciseTypes, code), nullptr) << code;
  }
  std::set<SQLSMALLINT> sql_types(kValidDescriptorSqlTypes.begin(),
                                  kValidDescriptorSqlTypes.end());
  // The list has 20 entries, so 20 distinct values means that none is repeated.
  EXPECT_EQ(sql_types.size(), 20u);
  std::set<SQLSMALLINT> c_types(kValidDescriptorCTypes.begin(),
                                kValidDescriptorCTypes.end());
  EXPECT_EQ(c_types.size(), 16u);  // SQL_C_VARBOOKMARK is SQL_C_BINARY
  EXPECT_TRUE(ContainsTypeCode(kValidDescriptorCTypes, SQL_C_GUID));
  // SQL_C_LONG is a code of its own, different from the SQL_C_SLONG and SQL_C_ULONG that the list
  // holds, so listing those two does not admit it.
  EXPECT_FALSE(ContainsTypeCode(kValidDescriptorCTypes, SQL_C_LONG));
  EXPECT_FALSE(ContainsTypeCode(kValidDescriptorSqlTypes, SQL_TYPE_DATE));
}

// Samples each category with fields that are readable only, settable only, both or neither. The
// parameter descriptor's SQL_DESC_DATA_PTR is the settable-only case, and categories 3 and -1
// check that unknown categories are refused for both operations.
TEST(DescriptorFieldsTest, FieldsByCategory) {
  constexpr std::int32_t kApp = kApplicationDescriptorCategory;
  constexpr std::int32_t kIrd = kImplementationRowDescriptorCategory;
  constexpr std::int32_t kIpd = kImplementationParamDescriptorCategory;
  struct Case {
    std::int32_t category;
    SQLSMALLINT field;
    bool readable;
    bool settable;
  } const cases[] = {
      {kApp, SQL_DESC_ALLOC_TYPE, true, false},
      {kApp, SQL_DESC_DATA_PTR, true, true},
      {kApp, SQL_DESC_OCTET_LENGTH_PTR, true, true},
      {kApp, SQL_DESC_NAME, false, false},
      {kApp, SQL_DESC_ROWS_PROCESSED_PTR, false, false},
      {kIrd, SQL_DESC_ARRAY_STATUS_PTR, true, true},
      {kIrd, SQL_DESC_ROWS_PROCESSED_PTR, true, true},
      {kIrd, SQL_DESC_NAME, true, false},
      {kIrd, SQL_DESC_COUNT, true, false},
      {kIrd, SQL_DESC_DATA_PTR, false, false},
      {kIpd, SQL_DESC_PARAMETER_TYPE, true, true},
      {kIpd, SQL_DESC_DATA_PTR, false, true},
      {kIpd, SQL_DESC_UNSIGNED, true, false},
      {kIpd, SQL_DESC_BASE_TABLE_NAME, false, false},
      {3, SQL_DESC_COUNT, false, false},
      {-1, SQL_DESC_COUNT, false, false},
  };
  for (const Case& c : cases) {
    // Adds the category and field to a failure message, since the two expectations below print
    // only booleans.
    SCOPED_TRACE(testing::Message() << c.category << "/" << c.field);
    EXPECT_EQ(IsReadableDescriptorField(c.category, c.field), c.readable);
    EXPECT_EQ(IsSettableDescriptorField(c.category, c.field), c.settable);
  }
  EXPECT_THAT(SettableDescriptorFields().at(kIrd),
              UnorderedElementsAre(SQL_DESC_ARRAY_STATUS_PTR,
                                   SQL_DESC_ROWS_PROCESSED_PTR));
}

TEST(DescriptorFieldsTest, ListsHaveNoDuplicates) {
  struct Case {
    // Holding a reference is fine because both maps live until the process ends.
    const DescriptorFieldMap& map;
    std::int32_t category;
    std::size_t size;
  } const cases[] = {
      {ReadableDescriptorFields(), 0, 18}, {ReadableDescriptorFields(), 1, 33},
      {ReadableDescriptorFields(), 2, 22}, {SettableDescriptorFields(), 0, 17},
      {SettableDescriptorFields(), 1, 2},  {SettableDescriptorFields(), 2, 16},
  };
  for (const Case& c : cases) {
    const auto& fields = c.map.at(c.category);
    std::set<SQLSMALLINT> unique(fields.begin(), fields.end());
    // The two checks complement each other: replacing one field by a copy of another keeps the
    // size at 18, say, but shrinks the set to 17.
    EXPECT_EQ(fields.size(), c.size) << c.category;
    EXPECT_EQ(unique.size(), fields.size()) << c.category;
  }
}

// The type lists and concise-type tables in stored order, in ODBC numbers.
TEST(DescriptorTypesTest, StoredOrderByNumber) {
  // Plain numbers make the check independent of the macro names used in the table, so picking a
  // wrong macro there shows up. The repeated -2 is the code shared by two of the entries.
  EXPECT_THAT(kValidDescriptorCTypes,
              ElementsAre(1, -8, -15, -17, -16, -18, 7, 8, -7, -26, -28, -25,
                          -27, -2, -2, 2, -11));
  EXPECT_THAT(kValidDescriptorSqlTypes,
              ElementsAre(1, 12, -1, -8, -9, -10, 3, 2, 5, 4, 7, 6, 8, -7, -6,
                          -5, -2, -3, -4, -11));
  // Entries are copied into vectors of int because ConciseTypeEntry defines no equality and
  // ElementsAre needs a container.
  std::vector<std::vector<int>> datetime;
  for (const ConciseTypeEntry& e : kDatetimeConciseTypes) {
    datetime.push_back({e.sql_type, e.c_type, e.datetime_interval_code});
  }
  EXPECT_THAT(datetime, ElementsAre(ElementsAre(91, 91, 1),
                                    ElementsAre(92, 92, 2),
                                    ElementsAre(93, 93, 3)));
  std::vector<std::vector<int>> interval;
  for (const ConciseTypeEntry& e : kIntervalConciseTypes) {
    interval.push_back({e.sql_type, e.c_type, e.datetime_interval_code});
  }
  // The stored order is not numeric: month (2) comes before year (1), and year to month (7) before
  // day (3). The two type columns are derived by adding 100, so the second row must be 101, 101,
  // 1.
  const int kIntervalCodes[] = {2, 1, 7, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
  // This has to stop the test on a mismatch, because the loop indexes kIntervalCodes up to the
  // table's size and would read past its end if the table were longer.
  ASSERT_EQ(interval.size(), std::size(kIntervalCodes));
  for (std::size_t i = 0; i < interval.size(); ++i) {
    EXPECT_THAT(interval[i],
                ElementsAre(100 + kIntervalCodes[i], 100 + kIntervalCodes[i],
                            kIntervalCodes[i]))
        << i;
  }
}

// The field lists of both maps in stored order, in ODBC numbers.
TEST(DescriptorFieldsTest, StoredOrderByNumber) {
  // Map equality compares each vector element by element, so moving a field within its list fails,
  // as does an extra or missing category.
  const DescriptorFieldMap readable = {
      {0, {1099, 20, 21, 24, 25, 1001, 2, 1010, 1007, 26, 1009, 1003, 32,
           1013, 1004, 1005, 1006, 1002}},
      {1, {1099, 21, 1001, 34, 11, 22, 23, 12, 17, 2, 1007, 26, 6, 9, 18,
           1003, 27, 28, 29, 1011, 1008, 32, 1013, 1005, 1006, 16, 13, 15,
           1002, 14, 1012, 8, 10}},
      {2, {1099, 21, 1001, 34, 12, 2, 1007, 26, 9, 1003, 29, 1011, 1008, 32,
           1013, 33, 1005, 1006, 1002, 14, 1012, 8}},
  };
  // 1010, SQL_DESC_DATA_PTR, appears here under category 2 but not in the readable map above. That
  // difference is expected, so the lists should not be aligned by copying one over the other.
  const DescriptorFieldMap settable = {
      {0, {20, 21, 24, 25, 1001, 2, 1010, 1007, 26, 1009, 1003, 32, 1013,
           1004, 1005, 1006, 1002}},
      {1, {21, 34}},
      {2, {21, 1001, 34, 2, 1010, 1007, 26, 1003, 1011, 32, 1013, 33, 1005,
           1006, 1002, 1012}},
  };
  EXPECT_EQ(ReadableDescriptorFields(), readable);
  EXPECT_EQ(SettableDescriptorFields(), settable);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
