// The rule that sends a large query result through the storage read
// service, and the stream count that keeps an ordered query's order.
#include "cloud/odbc/tw_driver/internal/storage_read/storage_read_rule.h"

#include <gtest/gtest.h>


namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// A baseline that passes every test of the rule: 200000 rows are more than the 10000 in the answer
// and reach the minimum of 100000. A case that alters one field therefore shows the effect of that
// field alone.
StorageReadInputs Large() {
  StorageReadInputs in;
  in.allowed = true;
  in.statement_type = "SELECT";
  in.total_rows = 200000;
  in.rows_in_answer = 10000;
  in.min_rows = 100000;
  return in;
}

TEST(StorageReadRuleTest, Choice) {
  // `warned` separates the two kinds of refusal: those with a fallback reason, and those that stay
  // silent. The row limits are tested on both sides of the boundary, with 200000 against a minimum
  // of 200000 and of 200001.
  struct Case {
    const char* name;
    void (*change)(StorageReadInputs&);
    bool use;
    bool warned;
  } const cases[] = {
      {"large select", [](StorageReadInputs&) {}, true, false},
      {"setting off", [](StorageReadInputs& i) { i.allowed = false; }, false, false},
      {"DML", [](StorageReadInputs& i) { i.statement_type = "INSERT"; }, false, false},
      {"script", [](StorageReadInputs& i) { i.statement_type = "SCRIPT"; }, false, false},
      {"all rows in the answer",
       [](StorageReadInputs& i) { i.rows_in_answer = i.total_rows; }, false, false},
      {"below the minimum", [](StorageReadInputs& i) { i.min_rows = 200001; }, false, false},
      {"at the minimum", [](StorageReadInputs& i) { i.min_rows = 200000; }, true, false},
      {"private REST endpoint without READ_API",
       [](StorageReadInputs& i) { i.private_endpoints = "TARNWELL=https://tw.example"; },
       false, true},
      {"private REST and READ_API endpoints",
       [](StorageReadInputs& i) {
         // The same private REST endpoint as in the case before, now with READ_API added, so the
         // pair pins the refusal on the missing entry.
         i.private_endpoints = "TARNWELL=https://tw.example,READ_API=read.example:443";
       },
       true, false},
      {"only READ_API", [](StorageReadInputs& i) { i.private_endpoints = "READ_API=r:1"; },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no change leaks into the next one.
    auto in = Large();
    c.change(in);
    const auto choice = ChooseStorageRead(in);
    EXPECT_EQ(choice.use, c.use);
    EXPECT_EQ(!choice.fallback_reason.empty(), c.warned) << choice.fallback_reason;
  }
}

TEST(StorageReadRuleTest, OrderByOutsideLiteralsAndComments) {
  // The last case has the neighbouring words BORDER and BY, and fails if words are compared by
  // their endings instead of as a whole. The escaped quote case has its real ORDER BY after the
  // literal, so ending the literal too early would hide it.
  struct Case {
    const char* sql;
    bool ordered;
  } const cases[] = {
      {"SELECT * FROM t ORDER BY a", true},
      {"select * from t order\n  by a desc", true},
      {"SELECT * FROM t ORDER /* c */ BY a", true},
      {"SELECT 'ORDER BY' FROM t", false},
      {"SELECT \"order by\" FROM t", false},
      {"SELECT `order by` FROM t", false},
      {"SELECT '''x ORDER BY y''' FROM t", false},
      {"SELECT a FROM t -- ORDER BY a", false},
      {"SELECT a FROM t # ORDER BY a", false},
      {"SELECT a FROM t /* ORDER BY a */", false},
      {"SELECT 'it\\'s' FROM t ORDER BY 1", true},
      {"SELECT border, by FROM t", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(HasOrderBy(c.sql), c.ordered);
    // 8 lies below the cap of 16, so an unordered query must give it back unchanged.
    EXPECT_EQ(StreamCountFor(c.sql, 8), c.ordered ? 1 : 8);
  }
  // A thread count of 0 is raised to 1, as a session needs at least one stream.
  EXPECT_EQ(StreamCountFor("SELECT 1", 0), 1);
  // MaxThreads takes up to 2147483647; the service gives at most 16 streams.
  EXPECT_EQ(StreamCountFor("SELECT 1", 16), 16);
  EXPECT_EQ(StreamCountFor("SELECT 1", 100000), 16);
  EXPECT_EQ(StreamCountFor("SELECT 1", 2147483647), 16);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
