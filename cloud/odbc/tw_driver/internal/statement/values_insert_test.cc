/*
 * Checks ParseValuesInsert and RepeatValuesTuple through tables of SQL texts and one round trip.
 * Accepted statements are compared part by part (head, tuple, marker count), while refused ones
 * need only give an empty optional. The last test feeds a parsed result into the repeater, so it
 * relies on the parser splitting head and tuple correctly.
 */
#include "cloud/odbc/tw_driver/internal/statement/values_insert.h"

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The head is compared byte for byte, so a leading comment stays in it, while the tuple is
// rebuilt: `(?,?)` comes back as `(?, ?)`. A "?" inside quotes is consumed as part of a string,
// which is why `('?', ?)` counts one marker.
TEST(ValuesInsertTest, RecognisedFormsAndTheirParts) {
  const struct {
    const char* sql;
    const char* head;
    const char* tuple;
    std::size_t markers;
  } cases[] = {
      {"INSERT INTO t VALUES (?)", "INSERT INTO t VALUES", "(?)", 1},
      {"insert into `p.d.t`(a, `b c`) values(?,?)",
       "insert into `p.d.t`(a, `b c`) values", "(?, ?)", 2},
      {"  -- load\nINSERT INTO demo-project.shop.orders (a,b,c,d) VALUES "
       "(?, 1, '1.00', DATE '2024-01-01')  /* done */ \n",
       "  -- load\nINSERT INTO demo-project.shop.orders (a,b,c,d) VALUES",
       "(?, 1, '1.00', DATE '2024-01-01')", 1},
      {"INSERT INTO `a`.`b` VALUES (NULL, true, FALSE, -1.5e3, +.5, ?, "
       "b'\\x00', \"it's\", '''x\ny''', 'a\\'b', JSON '{\"k\": 1}', ?) # end",
       "INSERT INTO `a`.`b` VALUES",
       "(NULL, true, FALSE, -1.5e3, +.5, ?, b'\\x00', \"it's\", '''x\ny''', "
       "'a\\'b', JSON '{\"k\": 1}', ?)",
       2},
      // Blanks and comments between the elements are not kept.
      {"INSERT INTO t VALUES ( ? /* first */ ,\n -- second\n ? )",
       "INSERT INTO t VALUES", "(?, ?)", 2},
      {"INSERT INTO t VALUES ('?', ?)", "INSERT INTO t VALUES", "('?', ?)", 1},
      // A closing ";", with blanks and comments around it.
      {"INSERT INTO t VALUES (?);", "INSERT INTO t VALUES", "(?)", 1},
      {"INSERT INTO t VALUES (?) ; -- done\n/* all */ ",
       "INSERT INTO t VALUES", "(?)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto insert = ParseValuesInsert(c.sql);
    // ASSERT leaves the test here, since the lines below dereference the optional.
    ASSERT_TRUE(insert.has_value());
    EXPECT_EQ(insert->head, c.head);
    EXPECT_EQ(insert->tuple, c.tuple);
    EXPECT_EQ(insert->markers, c.markers);
  }
}

// Each text breaks one rule of the form. In `INSERT INTO VALUES (?)`, VALUES is consumed as the
// table name, so `(?)` is then tried as a column list and fails because "?" is no name.
// `INSERTINTO` fails because keywords must be whole words.
TEST(ValuesInsertTest, FormsThatAreNotBatched) {
  const char* const cases[] = {
      "INSERT INTO t SELECT ?",
      "INSERT INTO t (a) SELECT ? FROM u",
      "INSERT INTO t VALUES (?), (?)",
      "INSERT INTO t VALUES (?); SELECT 1",
      "INSERT INTO t VALUES (?);;",
      "INSERT INTO t VALUES (?); /* open",
      "INSERT INTO t VALUES (?) ON CONFLICT DO NOTHING",
      "INSERT t VALUES (?)",
      "INSERT INTO t VALUES (? + 1)",
      "INSERT INTO t VALUES (CONCAT(?, 'x'))",
      "INSERT INTO t VALUES ((SELECT 1), ?)",
      "INSERT INTO t VALUES (@a)",
      "INSERT INTO t VALUES (r'\\d', ?)",
      "INSERT INTO t VALUES (INTERVAL '1' DAY, ?)",
      "INSERT INTO t VALUES (DATE, ?)",
      "INSERT INTO t VALUES (1, 'x')",  // no marker
      "INSERT INTO t VALUES ()",
      "INSERT INTO t VALUES (?, )",
      "INSERT INTO t VALUES (?",
      "INSERT INTO t VALUES ('open, ?)",
      "INSERT INTO t VALUES (?) /* open",
      "INSERT INTO t () VALUES (?)",
      "INSERT INTO VALUES (?)",
      "INSERTINTO t VALUES (?)",
      "UPDATE t SET a = ? WHERE b = 1",
      "DELETE FROM t WHERE a = ?",
      "SELECT ?",
      "",
  };
  for (const char* sql : cases) {
    SCOPED_TRACE(sql);
    // EXPECT lets the loop go on, so one run reports every statement wrongly accepted.
    EXPECT_FALSE(ParseValuesInsert(sql).has_value());
  }
}

TEST(ValuesInsertTest, RepeatsTheTuple) {
  auto insert = ParseValuesInsert("INSERT INTO t (a, b) VALUES (?, 'x')");
  ASSERT_TRUE(insert.has_value());
  EXPECT_EQ(RepeatValuesTuple(*insert, 1),
            "INSERT INTO t (a, b) VALUES (?, 'x')");
  // Literals are repeated along with the markers: three copies hold three "?" and three 'x', so
  // each copy takes one parameter.
  EXPECT_EQ(RepeatValuesTuple(*insert, 3),
            "INSERT INTO t (a, b) VALUES (?, 'x'), (?, 'x'), (?, 'x')");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
