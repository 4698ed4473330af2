/*
 * Checks the constant SQLGetInfo lookups against one another by asking each of them about the same
 * range of candidate types. A shared table reduces every lookup to a yes-or-no answer, so lookups
 * with different result types can be walked in one loop. The tests use it to show that no
 * candidate type has two owners, that each lookup knows a fixed number of types, and that text and
 * numeric types agree with IsStringInfoType. The last test reads the full error record for an
 * unknown type.
 */
#include "cloud/odbc/tw_driver/internal/catalog/info_values.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/utils.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// One lookup as the tests see it: its name for failure messages, whether its answers are text, and
// a probe telling if it knows a type.
struct Lookup {
  const char* name;
  bool text;
  std::function<bool(SQLUSMALLINT)> knows;
};

// Drops the answer and keeps only ok(), which gives lookups returning strings, 32-bit and 16-bit
// numbers one common signature.
template <typename F>
std::function<bool(SQLUSMALLINT)> Knows(F lookup) {
  return [lookup](SQLUSMALLINT type) { return lookup(type).ok(); };
}

// The order here fixes the order of the expected counts in the first test, so a new lookup needs
// its count at the same position.
const std::vector<Lookup>& Lookups() {
  // Built on the first call and never deleted, so no destructor runs for it at exit.
  static const auto* const lookups = new std::vector<Lookup>{
      {"GetCharInfoValue", true, Knows(GetCharInfoValue)},
      {"GetNoOrEmptyCharInfoValue", true, Knows(GetNoOrEmptyCharInfoValue)},
      {"GetUIntegerInfoValue", false, Knows(GetUIntegerInfoValue)},
      {"GetZeroUIntegerInfoValue", false, Knows(GetZeroUIntegerInfoValue)},
      {"GetUSmallIntInfoValue", false, Knows(GetUSmallIntInfoValue)},
      {"GetZeroUSmallIntInfoValue", false, Knows(GetZeroUSmallIntInfoValue)},
      {"GetBitmaskInfoValue", false, Knows(GetBitmaskInfoValue)},
      {"GetZeroBitmaskInfoValue", false, Knows(GetZeroBitmaskInfoValue)},
  };
  return *lookups;
}

// The information types that can exist: the core range and the X/Open one.
std::vector<SQLUSMALLINT> CandidateTypes() {
  // Gives 1100 values, 0 to 999 and 10000 to 10099; a type outside both ranges would go unnoticed
  // by the tests that use this list.
  std::vector<SQLUSMALLINT> types;
  for (int t = 0; t < 1000; ++t) types.push_back(static_cast<SQLUSMALLINT>(t));
  for (int t = 10000; t < 10100; ++t) {
    types.push_back(static_cast<SQLUSMALLINT>(t));
  }
  return types;
}

// Adding a type to a lookup's table, or removing one, changes that lookup's count and must be
// matched in the expected list.
TEST(InfoValuesTest, EveryTypeHasAtMostOneLookupAndTheRightCount) {
  std::vector<int> counts(Lookups().size(), 0);
  for (SQLUSMALLINT type : CandidateTypes()) {
    std::vector<const char*> owners;
    for (std::size_t i = 0; i < Lookups().size(); ++i) {
      if (Lookups()[i].knows(type)) {
        owners.push_back(Lookups()[i].name);
        ++counts[i];
      }
    }
    EXPECT_LE(owners.size(), 1u) << type;
  }
  // Sizes of the tables the lookups answer from.
  EXPECT_THAT(counts, ::testing::ElementsAre(19, 13, 6, 11, 17, 13, 33, 47));
}

// The wide export converts exactly the text answers (and the connection
// ones) to UTF-16; a numeric answer must never go through it.
TEST(InfoValuesTest, TextLookupsMatchTheWideFormsTextTypes) {
  const std::set<SQLUSMALLINT> connection_types = {
      SQL_DATA_SOURCE_NAME, SQL_DATABASE_NAME, SQL_DRIVER_ODBC_VER};
  for (SQLUSMALLINT type : CandidateTypes()) {
    // Connection types start as text because the worker answers them, not a lookup.
    bool text = connection_types.count(type) != 0;
    bool known = text;
    for (const Lookup& lookup : Lookups()) {
      if (lookup.knows(type)) {
        known = true;
        text = lookup.text;
      }
    }
    // SQL_XOPEN_CLI_YEAR is text to the wide form but unknown here.
    if (type == SQL_XOPEN_CLI_YEAR) continue;
    // A type with no owner is skipped, so IsStringInfoType is not held to any answer for it.
    if (known) {
      EXPECT_EQ(IsStringInfoType(type), text) << type;
    }
  }
}

TEST(InfoValuesTest, TypesOutsideTheTablesAreUnknown) {
  const SQLUSMALLINT unknown[] = {3,   4,   5,   8,   10,  12,    15,
                                  38,  43,  76,  78,  80,  83,    122,
                                  125, 126, 135, 171, 173, 10000, 10023};
  for (SQLUSMALLINT type : unknown) {
    for (const Lookup& lookup : Lookups()) {
      EXPECT_FALSE(lookup.knows(type)) << lookup.name << " " << type;
    }
  }
}

TEST(InfoValuesTest, UnknownTypeRecord) {
  auto result = GetBitmaskInfoValue(12);
  ASSERT_FALSE(result.ok());
  ASSERT_TRUE(result.record().has_value());
  EXPECT_EQ(result.record()->sql_state, "HY096");
  EXPECT_EQ(result.record()->message, "Invalid infoType: 12");
  EXPECT_EQ(result.record()->native_error, 0);
  EXPECT_EQ(result.record()->row_number, -2);
  EXPECT_EQ(result.record()->column_number, -2);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
