/*
 * Pins down both attribute tables, alone and against each other. A small helper applies the
 * settable-values table to an attribute and a value, and a table of cases covers its three
 * outcomes. Other tests compare sizes, keys and finally the full contents, so an entry that is
 * added, dropped or changed makes at least one of them fail.
 */
#include "cloud/odbc/tw_driver/internal/constants/statement_attributes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The check that runs before a map attribute is stored.
enum class Verdict { kAccepted, kNoSuchAttribute, kValueRefused };

// The order of the steps matters: a missing key is ruled out before the list is read, and an empty
// list is accepted before the search, which would find nothing in it and refuse every value.
Verdict Check(SQLINTEGER attribute, SQLULEN value) {
  const auto& accepted = AcceptedStatementAttributeValues();
  auto it = accepted.find(attribute);
  if (it == accepted.end()) return Verdict::kNoSuchAttribute;
  if (it->second.empty()) return Verdict::kAccepted;
  return std::find(it->second.begin(), it->second.end(), value) !=
                 it->second.end()
             ? Verdict::kAccepted
             : Verdict::kValueRefused;
}

TEST(StatementAttributesTest, NewStatementDefaults) {
  const auto& defaults = DefaultStatementAttributes();
  EXPECT_EQ(defaults.size(), 14u);
  for (const auto& [attribute, value] : defaults) {
    // The constants behind these three, SQL_CONCUR_READ_ONLY, SQL_RD_ON and SQL_TRUE, equal 1; the
    // other eleven defaults are 0.
    const bool is_one = attribute == SQL_ATTR_CONCURRENCY ||
                        attribute == SQL_ATTR_RETRIEVE_DATA ||
                        attribute == SQL_ATTR_ENABLE_AUTO_IPD;
    EXPECT_EQ(value, is_one ? 1u : 0u) << attribute;
  }
}

TEST(StatementAttributesTest, AcceptedValues) {
  // 2^32, which needs an SQLULEN wider than 32 bits. Cut to 32 bits it becomes 0, the value of
  // SQL_CURSOR_FORWARD_ONLY, so a narrowed comparison would wrongly accept it as a cursor type.
  // For SQL_ATTR_MAX_ROWS, which takes any value, it is accepted.
  const SQLULEN kHigh = SQLULEN{1} << 32;  // zero in its low 32 bits
  struct Case {
    SQLINTEGER attribute;
    SQLULEN value;
    Verdict verdict;
  } const cases[] = {
      {SQL_ATTR_QUERY_TIMEOUT, 86400, Verdict::kAccepted},
      {SQL_ATTR_MAX_ROWS, kHigh, Verdict::kAccepted},
      {SQL_ATTR_MAX_LENGTH, 7, Verdict::kAccepted},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, Verdict::kAccepted},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, Verdict::kValueRefused},
      // A value must be compared at full width, not cut to 32 bits.
      {SQL_ATTR_CURSOR_TYPE, kHigh, Verdict::kValueRefused},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, Verdict::kAccepted},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, Verdict::kValueRefused},
      {SQL_ATTR_NOSCAN, SQL_NOSCAN_ON, Verdict::kAccepted},
      {SQL_ATTR_NOSCAN, 2, Verdict::kValueRefused},
      {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, Verdict::kAccepted},
      {SQL_ATTR_RETRIEVE_DATA, SQL_RD_OFF, Verdict::kValueRefused},
      {SQL_ATTR_USE_BOOKMARKS, SQL_UB_ON, Verdict::kValueRefused},
      {SQL_ATTR_ENABLE_AUTO_IPD, SQL_FALSE, Verdict::kAccepted},
      {SQL_ATTR_METADATA_ID, SQL_TRUE, Verdict::kAccepted},
      {SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE, Verdict::kValueRefused},
      {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, Verdict::kAccepted},
      {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED, Verdict::kValueRefused},
      {SQL_ATTR_ROW_NUMBER, 0, Verdict::kNoSuchAttribute},
      {SQL_ATTR_SIMULATE_CURSOR, 0, Verdict::kNoSuchAttribute},
      {SQL_ATTR_ROW_ARRAY_SIZE, 1, Verdict::kNoSuchAttribute},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.attribute, c.value), c.verdict)
        << "attribute " << c.attribute << " value " << c.value;
  }
}

// Every attribute that can be set has a starting value.
TEST(StatementAttributesTest, SettableAttributesHaveDefaults) {
  // The reverse does not hold: SQL_ATTR_ROW_NUMBER has a default but cannot be set, hence 13
  // entries here against 14 defaults.
  for (const auto& entry : AcceptedStatementAttributeValues()) {
    EXPECT_EQ(DefaultStatementAttributes().count(entry.first), 1u)
        << entry.first;
  }
  EXPECT_EQ(AcceptedStatementAttributeValues().size(), 13u);
}

// Both maps by ODBC attribute number, the accepted values in stored order.
TEST(StatementAttributesTest, TablesByAttributeNumber) {
  // Plain numbers instead of the ODBC names make this an independent check: a wrong constant in
  // the table cannot be repeated here by the same name.
  const std::map<SQLINTEGER, SQLULEN> defaults = {
      {0, 0},  {1, 0},  {2, 0},      {3, 0},  {4, 0},  {6, 0},  {7, 1},
      {11, 1}, {12, 0}, {14, 0},     {15, 1}, {10014, 0}, {-1, 0}, {-2, 0},
  };
  EXPECT_EQ(DefaultStatementAttributes(), defaults);
  // Vectors compare element by element, so order counts: attributes 15 and 10014 list 1 before 0,
  // and swapping them fails the test. Attribute 14, the row number, is absent.
  const std::map<SQLINTEGER, std::vector<SQLULEN>> accepted = {
      {0, {}},     {1, {}},        {2, {0, 1}},     {3, {}},   {4, {0, 1}},
      {6, {0}},    {7, {1}},       {11, {1}},       {12, {0}}, {15, {1, 0}},
      {10014, {1, 0}}, {-1, {0}}, {-2, {1}},
  };
  EXPECT_EQ(AcceptedStatementAttributeValues(), accepted);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
