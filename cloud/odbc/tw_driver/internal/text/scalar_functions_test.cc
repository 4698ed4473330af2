/*
 * Checks the function table from two sides: SQL texts go through ScanSqlToken and are compared
 * with the SQL expected for the service, and the masks are compared with fixed numbers. The
 * parameterized suites run one body over rows of cases, so a new case is a new row. Because the
 * scanner is called rather than RewriteScalarFunction, the rows also cover nested clauses, text
 * around a clause and clauses inside string literals. Further rows cover procedure calls and the
 * calls that come back with a refusal.
 */
#include "cloud/odbc/tw_driver/internal/text/scalar_functions.h"

#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// `name` becomes the last part of the test's name, so gtest needs it to be unique within its
// instantiation and made of letters, digits and underscores only.
struct RewriteCase {
  const char* name;
  // The text with its braces. A call that is kept still loses them and the keyword: {fn UCASE(s)}
  // is expected as UCASE(s).
  std::string written;
  std::string service;
};

class ScalarFunctionRewriteTest : public ::testing::TestWithParam<RewriteCase> {
};

// Nested rows depend on more than one rewrite: for {fn YEAR({fn CURDATE()})} the outer call copies
// the inner clause as text, and that clause must still end up as CURRENT_DATE().
TEST_P(ScalarFunctionRewriteTest, ReachesTheServiceInItsForm) {
  // No refusal string is passed, so a row here cannot tell a call kept for lack of a form from one
  // refused for its markers. EscapeRefusalTest makes that distinction.
  EXPECT_EQ(ScanSqlToken(GetParam().written), GetParam().service);
}

// One row per advertised function whose service form differs, and a few
// kept as written.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalarFunctionRewriteTest,
    ::testing::Values(
        RewriteCase{"Convert", "{fn CONVERT(x, SQL_VARCHAR)}", "CAST(x AS STRING)"},
        RewriteCase{"ConvertLowerCase", "{fn convert(x,sql_bigint)}",
                    "CAST(x AS INT64)"},
        RewriteCase{"ConvertTimestamp", "{fn CONVERT('2024-01-31', SQL_TIMESTAMP)}",
                    "CAST('2024-01-31' AS TIMESTAMP)"},
        RewriteCase{"ConvertUnknownTypeKept", "{fn CONVERT(x, SQL_GUID)}",
                    "CONVERT(x, SQL_GUID)"},
        RewriteCase{"Ceiling", "{fn CEILING(1.5)}", "CEIL(1.5)"},
        RewriteCase{"Cot", "{fn COT(x)}", "(1 / TAN(x))"},
        RewriteCase{"Log", "{fn LOG(x)}", "LN(x)"},
        RewriteCase{"Truncate", "{fn TRUNCATE(1.26, 1)}", "TRUNC(1.26, 1)"},
        RewriteCase{"AbsKept", "{fn ABS(-1)}", "ABS(-1)"},
        RewriteCase{"ModKept", "{fn MOD(7, 3)}", "MOD(7, 3)"},
        RewriteCase{"Ltrim", "{fn LTRIM('  a')}", "LTRIM('  a', ' ')"},
        RewriteCase{"Rtrim", "{fn RTRIM(s)}", "RTRIM(s, ' ')"},
        RewriteCase{"Length", "{fn LENGTH('ab  ')}", "LENGTH(RTRIM('ab  ', ' '))"},
        RewriteCase{"Locate", "{fn LOCATE('b', 'abc')}", "STRPOS('abc', 'b')"},
        RewriteCase{"LocateFrom", "{fn LOCATE('b', 'abcb', 3)}",
                    "INSTR('abcb', 'b', 3)"},
        RewriteCase{"Substring", "{fn SUBSTRING('abc', 2, 1)}",
                    "SUBSTR('abc', 2, 1)"},
        RewriteCase{"SubstringToEnd", "{fn SUBSTRING('abc', 2)}", "SUBSTR('abc', 2)"},
        RewriteCase{"Char", "{fn CHAR(65)}", "CHR(65)"},
        RewriteCase{"CharacterLength", "{fn CHARACTER_LENGTH(s)}", "CHAR_LENGTH(s)"},
        RewriteCase{"OctetLength", "{fn OCTET_LENGTH(s)}", "BYTE_LENGTH(s)"},
        RewriteCase{"Position", "{fn POSITION('b' IN 'abc')}", "STRPOS('abc', 'b')"},
        RewriteCase{"PositionInsideWordsKept", "{fn POSITION(inx IN pin)}",
                    "STRPOS(pin, inx)"},
        RewriteCase{"Now", "{fn NOW()}", "CURRENT_TIMESTAMP()"},
        RewriteCase{"Curdate", "{fn CURDATE()}", "CURRENT_DATE()"},
        RewriteCase{"Curtime", "{fn CURTIME()}", "CURRENT_TIME()"},
        RewriteCase{"CurrentDateBare", "{fn CURRENT_DATE}", "CURRENT_DATE()"},
        RewriteCase{"CurrentTimePrecision", "{fn CURRENT_TIME(3)}", "CURRENT_TIME()"},
        RewriteCase{"CurrentTimestamp", "{fn CURRENT_TIMESTAMP()}",
                    "CURRENT_TIMESTAMP()"},
        RewriteCase{"Year", "{fn YEAR(d)}", "EXTRACT(YEAR FROM d)"},
        RewriteCase{"Month", "{fn MONTH(d)}", "EXTRACT(MONTH FROM d)"},
        RewriteCase{"DayOfMonth", "{fn DAYOFMONTH(d)}", "EXTRACT(DAY FROM d)"},
        RewriteCase{"DayOfWeek", "{fn DAYOFWEEK(d)}", "EXTRACT(DAYOFWEEK FROM d)"},
        RewriteCase{"DayOfYear", "{fn DAYOFYEAR(d)}", "EXTRACT(DAYOFYEAR FROM d)"},
        RewriteCase{"Quarter", "{fn QUARTER(d)}", "EXTRACT(QUARTER FROM d)"},
        RewriteCase{"Week", "{fn WEEK(d)}", "EXTRACT(ISOWEEK FROM d)"},
        RewriteCase{"Hour", "{fn HOUR(t)}", "EXTRACT(HOUR FROM t)"},
        RewriteCase{"Minute", "{fn MINUTE(t)}", "EXTRACT(MINUTE FROM t)"},
        RewriteCase{"Second", "{fn SECOND(t)}", "EXTRACT(SECOND FROM t)"},
        RewriteCase{"DayName", "{fn DAYNAME(d)}", "FORMAT_DATE('%A', CAST(d AS DATE))"},
        RewriteCase{"MonthName", "{fn MONTHNAME(d)}",
                    "FORMAT_DATE('%B', CAST(d AS DATE))"},
        RewriteCase{"TimestampAdd", "{fn TIMESTAMPADD(SQL_TSI_MONTH, 2, ts)}",
                    "DATETIME_ADD(CAST(ts AS DATETIME), INTERVAL 2 MONTH)"},
        RewriteCase{"TimestampAddWeek", "{fn TIMESTAMPADD(sql_tsi_week, ?, ts)}",
                    "DATETIME_ADD(CAST(ts AS DATETIME), INTERVAL ? WEEK)"},
        RewriteCase{"TimestampAddFractionKept",
                    "{fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 1, ts)}",
                    "TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 1, ts)"},
        RewriteCase{"TimestampDiff", "{fn TIMESTAMPDIFF(SQL_TSI_DAY, a, b)}",
                    "(-DATETIME_DIFF(CAST(a AS DATETIME), CAST(b AS DATETIME), DAY))"},
        RewriteCase{"TimestampDiffWeekKept", "{fn TIMESTAMPDIFF(SQL_TSI_WEEK, a, b)}",
                    "TIMESTAMPDIFF(SQL_TSI_WEEK, a, b)"},
        RewriteCase{"WrongArgumentCountKept", "{fn YEAR(a, b)}", "YEAR(a, b)"},
        RewriteCase{"EmptyArgumentKept", "{fn LOCATE(, b)}", "LOCATE(, b)"},
        RewriteCase{"UnlistedFunctionKept", "{fn UCASE(s)}", "UCASE(s)"},
        RewriteCase{"TextAfterCallKept", "{fn YEAR(d) + 1}", "YEAR(d) + 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments travel as written: literals with commas, parentheses and
// braces, nested clauses rewritten in the next pass, markers in place.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ScalarFunctionRewriteTest,
    ::testing::Values(
        RewriteCase{"CommaInLiteral", "{fn LOCATE(',', 'a,b')}", "STRPOS('a,b', ',')"},
        RewriteCase{"ParenthesisAndBraceInLiteral", "{fn LOCATE(')}', s)}",
                    "STRPOS(s, ')}')"},
        RewriteCase{"QuoteEscapesInLiteral", "{fn LOCATE('it''s', 'a\\'b')}",
                    "STRPOS('a\\'b', 'it''s')"},
        RewriteCase{"InInsideLiteral", "{fn POSITION(' IN ' IN s)}",
                    "STRPOS(s, ' IN ')"},
        RewriteCase{"NestedCall", "{fn MONTH(COALESCE(a, b))}",
                    "EXTRACT(MONTH FROM COALESCE(a, b))"},
        RewriteCase{"NestedClause", "{fn YEAR({fn CURDATE()})}",
                    "EXTRACT(YEAR FROM CURRENT_DATE())"},
        RewriteCase{"NestedClauseWithComma",
                    "{fn LOCATE({fn CHAR(44)}, {fn CONVERT(x, SQL_CHAR)})}",
                    "STRPOS(CAST(x AS STRING), CHR(44))"},
        RewriteCase{"MarkerInOneReorderedArgument",
                    "SELECT {fn LOCATE(?, c)}, ? FROM t WHERE a = ?",
                    "SELECT STRPOS(c, ?), ? FROM t WHERE a = ?"},
        RewriteCase{"MarkersKeepTheirOrder",
                    "{fn LOCATE('a', ?, ?)} {fn TIMESTAMPDIFF(SQL_TSI_DAY, ?, ?)}",
                    "INSTR(?, 'a', ?) (-DATETIME_DIFF(CAST(? AS DATETIME), "
                    "CAST(? AS DATETIME), DAY))"},
        RewriteCase{"QuotedQuestionMarkIsNoMarker", "{fn LOCATE('?', ?)}",
                    "STRPOS(?, '?')"},
        RewriteCase{"DateLiteralArgument", "{fn DAYNAME({d '2024-01-31'})}",
                    "FORMAT_DATE('%A', CAST(DATE '2024-01-31' AS DATE))"},
        RewriteCase{"InAString", "SELECT '{fn NOW()}', {fn NOW()}",
                    "SELECT '{fn NOW()}', CURRENT_TIMESTAMP()"}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers are written out instead of being summed from the table, so a row lost or added by
// accident shows up here. An intended change to the table has to change its number too.
TEST(AdvertisedFunctionMaskTest, MasksAreTheTablesFunctions) {
  EXPECT_EQ(AdvertisedFunctionMask(SQL_CONVERT_FUNCTIONS), 0x3u);
  // 0xFFFF is the run from ABS to TAN; 0xD80000 is LOG10 (0x80000), POWER (0x100000), ROUND
  // (0x400000) and TRUNCATE (0x800000).
  EXPECT_EQ(AdvertisedFunctionMask(SQL_NUMERIC_FUNCTIONS), 0xD8FFFFu);
  // Holds both LOCATE bits, 0x20 and 0x10000, one from each LOCATE row. The UCASE bit, 0x1000, is
  // clear, in line with the row above that keeps UCASE as written.
  EXPECT_EQ(AdvertisedFunctionMask(SQL_STRING_FUNCTIONS), 0xF16DB9u);
  // USER, DATABASE and IFNULL.
  EXPECT_EQ(AdvertisedFunctionMask(SQL_SYSTEM_FUNCTIONS), 0x7u);
  // Twenty-one bits without a gap, one for each time and date row of the table.
  EXPECT_EQ(AdvertisedFunctionMask(SQL_TIMEDATE_FUNCTIONS), 0x1FFFFFu);
  // The intervals from second to year, 0x2 to 0x100. The fraction bit, 0x1, is off because neither
  // function has a form for it.
  EXPECT_EQ(AdvertisedFunctionMask(SQL_TIMEDATE_ADD_INTERVALS), 0x1FEu);
  // The mask for adding less the week bit: 0x1FE - 0x20 = 0x1DE.
  EXPECT_EQ(AdvertisedFunctionMask(SQL_TIMEDATE_DIFF_INTERVALS), 0x1DEu);
  EXPECT_EQ(AdvertisedFunctionMask(SQL_DRIVER_NAME), std::nullopt);
}

// Looks at the rows themselves, because a mask joins its bits with | and would not show that two
// rows share one.
TEST(AdvertisedFunctionMaskTest, EachBitIsOneFunction) {
  // Keyed by both values, since the same bit may serve under different info types: ABS and CONCAT
  // are both 0x1.
  std::set<std::pair<SQLUSMALLINT, SQLUINTEGER>> seen;
  for (const ScalarFunction& function : AdvertisedScalarFunctions()) {
    SCOPED_TRACE(function.odbc_name);
    // Subtracting one and masking clears the lowest set bit, so a second bit would remain: 0x20 &
    // 0x1F is 0, while 0x30 & 0x2F is 0x20.
    EXPECT_EQ(function.bit & (function.bit - 1), 0u) << "one bit";
    // `second` is false when the pair was already in the set, which marks a duplicate row.
    EXPECT_TRUE(seen.insert({function.info_type, function.bit}).second);
    // A row without forms would be advertised and yet match no argument count.
    EXPECT_FALSE(function.forms.empty());
  }
}

struct RefusalCase {
  const char* name;
  std::string written;
  std::string service;
  std::string refusal;  // a part of it; empty: none
};

class EscapeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EscapeRefusalTest, Scans) {
  // Starts with text in it, so a case without a refusal passes only if ScanSqlToken empties the
  // string. RewriteScalarFunction does not do that itself.
  std::string refusal = "stale";
  // The text is checked for refused calls as well. In SwappedMarkersNested the inner CONVERT and
  // the outer YEAR are rewritten, while TIMESTAMPADD keeps its ODBC form, because its service form
  // would write the third argument ahead of the second and both hold a marker.
  EXPECT_EQ(ScanSqlToken(GetParam().written, &refusal), GetParam().service);
  // Needs its own branch, as a search for an empty substring would succeed on any text.
  if (GetParam().refusal.empty()) {
    EXPECT_EQ(refusal, "");
  } else {
    EXPECT_THAT(refusal, ::testing::HasSubstr(GetParam().refusal));
  }
}

// Procedure calls, and the calls that cannot be sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeRefusalTest,
    ::testing::Values(
        RefusalCase{"Call", "{call sales.refresh(1, 'a')}",
                    "CALL sales.refresh(1, 'a')", ""},
        RefusalCase{"CallUpperCase", "{CALL p(?)}", "CALL p(?)", ""},
        RefusalCase{"CallWithoutParentheses", "{call p}", "CALL p()", ""},
        RefusalCase{"ReturnValue", "{?=call p(1)}", "{?=call p(1)}",
                    "Procedure return values are not supported"},
        RefusalCase{"ReturnValueSpaced", "{ ? = CALL p }", "{? = CALL p}",
                    "Procedure return values are not supported"},
        RefusalCase{"ReturnValueInString", "SELECT '{?=call p}'",
                    "SELECT '{?=call p}'", ""},
        RefusalCase{"SwappedMarkers", "SELECT {fn LOCATE(?, ?)}",
                    "SELECT LOCATE(?, ?)", "{fn LOCATE} takes its arguments"},
        RefusalCase{"SwappedMarkersNested",
                    "{fn YEAR({fn TIMESTAMPADD(SQL_TSI_DAY, ?, {fn CONVERT(?, SQL_DATE)})})}",
                    "EXTRACT(YEAR FROM TIMESTAMPADD(SQL_TSI_DAY, ?, CAST(? AS DATE)))",
                    "{fn TIMESTAMPADD}"},
        RefusalCase{"SwappedMarkersPosition", "{fn POSITION(? IN ?)}",
                    "POSITION(? IN ?)", "{fn POSITION}"},
        RefusalCase{"NoBraces", "SELECT 1", "SELECT 1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
