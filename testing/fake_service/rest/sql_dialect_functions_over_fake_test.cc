// The service's scalar functions, date arithmetic and procedure calls
// through the fake's query call: the cells and schema types they answer,
// and the service's refusals.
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

// gtest builds a new fixture object for each test, so each one starts with its own freshly seeded
// warehouse.
class ServiceFunctionsOverFakeTest : public ::testing::Test {
 protected:
  // Posts `sql` with `sales` in cat-alpha as the default dataset, which is what lets `CALL ping()`
  // find `sales.ping`.
  Reply Sql(std::string const& sql, nlohmann::json parameters = nullptr,
            bool dry_run = false) const {
    nlohmann::json body = {{"query", sql},
                           {"useLegacySql", false},
                           {"defaultDataset",
                            {{"projectId", "cat-alpha"}, {"datasetId", "sales"}}}};
    // Null stands for "no parameters given" and leaves the key out of the request; an empty array
    // would still be sent.
    if (!parameters.is_null()) body["queryParameters"] = parameters;
    if (dry_run) body["dryRun"] = true;
    return PostQuery(fake_, "cat-alpha", body);
  }

  // A member initializer takes a single expression, so a lambda called on the spot builds the
  // config with both seeds set.
  FakeWarehouse fake_{[] {
    FakeWarehouse::Config config;
    config.seeds = "demo,catalog";
    return config;
  }()};
};

std::vector<std::string> Cells(nlohmann::json const& body) {
  return FirstRowCells(body);
}

// Reads the first column's type only, which is enough for one-expression queries. The `contains`
// check has to come first: indexing a const json object with an absent key is undefined.
std::string Type(nlohmann::json const& body) {
  if (!body.contains("schema") || body["schema"]["fields"].empty()) return {};
  return body["schema"]["fields"][0]["type"];
}

// Some cases pin down choices that are easy to get wrong. STRPOS counts characters, so 'l' in the
// second case is at 3 although the accented letter before it takes two bytes. MOD takes the sign
// of the dividend: -7 gives -1, not 2. 2021-01-03 is a Sunday that still belongs to ISO week 53 of
// 2020. January 31 plus one month is clamped to February 29, and a MONTH difference counts month
// boundaries, so January 31 to March 1 is 2 despite being 30 days.
TEST_F(ServiceFunctionsOverFakeTest, FunctionsAnswerTheServiceValues) {
  struct Case {
    std::string expression;
    // Cells are compared as text, so a whole FLOAT such as CEIL(1.2) must read "2", without a
    // fraction.
    std::string cell;
    std::string type;
  } const cases[] = {
      {"STRPOS('abcb', 'b')", "2", "INTEGER"},
      {"STRPOS('h\xC3\xA9llo', 'l')", "3", "INTEGER"},
      {"STRPOS('abc', 'x')", "0", "INTEGER"},
      {"INSTR('abcb', 'b', 3)", "4", "INTEGER"},
      {"INSTR('abcb', 'b', -1)", "4", "INTEGER"},
      {"CHR(65)", "A", "STRING"},
      {"CHR(233)", "\xC3\xA9", "STRING"},
      {"ASCII('A')", "65", "INTEGER"},
      {"BYTE_LENGTH('h\xC3\xA9')", "3", "INTEGER"},
      {"CHAR_LENGTH('h\xC3\xA9')", "2", "INTEGER"},
      {"REPEAT('ab', 3)", "ababab", "STRING"},
      {"TRUNC(1.26, 1)", "1.2", "FLOAT"},
      {"TRUNC(-1.26, 0)", "-1", "FLOAT"},
      {"MOD(-7, 3)", "-1", "INTEGER"},
      {"LN(1)", "0", "FLOAT"},
      {"CEIL(1.2)", "2", "FLOAT"},
      {"RTRIM('ab  ', ' ')", "ab", "STRING"},
      {"EXTRACT(ISOWEEK FROM DATE '2021-01-03')", "53", "INTEGER"},
      {"EXTRACT(ISOWEEK FROM DATE '2024-12-30')", "1", "INTEGER"},
      {"EXTRACT(ISOWEEK FROM DATE '2024-01-31')", "5", "INTEGER"},
      {"FORMAT_DATE('%A %B %d', DATE '2024-01-31')", "Wednesday January 31", "STRING"},
      {"DATETIME_ADD(CAST(DATE '2024-01-31' AS DATETIME), INTERVAL 1 MONTH)",
       "2024-02-29T00:00:00", "DATETIME"},
      {"DATETIME_ADD(CAST('2024-01-31 10:00:00' AS DATETIME), INTERVAL -90 MINUTE)",
       "2024-01-31T08:30:00", "DATETIME"},
      {"DATETIME_ADD(CAST('2024-01-31' AS DATETIME), INTERVAL 2 WEEK)",
       "2024-02-14T00:00:00", "DATETIME"},
      {"DATETIME_ADD(CAST('2023-11-30' AS DATETIME), INTERVAL 1 QUARTER)",
       "2024-02-29T00:00:00", "DATETIME"},
      {"DATETIME_DIFF(CAST('2024-03-01' AS DATETIME), CAST('2024-01-31' AS DATETIME), DAY)",
       "30", "INTEGER"},
      {"DATETIME_DIFF(CAST('2024-03-01' AS DATETIME), CAST('2024-01-31' AS DATETIME), MONTH)",
       "2", "INTEGER"},
      {"DATETIME_DIFF(CAST('2024-01-01 00:00:00' AS DATETIME), "
       "CAST('2023-12-31 23:59:59' AS DATETIME), SECOND)",
       "1", "INTEGER"},
      {"DATETIME_DIFF(CAST('1969-12-31' AS DATETIME), CAST('1970-01-02' AS DATETIME), DAY)",
       "-2", "INTEGER"},
  };
  for (auto const& c : cases) {
    auto const sql = "SELECT " + c.expression;
    auto const r = Sql(sql);
    // A failed query has no row to compare, so the test stops here and prints the service's
    // answer.
    ASSERT_EQ(r.status, 200) << sql << "\n" << r.body.dump();
    EXPECT_EQ(Cells(r.body), std::vector<std::string>{c.cell}) << sql;
    EXPECT_EQ(Type(r.body), c.type) << sql;
  }
}

// Bad values have to fail the query instead of giving NULL or a wrapped result: a start position
// of 0, a negative count or code point, a date pushed past 9999-12-31, an interval too large to
// add, text that is no date and a zero modulus.
TEST_F(ServiceFunctionsOverFakeTest, BadArgumentsFailAsQueries) {
  for (std::string const sql :
       {"SELECT INSTR('a', 'a', 0)", "SELECT REPEAT('a', -1)",
        "SELECT DATETIME_ADD(CAST('9999-12-31' AS DATETIME), INTERVAL 1 DAY)",
        "SELECT DATETIME_ADD(CAST('2024-01-01' AS DATETIME), INTERVAL 9223372036854775807 "
        "HOUR)",
        "SELECT DATETIME_ADD('x', INTERVAL 1 DAY)", "SELECT FORMAT_DATE('%A', 'x')",
        "SELECT CHR(-1)", "SELECT MOD(1, 0)"}) {
    auto const r = Sql(sql);
    // EXPECT lets the loop go on, so one run reports each statement that was wrongly accepted.
    EXPECT_EQ(r.status, 400) << sql << "\n" << r.body.dump();
  }
}

// The accepted calls cover a bare name, a back-quoted path, a lower-case keyword with a hyphenated
// project, and a comma inside a literal, which must not split 'a, b' into two arguments. An
// unknown name is 404, while a wrong argument count or missing parentheses is 400.
TEST_F(ServiceFunctionsOverFakeTest, CallRunsAProcedureTheCatalogHolds) {
  struct Case {
    std::string sql;
    int status;
    // Looked for in failures only; successful calls leave it empty.
    std::string message;
  } const cases[] = {
      {"CALL sales.ping()", 200, ""},
      {"CALL ping()", 200, ""},
      {"CALL `cat-alpha.sales.abc`('x');", 200, ""},
      {"call cat-alpha.sales.refresh_totals(DATE '2024-01-01', x, 'a, b')", 200, ""},
      {"CALL sales.nope()", 404, "Not found: Procedure cat-alpha:sales.nope"},
      {"CALL sales.net_price(1)", 404, "Not found: Procedure cat-alpha:sales.net_price"},
      {"CALL sales.ping(1)", 400, "takes 0 argument(s) but 1 were given"},
      {"CALL sales.abc()", 400, "takes 1 argument(s) but 0 were given"},
      {"CALL sales.ping", 400, "Syntax error"},
  };
  for (auto const& c : cases) {
    auto const r = Sql(c.sql);
    EXPECT_EQ(r.status, c.status) << c.sql << "\n" << r.body.dump();
    if (c.status != 200) {
      // The search runs over the serialized body, so the expected text must hold no character that
      // JSON escapes, such as a double quote.
      EXPECT_THAT(r.body.dump(), HasSubstr(c.message)) << c.sql;
    } else {
      // A successful call answers neither a row nor a column type.
      EXPECT_TRUE(Cells(r.body).empty()) << c.sql;
      EXPECT_EQ(Type(r.body), "") << c.sql;
    }
  }
  // A dry run accepts the call with its marker unbound: one `?` satisfies the argument count
  // although no parameter value is sent.
  auto const dry = Sql("CALL sales.abc(?)", nullptr, /*dry_run=*/true);
  ASSERT_EQ(dry.status, 200) << dry.body.dump();
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
