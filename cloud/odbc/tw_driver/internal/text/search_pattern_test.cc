/*
 * Checks pattern conversion, matching, escaping and argument validation, mostly through tables of
 * cases. Each table has a struct for its rows, a fixture parameterised on that struct and one test
 * body that runs for each row. Two single tests cover the round trip of an escaped name and an
 * argument that does not compile. The name in a row becomes the suffix of the test name, so it
 * must be unique in its table and hold only characters valid in a test name.
 */
#include "cloud/odbc/tw_driver/internal/text/search_pattern.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The strings are C++ literals, so "a\\%b" stands for the four bytes a\%b.
struct RegexCase {
  const char* name;
  std::string pattern;
  std::string regex;
};

class SearchPatternToRegexTest : public ::testing::TestWithParam<RegexCase> {};

TEST_P(SearchPatternToRegexTest, Converts) {
  EXPECT_EQ(SearchPatternToRegex(GetParam().pattern), GetParam().regex);
}

// The expected text depends on which bytes QuoteMeta escapes: "%" gets a backslash but "_" does
// not, so the escaped percent gives a\%b while the escaped underscore gives plain a_b.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPatternToRegexTest,
    ::testing::Values(
        RegexCase{"Wildcards", "a%b_", "a.*b."},
        RegexCase{"EscapedPercent", "a\\%b", "a\\%b"},
        RegexCase{"EscapedUnderscore", "a\\_b", "a_b"},
        RegexCase{"TrailingBackslashDropped", "ab\\", "ab"},
        RegexCase{"EscapedBackslash", "a\\\\b", "a\\\\b"},
        RegexCase{"RegexSyntaxQuoted", "t.(x)*", "t\\.\\(x\\)\\*"},
        RegexCase{"Utf8Kept", "\xC3\xA9%", "\xC3\xA9.*"}),
    [](const auto& info) { return std::string(info.param.name); });

// One matcher is built from the text and flag, then tried against both lists of names.
struct MatchCase {
  const char* name;
  std::string text;
  SQLULEN identifier_flag;
  std::vector<std::string> matching;
  std::vector<std::string> not_matching;
};

class MatcherTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatcherTest, MatchesWholeNames) {
  const auto& c = GetParam();
  auto matcher = MakeSearchPatternMatcher(c.text, c.identifier_flag);
  // Must be an ASSERT, since the loops below dereference the matcher.
  ASSERT_TRUE(matcher.ok()) << matcher.record()->message;
  for (const auto& name : c.matching) {
    // The expressions carry no anchors, so whole-name matching comes from FullMatch. A partial
    // match would accept "xab1" for a%b_, which the table lists as not matching.
    EXPECT_TRUE(RE2::FullMatch(name, **matcher)) << name;
  }
  for (const auto& name : c.not_matching) {
    EXPECT_FALSE(RE2::FullMatch(name, **matcher)) << name;
  }
}

// The UTF-8 name in PatternWildcards shows "_" taking a two-byte character as one. Its literal is
// split before "b" because b is a hex digit and would otherwise be read as part of the \xA9
// escape. "ab" fails there since "_" needs one character after the b.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatcherTest,
    ::testing::Values(
        MatchCase{"IdentifierIgnoresCaseAndTrailingBlanks", "MyTable   ",
                  SQL_TRUE, {"mytable", "MYTABLE", "MyTable"},
                  {"MyTable   ", "MyTables", "xMyTable"}},
        MatchCase{"IdentifierIsLiteral", "a.b(c)*", SQL_TRUE,
                  {"a.b(c)*", "A.B(C)*"}, {"axb(c)", "a.bc", "a.b(c)ccc"}},
        MatchCase{"IdentifierWildcardsAreLiteral", "my_t%", SQL_TRUE,
                  {"my_t%", "MY_T%"}, {"myxt%", "my_table"}},
        MatchCase{"PatternIsCaseSensitive", "MyTable", SQL_FALSE, {"MyTable"},
                  {"mytable", "MYTABLE"}},
        MatchCase{"PatternWildcards", "a%b_", SQL_FALSE,
                  {"ab1", "axxxbz", "a\xC3\xA9" "b\xC3\xA9"}, {"ab", "xab1"}},
        MatchCase{"PatternDotIsLiteral", "t.x", SQL_FALSE, {"t.x"}, {"tax"}},
        MatchCase{"PatternParenthesesAreLiteral", "f(%", SQL_FALSE,
                  {"f(", "f(1)"}, {"f"}},
        MatchCase{"EscapedWildcards", "a\\%\\_", SQL_FALSE, {"a%_"},
                  {"abc", "a%x"}},
        MatchCase{"OtherFlagValueIsPattern", "a%", 2, {"abc"}, {"b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The name holds both wildcards, a backslash and a dot. The first rejected name differs only where
// "_" would act as a wildcard, the second only where an unquoted "." would match any character.
TEST(MatcherTest, EscapedNameMatchesOnlyItself) {
  const std::string name = "my_tab%1\\x.y";
  const std::string pattern = EscapeSearchPattern(name);
  EXPECT_EQ(EscapeSearchPattern("my_tab%1"), "my\\_tab\\%1");
  auto matcher = MakeSearchPatternMatcher(pattern, SQL_FALSE);
  ASSERT_TRUE(matcher.ok());
  EXPECT_TRUE(RE2::FullMatch(name, **matcher));
  EXPECT_FALSE(RE2::FullMatch("myXtab%1\\x.y", **matcher));
  EXPECT_FALSE(RE2::FullMatch("my_tab%1\\xzy", **matcher));
}

// The byte 0xFF never occurs in UTF-8, and quoting leaves it in place, so compilation fails in
// both modes. Only the start of the message is compared, because RE2's own error text follows it.
TEST(MatcherTest, UncompilableArgumentIsAnError) {
  for (SQLULEN flag : {SQLULEN{SQL_TRUE}, SQLULEN{SQL_FALSE}}) {
    auto matcher = MakeSearchPatternMatcher("bad\xFF", flag);
    ASSERT_FALSE(matcher.ok()) << "flag " << flag;
    EXPECT_EQ(matcher.record()->sql_state, "HY000");
    EXPECT_THAT(matcher.record()->message,
                ::testing::StartsWith("Invalid search pattern"));
  }
}

// An empty state and message stand for success.
struct ValidateCase {
  const char* name;
  bool catalog_null, schema_null, table_null;
  SQLSMALLINT catalog_length, schema_length, table_length;
  SQLULEN metadata_id;
  std::string state;
  std::string message;
};

class ValidateTableParametersTest
    : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTableParametersTest, Checks) {
  const auto& c = GetParam();
  // The content does not matter, as validation only compares the pointers with null.
  const char text[] = "x";
  auto record = ValidateTableParameters(
      c.catalog_null ? nullptr : text, c.catalog_length,
      c.schema_null ? nullptr : text, c.schema_length,
      c.table_null ? nullptr : text, c.table_length, c.metadata_id);
  EXPECT_EQ(record.sql_state, c.state);
  EXPECT_EQ(record.message, c.message);
}

// Several rows fix the order of the checks. LengthCheckedBeforeNull passes three nulls and a
// catalog length of -1 and expects HY090, so lengths come first. NullCatalog passes three nulls
// with valid lengths and expects the catalog to be named, so the first null in argument order
// wins. NullsAllowedForPatterns has the same nulls and succeeds because the flag is SQL_FALSE.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTableParametersTest,
    ::testing::Values(
        ValidateCase{"AllGiven", false, false, false, 1, 1, 1, SQL_TRUE, "", ""},
        ValidateCase{"NtsAndZeroValid", false, false, false, SQL_NTS, 0,
                     SQL_NTS, SQL_TRUE, "", ""},
        ValidateCase{"CatalogLength", false, false, false, -1, 1, 1, SQL_FALSE,
                     "HY090",
                     "Invalid buffer length - catalog length is invalid"},
        ValidateCase{"SchemaLength", false, false, false, 1, -2, 1, SQL_FALSE,
                     "HY090", "Invalid buffer length - schema length is invalid"},
        ValidateCase{"TableLength", false, false, false, 1, 1, -100, SQL_FALSE,
                     "HY090",
                     "Invalid buffer length - table name length is invalid"},
        ValidateCase{"LengthCheckedBeforeNull", true, true, true, -1, 1, 1,
                     SQL_TRUE, "HY090",
                     "Invalid buffer length - catalog length is invalid"},
        ValidateCase{"NullsAllowedForPatterns", true, true, true, 0, 0, 0,
                     SQL_FALSE, "", ""},
        ValidateCase{"NullCatalog", true, true, true, 0, 0, 0, SQL_TRUE,
                     "HY009", "Invalid use of NULL pointer for catalog name"},
        ValidateCase{"NullSchema", false, true, false, 0, 0, 0, SQL_TRUE,
                     "HY009", "Invalid use of NULL pointer for schema name"},
        ValidateCase{"NullTable", false, false, true, 0, 0, 0, SQL_TRUE,
                     "HY009", "Invalid use of NULL pointer for table name"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
