/*
 * Checks the dialect code as plain functions from text to text or types, with no warehouse or
 * request behind them. The first tests cover the rewriting of SQL for SQLite and the refusal of
 * bad literals, the next two the types worked out for result columns and parameter markers, and
 * the last the normal text form of values. What the code needs to know about tables and columns
 * comes from small callbacks, where an empty type means "unknown". Most tests are tables of cases,
 * so a new form usually needs just one more entry.
 */
#include "testing/fake_service/rest/sql_dialect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// Answers for whole dotted paths only. That is how the translator can tell `shop.orders.amount`, a
// known table plus a column, from `t.id`, and leave `a-b.c` alone as a subtraction.
bool KnownTable(std::string const& name) {
  return name == "types.all_types" || name == "demo-project.shop.orders" ||
         name == "shop.orders";
}

// Several cases guard text that must not change: literals and comments that mention DATE, the
// CURRENT_TIMESTAMP default of a CREATE TABLE, a CAST to an ARRAY type, and a double-quoted name
// without escapes. Others show values being normalized, such as 10:00 at +02:00 becoming 08:00. In
// a chain like `x / f(y) / 3`, each divisor gets its own tw_divisor call.
TEST(SqlDialect, RewritesTheServiceFormsOntoSqlite) {
  struct Case {
    std::string sql;
    // Compared exactly, spaces included: in `tw_cast(a , 'INT64')` the comma takes the place of
    // AS, so the space before it stays.
    std::string expected;
  } const cases[] = {
      {"SELECT DATE '2020-1-2'", "SELECT '2020-01-02'"},
      {"SELECT TIMESTAMP '2020-01-01 10:00:00+02:00'",
       "SELECT '2020-01-01 08:00:00'"},
      {"SELECT datetime \"2020-01-01T01:02:03.5\"",
       "SELECT '2020-01-01 01:02:03.500000'"},
      {"SELECT TIME '1:02:03'", "SELECT '01:02:03'"},
      {"SELECT BIGNUMERIC '1e-5', NUMERIC '+12.50'", "SELECT '0.00001', '12.5'"},
      {"SELECT JSON '{\"a\": 1}'", "SELECT '{\"a\":1}'"},
      {"SELECT CAST(a AS INT64), SAFE_CAST(b AS NUMERIC(10, 2))",
       "SELECT tw_cast(a , 'INT64'), tw_safe_cast(b , 'NUMERIC')"},
      {"SELECT CAST(CAST(x AS STRING) AS DATE)",
       "SELECT tw_cast(tw_cast(x , 'STRING') , 'DATE')"},
      {"SELECT CAST(x AS ARRAY<INT64>)", "SELECT CAST(x AS ARRAY<INT64>)"},
      {"SELECT CURRENT_DATE(), current_timestamp", 
       "SELECT tw_current('DATE'), tw_current('TIMESTAMP')"},
      {"CREATE TABLE t (a TEXT DEFAULT CURRENT_TIMESTAMP)",
       "CREATE TABLE t (a TEXT DEFAULT CURRENT_TIMESTAMP)"},
      {"SELECT EXTRACT(YEAR FROM d)", "SELECT tw_extract('YEAR' , d)"},
      {"SELECT a / b, 1 / -(2), x / f(y) / 3",
       "SELECT a /tw_divisor( b), 1 /tw_divisor( -(2)), x /tw_divisor( f(y)) /tw_divisor( 3)"},
      {"SELECT 'it\\'s', \"a\\nb\", 'plain', \"name\"",
       "SELECT 'it''s', 'a\nb', 'plain', \"name\""},
      {"SELECT r'\\d+', b'\\x00A', '\\u00e9'", "SELECT '\\d+', X'0041', '\xc3\xa9'"},
      {"SELECT * FROM types.all_types t JOIN demo-project.shop.orders o",
       "SELECT * FROM `types.all_types` t JOIN `demo-project.shop.orders` o"},
      {"SELECT t.id, shop.orders.amount FROM shop.orders t",
       "SELECT t.id, `shop.orders`.amount FROM `shop.orders` t"},
      {"SELECT a-b.c FROM x", "SELECT a-b.c FROM x"},
      {"SELECT 'DATE ''x''' -- DATE '1'\n", "SELECT 'DATE ''x''' -- DATE '1'\n"},
      {"SELECT a FROM t WHERE b = ? LIMIT 1", "SELECT a FROM t WHERE b = ? LIMIT 1"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(TranslateDialect(c.sql, KnownTable), c.expected) << c.sql;
  }
}

// A literal that can't be read has to throw during translation and not reach SQLite as ordinary
// text. The cases include February 30, a number with two points, an unclosed JSON object and an \x
// escape with one hex digit.
TEST(SqlDialect, RefusesMalformedLiterals) {
  for (auto const* sql : {"SELECT DATE '2020-02-30'", "SELECT TIMESTAMP 'noon'",
                          "SELECT NUMERIC '1.2.3'", "SELECT JSON '{'",
                          "SELECT 'bad \\q escape'", "SELECT '\\x4'"}) {
    EXPECT_THROW(TranslateDialect(sql, KnownTable), DialectError) << sql;
  }
}

// Only types that are certain are reported. `SELECT *, 1` gives nothing, because the star stands
// for an unknown number of columns and the position of the 1 can't be told. COUNT(*) is INT64
// whatever it reads, while SUM(x) has no type because x is unknown.
TEST(SqlDialect, TypesComputedColumnsAsTheServiceDoes) {
  // Stands in for the table schema; names it doesn't know, such as x, get an empty type.
  auto columns = [](std::string const& name) -> std::string {
    if (name == "n" || name == "id") return "INT64";
    if (name == "f") return "FLOAT64";
    if (name == "amount") return "NUMERIC";
    return "";
  };
  using Types = std::map<int, std::string>;
  struct Case {
    std::string sql;
    // Keyed by zero-based position in the select list. A column without a known type is absent, so
    // the CASE query has an entry for 1 and none for 0.
    Types expected;
  } const cases[] = {
      {"SELECT 1, 1.5, 'a', TRUE, b'x', NULL",
       {{0, "INT64"}, {1, "FLOAT64"}, {2, "STRING"}, {3, "BOOL"}, {4, "BYTES"}}},
      {"SELECT DATE '2020-01-01' AS d, TIMESTAMP '2020-01-01 00:00:00' t, "
       "NUMERIC '1', BIGNUMERIC '2', JSON '{}'",
       {{0, "DATE"}, {1, "TIMESTAMP"}, {2, "NUMERIC"}, {3, "BIGNUMERIC"}, {4, "JSON"}}},
      {"SELECT COUNT(*), SUM(n), SUM(f), AVG(n), MAX(amount), SUM(x) FROM t",
       {{0, "INT64"}, {1, "INT64"}, {2, "FLOAT64"}, {3, "FLOAT64"}, {4, "NUMERIC"}}},
      {"SELECT n = 1, a AND b, x IS NULL, y IN (1, 2), NOT z FROM t",
       {{0, "BOOL"}, {1, "BOOL"}, {2, "BOOL"}, {3, "BOOL"}, {4, "BOOL"}}},
      {"SELECT n + 1, n * f, 1 / 2, -n, (n - 2) AS m, 'a' || 'b'",
       {{0, "INT64"}, {1, "FLOAT64"}, {2, "FLOAT64"}, {3, "INT64"}, {4, "INT64"},
        {5, "STRING"}}},
      {"SELECT CAST(x AS DATETIME), SAFE_CAST(y AS BIGDECIMAL), UPPER(s), "
       "LENGTH(s), EXTRACT(YEAR FROM d), CURRENT_DATE(), CURRENT_TIMESTAMP",
       {{0, "DATETIME"}, {1, "BIGNUMERIC"}, {2, "STRING"}, {3, "INT64"},
        {4, "INT64"}, {5, "DATE"}, {6, "TIMESTAMP"}}},
      {"SELECT CASE WHEN n = 1 THEN 'a' END, t.n FROM t", {{1, "INT64"}}},
      {"WITH w AS (SELECT 'x' AS n) SELECT COUNT(*) FROM w", {{0, "INT64"}}},
      {"SELECT *, 1 FROM t", {}},
      {"SELECT (SELECT 1) FROM t", {}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(ComputedColumnTypes(c.sql, columns), c.expected) << c.sql;
  }
}

// A marker takes its type from what it is compared or combined with. The nearest operand wins: in
// `n = ? + 1.5` the marker is FLOAT64 from 1.5, not INT64 from n. Inside a function call or a CAST
// nothing is inferred, and `? = ?` leaves both sides unknown.
TEST(SqlDialect, InfersMarkerTypesFromTheirContext) {
  auto columns = [](std::string const& name) -> std::string {
    if (name == "n" || name == "id") return "INT64";
    if (name == "f") return "FLOAT64";
    if (name == "amount") return "NUMERIC";
    if (name == "d") return "DATE";
    if (name == "s") return "STRING";
    return "";
  };
  using Types = std::vector<std::string>;
  struct Case {
    std::string sql;
    // One entry per marker in order of appearance, empty when unknown. A named marker counts once,
    // so the UPDATE with @id used twice expects three entries, not four.
    Types expected;
  } const cases[] = {
      {"SELECT ?, f(?), UPPER(?)", {"", "", ""}},
      {"SELECT * FROM t WHERE d = ? AND ? < amount AND t.n >= ? AND s LIKE ?",
       {"DATE", "NUMERIC", "INT64", "STRING"}},
      {"SELECT * FROM t WHERE n BETWEEN ? AND ? AND f NOT BETWEEN ? AND ?",
       {"INT64", "INT64", "FLOAT64", "FLOAT64"}},
      {"SELECT * FROM t WHERE id IN (?, ?, ?) OR d NOT IN (?) OR ? IN (1, 2)",
       {"INT64", "INT64", "INT64", "DATE", "INT64"}},
      {"SELECT amount * ?, ? + f, -? * n, ? || 'x', 1 + ? FROM t",
       {"NUMERIC", "FLOAT64", "INT64", "STRING", "INT64"}},
      {"SELECT * FROM t WHERE n = ? + 1.5 AND (amount) > (?) AND CAST(? AS STRING) = s",
       {"FLOAT64", "NUMERIC", ""}},
      {"SELECT * FROM t WHERE ((?)) = d AND (? + 1) * 2 > n AND f(?) = s",
       {"DATE", "INT64", ""}},
      {"UPDATE t SET amount = ?, d = ? WHERE id = @id OR n = @id", {"NUMERIC", "DATE", "INT64"}},
      {"SELECT * FROM t WHERE n = 1 LIMIT ? OFFSET ?", {"INT64", "INT64"}},
      {"SELECT CASE WHEN n > ? THEN ? ELSE 0 END FROM t", {"INT64", ""}},
      {"SELECT @@session_id, ? = 'a'", {"STRING"}},
      {"SELECT ? = ?", {"", ""}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(InferredMarkerTypes(c.sql, columns), c.expected) << c.sql;
  }
}

// The plain form has no exponent, plus sign, leading zeros or trailing fraction zeros, so equal
// numbers get equal text: 1e-5 moves the point five places to 0.00001, and -0.000 becomes 0
// without its sign.
TEST(SqlDialect, PlainDecimalsAndStoredParameters) {
  struct Case {
    std::string text;
    std::string plain;
  } const cases[] = {
      {"1e-5", "0.00001"}, {"-1.50", "-1.5"}, {"+007", "7"}, {"1.2E3", "1200"},
      {"-0.000", "0"},     {".5", "0.5"},     {"12345678.91", "12345678.91"},
  };
  for (auto const& c : cases) {
    std::string plain;
    // The text is checked only after the call reports success.
    ASSERT_TRUE(PlainDecimalText(c.text, plain)) << c.text;
    EXPECT_EQ(plain, c.plain) << c.text;
  }
  std::string out;
  EXPECT_FALSE(PlainDecimalText("abc", out));
  // An exponent mark needs digits after it.
  EXPECT_FALSE(PlainDecimalText("1e", out));
  // Timestamps are stored in UTC: 00:30 at -01:00 is 01:30.
  ASSERT_TRUE(StoredParameterText("TIMESTAMP", "2020-01-01T00:30:00-01:00", out));
  EXPECT_EQ(out, "2020-01-01 01:30:00");
  ASSERT_TRUE(StoredParameterText("TIMESTAMP", "2021-01-01 00:00:00 UTC", out));
  EXPECT_EQ(out, "2021-01-01 00:00:00");
  // A fraction is padded to six digits, so .25 becomes .250000.
  ASSERT_TRUE(StoredParameterText("DATETIME", "2020-01-01T10:00:00.25", out));
  EXPECT_EQ(out, "2020-01-01 10:00:00.250000");
  // STRING has no converted form here, which the function reports with false.
  EXPECT_FALSE(StoredParameterText("STRING", "x", out));
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
