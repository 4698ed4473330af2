// The service's SQL forms through the fake's query call: the cells and the
// schema types a query answers, and its dry run's schema.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/rest_client.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"
#include "testing/fake_service/rest/query_over_fake.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::HasSubstr;

using Reply = QueryReply;

// The warehouse belongs to the fixture object, which gtest creates anew per test, so rows that the
// transaction test deletes or inserts don't reach the other tests.
class SqlDialectOverFakeTest : public ::testing::Test {
 protected:
  // Takes the whole request body, for tests that need fields `Sql` doesn't set, such as
  // `createSession` or `connectionProperties`.
  Reply Query(nlohmann::json body) const {
    return PostQuery(fake_, "demo-project", body);
  }
  // Wraps a statement in a request with `shop` as the default dataset and leaves the optional keys
  // out unless asked for.
  Reply Sql(std::string const& sql, nlohmann::json parameters = nullptr,
            bool dry_run = false) const {
    nlohmann::json body = {{"query", sql},
                           {"useLegacySql", false},
                           {"defaultDataset",
                            {{"projectId", "demo-project"}, {"datasetId", "shop"}}}};
    // A null default means no parameters, so the request then has no `queryParameters` key at all.
    if (!parameters.is_null()) body["queryParameters"] = parameters;
    if (dry_run) body["dryRun"] = true;
    return Query(body);
  }

  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

// The first row's cells ("NULL" for null) and the schema's types.
std::vector<std::string> Cells(nlohmann::json const& body) {
  return FirstRowCells(body);
}
// Gives one type per column in select-list order. Callers check for status 200 first, since an
// error body has no schema to walk.
std::vector<std::string> Types(nlohmann::json const& body) {
  std::vector<std::string> out;
  for (auto const& f : body["schema"]["fields"]) out.push_back(f["type"]);
  return out;
}

// Each query runs twice, for real and as a dry run, and both must report the same types.
// Timestamps come back as epoch seconds in scientific notation: 2020-01-01 00:00 UTC is
// 1577836800, hence 1.5778368E9. Two integers divide to a FLOAT, so 7 / 2 is 3.5. The aggregates
// follow from the seeded order ids 100, 101 and 102: sum 303, average 101.
TEST_F(SqlDialectOverFakeTest, QueriesAnswerTheServiceCellsAndTypes) {
  using V = std::vector<std::string>;
  struct Case {
    std::string sql;
    // NULL cells are written as "NULL" here, which is how the failed SAFE_CAST shows up while its
    // column keeps the type INTEGER.
    V cells;
    V types;
  } const cases[] = {
      {"SELECT DATE '2020-01-01', TIME '10:00:00', DATETIME '2020-01-01 10:00:00'",
       {"2020-01-01", "10:00:00", "2020-01-01T10:00:00"},
       {"DATE", "TIME", "DATETIME"}},
      {"SELECT TIMESTAMP '2020-01-01 00:00:00+00', NUMERIC '1.50', "
       "BIGNUMERIC '1e-5', JSON '{\"a\": [1]}'",
       {"1.5778368E9", "1.5", "0.00001", "{\"a\":[1]}"},
       {"TIMESTAMP", "NUMERIC", "BIGNUMERIC", "JSON"}},
      {"SELECT CAST('2020-01-01' AS DATE), CAST('12' AS INT64), CAST(1 AS STRING), "
       "CAST('true' AS BOOL), CAST(2 AS FLOAT64), CAST('3.10' AS NUMERIC)",
       {"2020-01-01", "12", "1", "true", "2", "3.1"},
       {"DATE", "INTEGER", "STRING", "BOOLEAN", "FLOAT", "NUMERIC"}},
      {"SELECT SAFE_CAST('x' AS INT64), CAST('YQ==' AS BYTES), "
       "CAST('2020-01-01 10:00:00' AS TIMESTAMP)",
       {"NULL", "WVE9PQ==", "1.5778728E9"},
       {"INTEGER", "BYTES", "TIMESTAMP"}},
      {"SELECT UPPER('ab'), LOWER('AB'), LENGTH('abc'), SUBSTR('abcd', 2, 2), "
       "CONCAT('a', 'b', 'c'), EXTRACT(YEAR FROM DATE '2021-03-04')",
       {"AB", "ab", "3", "bc", "abc", "2021"},
       {"STRING", "STRING", "INTEGER", "STRING", "STRING", "INTEGER"}},
      {"SELECT 'it\\'s', \"tab\\there\", 7 / 2, 1 = 1, 2 > 3",
       {"it's", "tab\there", "3.5", "true", "false"},
       {"STRING", "STRING", "FLOAT", "BOOLEAN", "BOOLEAN"}},
      {"SELECT COUNT(*), SUM(order_id), AVG(order_id), MAX(order_id) FROM shop.orders",
       {"3", "303", "101", "102"},
       {"INTEGER", "INTEGER", "FLOAT", "INTEGER"}},
      {"SELECT t_bignumeric FROM demo-project.types.all_types WHERE id = 4",
       {"0.00001"},
       {"BIGNUMERIC"}},
      {"SELECT COUNT(*) FROM `types.all_types` WHERE t_date = DATE '2024-02-29'",
       {"1"},
       {"INTEGER"}},
  };
  for (auto const& c : cases) {
    auto const r = Sql(c.sql);
    // Stops before the cells and types of an error body are read.
    ASSERT_EQ(r.status, 200) << c.sql << "\n" << r.body.dump();
    EXPECT_EQ(Cells(r.body), c.cells) << c.sql;
    EXPECT_EQ(Types(r.body), c.types) << c.sql;
    // The dry run has to work out the types from the statement and the tables, so a type that
    // could only be seen in a result value would show up here as a difference.
    auto const dry = Sql(c.sql, nullptr, /*dry_run=*/true);
    ASSERT_EQ(dry.status, 200) << c.sql << "\n" << dry.body.dump();
    EXPECT_EQ(Types(dry.body), c.types) << "dry run: " << c.sql;
  }
}

// SQLite by itself gives NULL for a zero divisor, so both division cases check that the query
// fails instead, once with constants and once with a divisor computed from each row.
TEST_F(SqlDialectOverFakeTest, ErrorsAnswerTheServiceShape) {
  struct Case {
    std::string sql;
    std::string message;
  } const cases[] = {
      {"SELECT 1 / 0", "division by zero"},
      {"SELECT order_id / (order_id - order_id) FROM shop.orders", "division by zero"},
      {"SELECT CAST('x' AS INT64)", "Bad int64 value: x"},
      {"SELECT DATE '2021-02-29'", "Invalid DATE literal"},
      {"SELECT 'a\\qb'", "Illegal escape sequence"},
  };
  for (auto const& c : cases) {
    auto const r = Sql(c.sql);
    EXPECT_EQ(r.status, 400) << c.sql;
    EXPECT_EQ(r.body["error"]["code"], 400) << c.sql;
    EXPECT_EQ(r.body["error"]["status"], "INVALID_ARGUMENT") << c.sql;
    EXPECT_EQ(r.body["error"]["errors"][0]["reason"], "invalidQuery") << c.sql;
    // `value` with a default turns a missing message into an empty string, which then fails the
    // match with a readable report.
    EXPECT_THAT(r.body["error"].value("message", std::string()), HasSubstr(c.message))
        << c.sql;
  }
}

// Parameter values travel as text and must be compared as their declared type. A comparison of
// constants holds for all rows or none, so a correct `1 = ?` counts all 3 orders. The timestamp
// 01:00 at +01:00 is midnight UTC and has to match the row stored for that instant.
TEST_F(SqlDialectOverFakeTest, ParametersCompareWithTheirDeclaredType) {
  // The value stays a JSON string even for INT64 and BOOL; only `type` says how to read it.
  auto param = [](std::string const& type, std::string const& value) {
    return nlohmann::json{{"parameterType", {{"type", type}}},
                          {"parameterValue", {{"value", value}}}};
  };
  struct Case {
    std::string sql;
    nlohmann::json parameter;
    std::string count;
  } const cases[] = {
      {"SELECT COUNT(*) FROM shop.orders WHERE 1 = ?", param("INT64", "1"), "3"},
      {"SELECT COUNT(*) FROM shop.orders WHERE 1.5 < ?", param("FLOAT64", "2.5"), "3"},
      {"SELECT COUNT(*) FROM types.all_types WHERE t_bool = ?", param("BOOL", "true"),
       "1"},
      {"SELECT COUNT(*) FROM types.all_types WHERE t_numeric = ?",
       param("NUMERIC", "-1.50"), "1"},
      {"SELECT COUNT(*) FROM types.all_types WHERE t_date = ?",
       param("DATE", "2024-02-29"), "1"},
      {"SELECT COUNT(*) FROM types.all_types WHERE t_timestamp = ?",
       param("TIMESTAMP", "2021-01-01T01:00:00+01:00"), "1"},
  };
  for (auto const& c : cases) {
    // One positional `?` takes one entry, so the array always holds a single parameter.
    auto const r = Sql(c.sql, nlohmann::json::array({c.parameter}));
    ASSERT_EQ(r.status, 200) << c.sql << r.body.dump();
    EXPECT_EQ(Cells(r.body), std::vector<std::string>{c.count}) << c.sql;
  }
}

// The steps build on each other: the committed delete leaves 2 orders, and the session part counts
// from there. Moving or dropping a step changes the later numbers.
TEST_F(SqlDialectOverFakeTest, TransactionsCommitAndRollBack) {
  // Counts the orders from outside any session, or from inside one when its connection properties
  // are passed.
  auto count = [this](nlohmann::json props = nullptr) {
    nlohmann::json body = {{"query", "SELECT COUNT(*) FROM shop.orders"},
                           {"defaultDataset",
                            {{"projectId", "demo-project"}, {"datasetId", "shop"}}}};
    if (!props.is_null()) body["connectionProperties"] = props;
    return Cells(Query(body).body);
  };
  using V = std::vector<std::string>;
  // Scripts outside a session.
  auto rolled_back = Sql("BEGIN TRANSACTION; DELETE FROM shop.orders WHERE TRUE; "
                         "ROLLBACK TRANSACTION;");
  ASSERT_EQ(rolled_back.status, 200) << rolled_back.body.dump();
  // The delete was undone, so the three seeded orders are back.
  EXPECT_EQ(count(), V{"3"});
  // A script that ends with its transaction still open is refused, and its delete must not remain.
  auto left_open = Sql("BEGIN TRANSACTION; DELETE FROM shop.orders WHERE TRUE;");
  EXPECT_EQ(left_open.status, 400);
  EXPECT_EQ(count(), V{"3"});
  // The division fails after the delete and before the commit, so the error has to undo the
  // earlier statement too.
  auto failed = Sql("BEGIN TRANSACTION; DELETE FROM shop.orders WHERE TRUE; "
                    "SELECT 1 / 0; COMMIT TRANSACTION;");
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(count(), V{"3"});
  ASSERT_EQ(Sql("BEGIN TRANSACTION; DELETE FROM shop.orders WHERE order_id = 100; "
                "COMMIT TRANSACTION;")
                .status,
            200);
  // Only order 100 is gone, which sets the base of 2 for the session steps.
  EXPECT_EQ(count(), V{"2"});

  // A session's transaction spans its queries; nobody else sees it open.
  auto start = Query({{"query", "SELECT 1"}, {"createSession", true}});
  // Falls back to an empty id if none was answered, so the check below fails cleanly before later
  // requests use it.
  auto const session = start.body["sessionInfo"].value("sessionId", std::string());
  ASSERT_FALSE(session.empty());
  // The outer braces make an array and the inner ones a single key/value object, which is the list
  // form of connection properties.
  nlohmann::json props = {{{"key", "session_id"}, {"value", session}}};
  // Sends one statement per request, tied together by the session id alone.
  auto in_session = [&](std::string const& sql) {
    return Query({{"query", sql},
                  {"connectionProperties", props},
                  {"defaultDataset",
                   {{"projectId", "demo-project"}, {"datasetId", "shop"}}}})
        .status;
  };
  ASSERT_EQ(in_session("BEGIN TRANSACTION;"), 200);
  ASSERT_EQ(in_session("INSERT INTO shop.orders VALUES (200, 1, NUMERIC '1.00', '2024-01-01')"),
            200);
  // The session sees its own uncommitted row, 2 + 1.
  EXPECT_EQ(count(props), V{"3"});
  // Without the session id the open insert stays invisible.
  EXPECT_EQ(count(), V{"2"});
  ASSERT_EQ(in_session("ROLLBACK TRANSACTION;"), 200);
  EXPECT_EQ(count(props), V{"2"});
  // The same session can open a second transaction once the first has ended.
  ASSERT_EQ(in_session("BEGIN TRANSACTION;"), 200);
  ASSERT_EQ(in_session("INSERT INTO shop.orders VALUES (201, 1, NUMERIC '1.00', '2024-01-01')"),
            200);
  ASSERT_EQ(in_session("COMMIT TRANSACTION;"), 200);
  // After the commit, a query outside the session sees the new row as well.
  EXPECT_EQ(count(), V{"3"});
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
