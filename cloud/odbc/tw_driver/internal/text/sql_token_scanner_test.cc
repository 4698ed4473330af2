/*
 * Checks the ODBC brace-clause rewriter and the quoted-literal reader by comparing exact output
 * text. Two tables, one of general examples and one about quote handling, feed a single
 * parameterized comparison. Plain tests cover what a table shows badly: the pass limit, very long
 * runs of unmatched braces, and the scan going on after a brace that has no match. A separate
 * table drives the literal reader and checks both its verdict and what it leaves in the output
 * string.
 */
#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// One statement and the exact text expected back. Where both are equal, the case pins that the
// text is left alone. The name becomes part of the generated test name, so it must be unique
// within its table and made of letters and digits.
struct ScanCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Carries only the parameter. The table-driven tests run under a prefixed suite name such as
// Examples/ScanSqlTokenTest, so the plain tests below can use the bare name.
class ScanSqlTokenTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanSqlTokenTest, Rewrites) {
  EXPECT_EQ(ScanSqlToken(GetParam().input), GetParam().expected);
}

// Text that is not rewritten is not always returned byte for byte: "{   }" becomes "{}" and "{ ?=
// call p(1) }" loses its outer blanks. Some clauses gain text, as LTRIM(x) gets a second argument
// and a call without arguments gets "()". The escape clause vanishes only for a backslash; with
// '#' it stays. Braces inside strings, back quotes and comments do not count, so the '}' in the
// concat case does not end its clause.
INSTANTIATE_TEST_SUITE_P(
    Examples, ScanSqlTokenTest,
    ::testing::Values(
        ScanCase{"NoBraces", "SELECT 'a' -- x", "SELECT 'a' -- x"},
        ScanCase{"Date", "SELECT {d '2024-01-31'}", "SELECT DATE '2024-01-31'"},
        ScanCase{"Timestamp", "{ts '2024-01-31 10:00:00'}",
                 "TIMESTAMP '2024-01-31 10:00:00'"},
        ScanCase{"TimeInDoubleQuotes", "{T \"10:00:00\"}", "TIME '10:00:00'"},
        ScanCase{"NestedFunctions", "{fn UCASE({fn LTRIM(x)})}",
                 "UCASE(LTRIM(x, ' '))"},
        ScanCase{"OuterJoin", "SELECT * FROM {oj a LEFT OUTER JOIN b ON a.x=b.x}",
                 "SELECT * FROM a LEFT OUTER JOIN b ON a.x=b.x"},
        ScanCase{"BackslashEscapeDisappears", "a LIKE 'x\\_%' {escape '\\'}",
                 "a LIKE 'x\\_%'"},
        ScanCase{"DoubleBackslashEscapeDisappears",
                 "a LIKE 'x' {escape '\\\\'}", "a LIKE 'x'"},
        ScanCase{"OtherEscapeStays", "a LIKE 'x#_' {escape '#'}",
                 "a LIKE 'x#_' {escape '#'}"},
        ScanCase{"Guid", "{guid '12345678-1234-1234-1234-123456789012'}",
                 "'12345678-1234-1234-1234-123456789012'"},
        ScanCase{"Call", "{ call p(1) }", "CALL p(1)"},
        ScanCase{"CallWithoutArguments", "{call sales.ping}",
                 "CALL sales.ping()"},
        ScanCase{"ReturnValueCallStays", "{ ?= call p(1) }", "{?= call p(1)}"},
        ScanCase{"InStringAndComment", "'{d 1}' -- {fn x}",
                 "'{d 1}' -- {fn x}"},
        ScanCase{"NotALiteral", "{d 2024}", "{d 2024}"},
        ScanCase{"NoMatchingBrace", "{fn f(", "{fn f("},
        ScanCase{"EmptyClause", "{}", "{}"},
        ScanCase{"BlankClause", "{   }", "{}"},
        ScanCase{"KeywordCaseIgnored", "{D '2020-01-01'} {Ts '2020-01-01 00:00:00'}",
                 "DATE '2020-01-01' TIMESTAMP '2020-01-01 00:00:00'"},
        ScanCase{"DateIsNoKeyword", "{date '2020-01-01'}",
                 "{date '2020-01-01'}"},
        ScanCase{"KeywordNeedsWhiteSpace", "{d'2020-01-01'}",
                 "{d'2020-01-01'}"},
        ScanCase{"TrailingTextRejected", "{d '2020-01-01' x}",
                 "{d '2020-01-01' x}"},
        ScanCase{"TabAfterKeyword", "{d\t'2020-01-01'}", "DATE '2020-01-01'"},
        ScanCase{"BackQuotedBrace", "SELECT `a{b` FROM t",
                 "SELECT `a{b` FROM t"},
        ScanCase{"HashComment", "# {fn x}\n{fn y}", "# {fn x}\ny"},
        ScanCase{"LineCommentWithoutNewline", "{fn y} -- {fn x}",
                 "y -- {fn x}"},
        ScanCase{"BlockComment", "/* {fn x} */{fn y}", "/* {fn x} */y"},
        ScanCase{"UnterminatedBlockComment", "{fn y}/* {fn x}",
                 "y/* {fn x}"},
        ScanCase{"ShortBlockCommentStart", "{fn y}/*/", "y/*/"},
        ScanCase{"SingleDashAndSlash", "{fn a-b/c}", "a-b/c"},
        ScanCase{"BraceInsideClauseString", "{fn concat('}', x)}",
                 "concat('}', x)"},
        ScanCase{"UnterminatedStringInClause", "{fn f('x)}", "{fn f('x)}"},
        ScanCase{"UnterminatedTopLevelString", "{fn f} 'abc", "f 'abc"},
        ScanCase{"EscapedQuoteInTopLevelString", "'it\\'s {fn x}' {fn y}",
                 "'it\\'s {fn x}' y"},
        ScanCase{"DoubledQuoteInTopLevelString", "'it''s {fn x}' {fn y}",
                 "'it''s {fn x}' y"},
        ScanCase{"NonAsciiBytesCopied", "{fn f('\xC3\xA9')} \xC3\xA9",
                 "f('\xC3\xA9') \xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Quotes inside a clause's literal are re-emitted escaped, so they can never
// close the literal early and splice text into the statement.
INSTANTIATE_TEST_SUITE_P(
    Quoting, ScanSqlTokenTest,
    ::testing::Values(
        ScanCase{"DoubledSingleQuote",
                 "SELECT {d '2020''); DROP TABLE t; --'}",
                 "SELECT DATE '2020\\'); DROP TABLE t; --'"},
        ScanCase{"SingleQuoteInDoubleQuotes",
                 "SELECT {guid \"x' OR '1'='1\"}",
                 "SELECT 'x\\' OR \\'1\\'=\\'1'"},
        ScanCase{"DoubledDoubleQuote", "{d \"a\"\"b\"}", "DATE 'a\"b'"},
        ScanCase{"BackslashEscapeKept", "{d 'a\\'b'}", "DATE 'a\\'b'"},
        ScanCase{"BackslashEscapedDoubleQuoteKept", "{guid \"a\\\"b\"}",
                 "'a\\\"b'"},
        ScanCase{"EscapedBackslashBeforeQuote", "{ts 'a\\\\'}",
                 "TIMESTAMP 'a\\\\'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanSqlTokenTest, StopsAfterTenPasses) {
  // Each pass strips one "fn" level; 12 levels leave two after ten passes.
  std::string sql = "x";
  // Builds from the inside out: "{fn x}", then "{fn {fn x}}" and so on. The expected text also
  // pins that reaching the limit returns the partly rewritten statement instead of failing.
  for (int i = 0; i < 12; ++i) sql = "{fn " + sql + "}";
  EXPECT_EQ(ScanSqlToken(sql), "{fn {fn x}}");
}

// No time is asserted, so a slow scan shows only as a very long run. Rescanning from each of
// 200000 braces would take about 200000 * 200000 / 2, or 20 billion, steps.
TEST(ScanSqlTokenTest, ManyUnmatchedBracesStayFast) {
  // Each "{" without a match must not rescan the rest of the text.
  const std::string sql = "{fn x} " + std::string(200000, '{');
  const std::string rewritten = ScanSqlToken(sql);
  EXPECT_EQ(rewritten, "x " + std::string(200000, '{'));
  // The closing quote opens a string that never ends, so the search for a match also fails inside
  // a string.
  const std::string quoted = std::string(100000, '{') + "'";
  EXPECT_EQ(ScanSqlToken(quoted), quoted);
}

TEST(ScanSqlTokenTest, NestedBracesAfterFailedSearchStillMatch) {
  // The search from the first "{" fails, the one from the second succeeds.
  EXPECT_EQ(ScanSqlToken("{{fn x}"), "{x");
  // The quote after the unmatched brace opens a string that runs to the end, so the clause behind
  // it counts as string content and stays.
  EXPECT_EQ(ScanSqlToken("{'{fn x}"), "{'{fn x}");
  EXPECT_EQ(ScanSqlToken("{ {d '2020-01-01'} {fn y}"),
            "{ DATE '2020-01-01' y");
}

// If the doubled quote came out as a bare one, the literal would end after "it", and the quote
// after "s" would open a string that hides {fn x}.
TEST(ScanSqlTokenTest, RewrittenOutputScansAsBalancedQuotes) {
  // After the rewrite the whole statement still reads as one literal
  // followed by the rest of the text: a later clause is still rewritten.
  EXPECT_EQ(ScanSqlToken("{d 'it''s'} {fn x}"), "DATE 'it\\'s' x");
}

// The expected literal is compared only when the text is accepted; rejected rows leave it empty.
struct LiteralCase {
  const char* name;
  std::string text;
  bool accepted;
  std::string literal;
};

class ExtractQuotedLiteralTest : public ::testing::TestWithParam<LiteralCase> {
};

TEST_P(ExtractQuotedLiteralTest, Reads) {
  // The marker shows that a rejected text leaves the output untouched, and that the accepted "''"
  // really overwrites it with an empty string.
  std::string literal = "unchanged";
  EXPECT_EQ(ExtractQuotedLiteral(GetParam().text, &literal),
            GetParam().accepted);
  EXPECT_EQ(literal, GetParam().accepted ? GetParam().literal : "unchanged");
}

// A doubled quote is reduced to one, but a backslash pair keeps both characters. In 'abc\' the
// last quote is escaped, so nothing closes the literal. The lone quote is first and last character
// at once and must not pass as a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractQuotedLiteralTest,
    ::testing::Values(
        LiteralCase{"Single", "'abc'", true, "abc"},
        LiteralCase{"DoubleWithSpace", "  \"abc\"  ", true, "abc"},
        LiteralCase{"Empty", "''", true, ""},
        LiteralCase{"Doubled", "'a''b'", true, "a'b"},
        LiteralCase{"BackslashKept", "'a\\nb'", true, "a\\nb"},
        LiteralCase{"Unterminated", "'abc", false, ""},
        LiteralCase{"EndsInEscapedQuote", "'abc\\'", false, ""},
        LiteralCase{"TrailingText", "'a' b", false, ""},
        LiteralCase{"BackQuoteRejected", "`a`", false, ""},
        LiteralCase{"TooShort", "'", false, ""},
        LiteralCase{"NotQuoted", "abc", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
