// Statement errors come back in the service's forms and reasons, never in
// SQLite's words, and unqualified table names resolve through the request's
// default dataset.
#include "testing/fake_service/rest/service_errors.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_service/rest/query_over_fake.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Each TEST_F gets a new fixture, so a statement run in one test leaves no state behind for
// another; within a test the statements share one FakeWarehouse.
class ServiceErrorsTest : public ::testing::Test {
 protected:
  // An empty `dataset` leaves defaultDataset out of the body altogether. That is how the cases
  // with "" check that a fully qualified name still resolves and that a bare one is refused.
  QueryReply Sql(std::string const& sql, std::string const& dataset) const {
    nlohmann::json body = {{"query", sql}, {"useLegacySql", false}};
    if (!dataset.empty()) {
      body["defaultDataset"] = {{"projectId", "demo-project"}, {"datasetId", dataset}};
    }
    return PostQuery(fake_, "demo-project", body);
  }

  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

TEST_F(ServiceErrorsTest, StatementErrorsHaveTheServiceForms) {
  struct Case {
    std::string sql;
    std::string dataset;
    int status;
    std::string reason;
    std::string message;
  } const cases[] = {
      {"SELEC 1", "shop", 400, "invalidQuery",
       "Syntax error: Unexpected identifier \"SELEC\" at [1:1]"},
      {"SELECT 1 FROM\n  customers WHERE", "shop", 400, "invalidQuery",
       "Syntax error: Unexpected end of script at [2:18]"},
      {"SELECT * FROM customers WHERE FROM", "shop", 400, "invalidQuery",
       "Syntax error: Unexpected keyword FROM at [1:31]"},
      {"SELECT * FROM no_such_table", "shop", 404, "notFound",
       "Not found: Table demo-project:shop.no_such_table was not found in location US"},
      {"SELECT * FROM `demo-project.shop.no_such_table`", "", 404, "notFound",
       "Not found: Table demo-project:shop.no_such_table was not found in location US"},
      {"SELECT * FROM nowhere.t", "shop", 404, "notFound",
       "Not found: Dataset demo-project:nowhere was not found in location US"},
      {"SELECT * FROM customers", "", 400, "invalidQuery",
       "Table name \"customers\" missing dataset while no default dataset is set in the "
       "request."},
      {"SELECT no_such_column FROM customers", "shop", 400, "invalidQuery",
       "Unrecognized name: no_such_column at [1:8]"},
      {"SELECT no_such_function(1)", "shop", 400, "invalidQuery",
       "Function not found: no_such_function at [1:8]"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    auto const reply = Sql(c.sql, c.dataset);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the dumped body
    // shows what came back instead.
    EXPECT_EQ(reply.status, c.status) << reply.body.dump();
    EXPECT_EQ(reply.body["error"]["errors"][0]["reason"], c.reason);
    EXPECT_EQ(reply.body["error"]["message"], c.message);
  }
}

TEST_F(ServiceErrorsTest, UnqualifiedNamesResolveThroughTheDefaultDataset) {
  for (std::string const sql :
       {"SELECT COUNT(*) FROM customers", "SELECT COUNT(*) FROM `customers`",
        "SELECT COUNT(*) FROM shop.customers", "SELECT COUNT(*) FROM customers c JOIN "
        "orders o ON o.customer_id = c.customer_id WHERE o.order_id = 100"}) {
    SCOPED_TRACE(sql);
    auto const reply = Sql(sql, "shop");
    // This has to stop the test on failure, because the next line reads a first row that an error
    // reply need not have.
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    // A count other than "0" shows that the name reached a table with rows, not merely that the
    // statement parsed.
    EXPECT_NE(FirstRowCells(reply.body).at(0), "0");
  }
}

TEST(TextPositionTest, CountsLinesAndColumnsFromOne) {
  EXPECT_EQ(TextPosition("abc", 0), "[1:1]");
  EXPECT_EQ(TextPosition("ab\ncd", 4), "[2:2]");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
