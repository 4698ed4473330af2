/*
 * Pins what the statement readers take from SQL text, working on strings alone with no database
 * behind them. Most tests walk a table of inputs and expected results and print the SQL of a
 * failing row. The inputs mix real syntax with look-alikes in literals, comments and longer
 * identifiers, which the readers must pass over. The readers are called independently, except that
 * IsDml takes the kind of word StatementType returns.
 */
#include "testing/fake_service/rest/sql_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

// Blanks, both comment styles and an opening parenthesis are skipped before the keyword is read.
// Words between the verb and the object do not count: CREATE TEMP TABLE gives CREATE_TABLE, and
// CREATE OR REPLACE VIEW gives CREATE_VIEW. Empty text gives an empty type.
TEST(SqlText, StatementTypeFromTheLeadingKeyword) {
  struct Case {
    std::string sql;
    std::string expected;
  } const cases[] = {
      {"select 1", "SELECT"},
      {"  -- note\n /* c */ WITH a AS (SELECT 1) SELECT * FROM a", "SELECT"},
      {"(SELECT 1)", "SELECT"},
      {"insert into t values (1)", "INSERT"},
      {"UPDATE t SET a = 1", "UPDATE"},
      {"delete from t", "DELETE"},
      {"CREATE TEMP TABLE t (a INT64)", "CREATE_TABLE"},
      {"create or replace view v as select 1", "CREATE_VIEW"},
      {"DROP TABLE t", "DROP_TABLE"},
      {"BEGIN TRANSACTION", "BEGIN_TRANSACTION"},
      {"commit", "COMMIT_TRANSACTION"},
      {"", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(StatementType(c.sql), c.expected) << c.sql;
  }
  EXPECT_TRUE(IsDml("MERGE"));
  EXPECT_FALSE(IsDml("SELECT"));
}

// The resolver wraps names in angle brackets, so the expected text shows which names reached it
// and that the back quotes were removed first. INFORMATION_SCHEMA counts only as a whole word that
// starts the name: after "x." or as the tail of MY_INFORMATION_SCHEMA it stays as written.
TEST(SqlText, RewritesNamesAndCastsOutsideLiterals) {
  auto resolve = [](std::string const& name) { return "<" + name + ">"; };
  struct Case {
    std::string sql;
    std::string expected;
  } const cases[] = {
      {"SELECT * FROM `p.d.t`", "SELECT * FROM <p.d.t>"},
      {"SELECT `a` FROM `t` JOIN `d.u`", "SELECT <a> FROM <t> JOIN <d.u>"},
      {"SELECT '`p.d.t`', \"`x`\" -- `y`\n", "SELECT '`p.d.t`', \"`x`\" -- `y`\n"},
      {"SELECT CAST(a AS INT64), cast(b as float64 ), CAST(c AS String)",
       "SELECT CAST(a AS INTEGER), cast(b AS REAL ), CAST(c AS TEXT)"},
      {"SELECT CAST(a AS BOOL), CAST(b AS NUMERIC)",
       "SELECT CAST(a AS INTEGER), CAST(b AS TEXT)"},
      {"SELECT 'CAST(a AS INT64)'", "SELECT 'CAST(a AS INT64)'"},
      {"SELECT 'it''s', `t`", "SELECT 'it''s', <t>"},
      {"SELECT * FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE k JOIN "
       "information_schema.Routines r",
       "SELECT * FROM <INFORMATION_SCHEMA.KEY_COLUMN_USAGE> k JOIN "
       "<information_schema.Routines> r"},
      {"SELECT 'INFORMATION_SCHEMA.X', x.INFORMATION_SCHEMA.Y, "
       "MY_INFORMATION_SCHEMA.Z",
       "SELECT 'INFORMATION_SCHEMA.X', x.INFORMATION_SCHEMA.Y, "
       "MY_INFORMATION_SCHEMA.Z"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(RewriteSql(c.sql, resolve), c.expected) << c.sql;
  }
}

TEST(SqlText, CastColumnTypesOfTheOuterSelectList) {
  // Positions count only the commas of the outer list. The CAST to INT64 is 0, y is 1, and the
  // comma inside f(1, 2) adds nothing, so the CAST to bool is 2 and its type is reported in upper
  // case.
  EXPECT_EQ(CastColumnTypes("SELECT CAST(x AS INT64) AS a, y, "
                            "CAST(f(1, 2) AS bool) b FROM t"),
            (std::map<int, std::string>{{0, "INT64"}, {2, "BOOL"}}));
  EXPECT_EQ(CastColumnTypes("SELECT CAST('1.5' AS NUMERIC)"),
            (std::map<int, std::string>{{0, "NUMERIC"}}));
  EXPECT_THAT(CastColumnTypes("SELECT a FROM (SELECT CAST(b AS INT64) a FROM t)"),
              IsEmpty());
  // The CAST must be the whole column expression; with "+ 1" after it the position gets no entry.
  EXPECT_THAT(CastColumnTypes("SELECT CAST(a AS INT64) + 1 FROM t"), IsEmpty());
  EXPECT_EQ(CastColumnTypes("WITH w AS (SELECT 1) SELECT CAST(1 AS FLOAT64) FROM w"),
            (std::map<int, std::string>{{0, "FLOAT64"}}));
  // A literal of 1 << 20 = 1048576 characters inside the CAST leaves the map empty, while the
  // short literal above gets its entry. A missing position therefore means the type is not known,
  // not that the column has no CAST.
  auto const huge = "SELECT CAST('" + std::string(1 << 20, 'x') + "' AS STRING), 1";
  EXPECT_THAT(CastColumnTypes(huge), IsEmpty());
}

TEST(SqlText, ParameterMarkersInOrder) {
  // Four markers remain: the quoted '?' is a literal, the second @a repeats a listed name, and x@y
  // is no marker. Unnamed markers are never merged, so both "?" are listed.
  EXPECT_THAT(ParameterMarkers("SELECT ?, '?', @a, @b, @a, x@y FROM t WHERE c = ?"),
              ElementsAre(Field(&Marker::name, ""), Field(&Marker::name, "a"),
                          Field(&Marker::name, "b"), Field(&Marker::name, "")));
  EXPECT_THAT(ParameterMarkers("SELECT 1 -- ?\n"), IsEmpty());
}

// In VALUES the hint follows the position within each row, so the third marker, which opens the
// second row, gets order_id again. A marker inside a call such as f(?, 2) gets no hint, but the
// one after it still counts as the second value and gets b. A qualified t.b gives just b, and @p
// keeps a from its first use although it is later compared with b.
TEST(SqlText, MarkerHintsFromTheText) {
  struct Case {
    std::string sql;
    std::vector<std::pair<std::string, std::string>> hints;  // column, type
  } const cases[] = {
      {"INSERT INTO `shop.orders` (order_id, `amount`) VALUES (?, ?), (?, 1)",
       {{"order_id", ""}, {"amount", ""}, {"order_id", ""}}},
      {"insert t (a, b) values (f(?, 2), ?)", {{"", ""}, {"b", ""}}},
      {"SELECT * FROM t WHERE a = ? AND t.b >= ? AND `c` LIKE ? AND d<>@x",
       {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}}},
      {"SELECT * FROM t LIMIT ? OFFSET ?", {{"", "INT64"}, {"", "INT64"}}},
      {"SELECT ?, 'a' = ?, 1 = ?, f(?)", {{"", ""}, {"", ""}, {"", ""}, {"", ""}}},
      {"SELECT * FROM t WHERE a = @p OR b < @p", {{"a", ""}}},
  };
  for (auto const& c : cases) {
    std::vector<std::pair<std::string, std::string>> hints;
    for (auto const& m : ParameterMarkers(c.sql)) hints.emplace_back(m.column, m.type);
    EXPECT_EQ(hints, c.hints) << c.sql;
  }
}

// Pieces are not trimmed: each keeps its own semicolon and the blanks before it, and the last one
// needs no semicolon. In the fourth case the ";" within the comment ends nothing, so the piece
// runs on to the one on the next line.
TEST(SqlText, SplitsScriptsWhereSqliteSeesStatementsEnd) {
  struct Case {
    std::string sql;
    std::vector<std::string> pieces;
  } const cases[] = {
      {"SELECT 1", {"SELECT 1"}},
      {"SELECT 1;", {"SELECT 1;"}},
      {"SELECT 1; SELECT 2", {"SELECT 1;", " SELECT 2"}},
      {"SELECT 'a;b'; SELECT `x;y` -- c;\n;", {"SELECT 'a;b';", " SELECT `x;y` -- c;\n;"}},
      {"SELECT 1; /* only ; a comment */ ;  ", {"SELECT 1;"}},
      {"  ;  ", {}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(SplitStatements(c.sql), c.pieces) << c.sql;
  }
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
