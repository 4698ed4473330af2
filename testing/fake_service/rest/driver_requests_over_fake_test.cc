// Requests built by the driver from bound parameters, posted through the
// driver's service client to the in-process fake service: a NULL and a
// 64-bit integer beyond a double's precision arrive as themselves. Scripts
// and transactions through the statement workers over the same fake.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "testing/client/scoped_client_environment.h"
#include "testing/driver/fake_rest_clients.h"
#include "testing/driver/statement_fixture.h"
#include "testing/fake_service/rest/fake_clients.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace drv = ::korvel::cloud::odbc_tw_driver_internal;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using drv::testing::MakeFakeDatasetClient;
using drv::testing::MakeFakeProjectClient;
using drv::testing::MakeFakeTableClient;

class NoToken : public oauth2::AccessTokenGenerator {
 public:
  StatusOr<AccessToken> GetToken() override {
    return Status(StatusCode::kUnavailable, "not used");
  }
};

// The service client over the fake's REST surface (jobs only).
std::shared_ptr<ci::ODBCTWClient> ClientOver(FakeWarehouse const& fake) {
  auto options =
      tw::TarnwellJobDefaultOptions(FakeEndpointOptions(fake, false));
  tw::TarnwellJobClient jobs(
      std::make_shared<tw::TarnwellJobRestConnectionImpl>(
          tw::CreateTarnwellJobRestStub(options, FakeTransport(options)),
          options));
  auto unused = std::make_shared<testing_util::FakeRestClient>();
  return std::make_shared<ci::ODBCTWClient>(
      MakeFakeDatasetClient(unused), std::move(jobs),
      MakeFakeProjectClient(unused), MakeFakeTableClient(unused),
      std::make_shared<NoToken>());
}

class DriverRequestsOverFakeTest : public drv::testing::StatementFixture {
 protected:
  testing_util::ScopedClientEnvironment env_{
      {{"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_ENDPOINT", std::nullopt},
       {"KORVEL_CLOUD_CPP_TARNWELL_V2_JOB_AUTHORITY", std::nullopt}}};
  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

TEST_F(DriverRequestsOverFakeTest, NullAndExactInt64ArriveAsThemselves) {
  SQLINTEGER unused = 7;
  SQLLEN null_indicator = SQL_NULL_DATA;
  SQLBIGINT big = 9007199254740993LL;
  SQLLEN big_indicator = 0;
  ASSERT_EQ(drv::SQLBindParameterInternal(
                statement_handle(), 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER,
                0, 0, &unused, 0, &null_indicator),
            SQL_SUCCESS);
  ASSERT_EQ(drv::SQLBindParameterInternal(
                statement_handle(), 2, SQL_PARAM_INPUT, SQL_C_SBIGINT,
                SQL_BIGINT, 0, 0, &big, 0, &big_indicator),
            SQL_SUCCESS);
  std::vector<tw::QueryParameter> parameters(2);
  parameters[0].parameter_type.type = "INT64";
  parameters[1].parameter_type.type = "INT64";
  ASSERT_TRUE(
      drv::ConstructPositionalQueryParams(
          *statement().GetDescriptorHandle(drv::kApplicationParamDescriptor),
          *statement().GetDescriptorHandle(drv::kImplementationParamDescriptor),
          parameters, false, 0)
          .IsEmpty());
  connection().dsn_configuration.Catalog = "demo-project";
  auto post = drv::ConstructPostQueryRequest(connection(),
                                             "SELECT ? IS NULL, ?", 30, "");
  post.query_request.parameter_mode = "POSITIONAL";
  post.query_request.query_parameters = parameters;

  auto results = ClientOver(fake_)->PostQuery(post, Options{});
  ASSERT_TRUE(results.ok()) << results.record()->message;
  ASSERT_EQ(results->rows.size(), 1U);
  ASSERT_EQ(results->rows.width(0), 2U);
  EXPECT_EQ(results->rows.cell(0, 0).bytes, "true");
  EXPECT_EQ(results->rows.cell(0, 1).bytes, "9007199254740993");
}

// The driver's statement over the fake: scripts, their children and
// transactions through the workers the exports call.
class StatementsOverFakeTest : public DriverRequestsOverFakeTest {
 protected:
  void SetUp() override {
    DriverRequestsOverFakeTest::SetUp();
    connection().dsn_configuration.Catalog = "demo-project";
    connection().client = ClientOver(fake_);
  }
  SQLRETURN ExecDirect(const std::string& text) {
    return drv::SQLExecDirectInternal(
        statement_handle(),
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
  }
  // The first cell of each row of the current result set.
  std::vector<std::string> FirstCells() const {
    std::vector<std::string> cells;
    for (auto const& row : statement().result_set.rows) {
      cells.emplace_back(row[0].bytes.begin(), row[0].bytes.end());
    }
    return cells;
  }
  // The query texts the fake was sent (dry runs left out).
  std::vector<std::string> Queries() const {
    std::vector<std::string> texts;
    for (auto const& c : fake_.Calls()) {
      if (!c.query.empty() && !c.dry_run) texts.push_back(c.query);
    }
    return texts;
  }
};

// Each child is read at its own reference: with the fake refusing calls
// outside a job's location, a read without it would fail. Listed newest
// first (the service's order) the statements come in text order; listed
// oldest first, from the last statement back.
TEST_F(StatementsOverFakeTest, ScriptChildrenInBothListingOrders) {
  fake_.StrictLocation(true);
  const std::string script =
      "SELECT 'a' AS v; SELECT 'b' AS v UNION ALL SELECT 'b2'; SELECT 'c' AS v";
  struct Case {
    bool oldest_first;
    std::vector<std::vector<std::string>> results;
  };
  const Case cases[] = {
      {false, {{"a"}, {"b", "b2"}, {"c"}}},
      {true, {{"c"}, {"b", "b2"}, {"a"}}},
  };
  for (const Case& c : cases) {
    fake_.ChildrenOldestFirst(c.oldest_first);
    ASSERT_EQ(ExecDirect(script), SQL_SUCCESS) << MessageOf();
    std::vector<std::vector<std::string>> seen = {FirstCells()};
    EXPECT_EQ(statement().state, drv::STMT_CURSOR_OPEN);
    SQLRETURN rc;
    while ((rc = drv::SQLMoreResultsInternal(statement_handle())) ==
           SQL_SUCCESS) {
      seen.push_back(FirstCells());
    }
    EXPECT_EQ(rc, SQL_NO_DATA) << MessageOf();
    EXPECT_EQ(seen, c.results) << c.oldest_first;
  }
}

// A new execution drops the children an earlier script left.
TEST_F(StatementsOverFakeTest, ANewExecutionDropsLeftoverChildren) {
  ASSERT_EQ(ExecDirect("SELECT 1 AS n; SELECT 2 AS n; SELECT 3 AS n"),
            SQL_SUCCESS)
      << MessageOf();
  ASSERT_EQ(drv::SQLMoreResultsInternal(statement_handle()), SQL_SUCCESS);
  // Closing the cursor keeps the children; the next execution drops them.
  ASSERT_EQ(drv::SQLCloseCursorInternal(statement_handle()), SQL_SUCCESS);
  EXPECT_EQ(statement().child_jobs.size(), 2U);
  ASSERT_EQ(ExecDirect("SELECT 'ten' AS n"), SQL_SUCCESS) << MessageOf();
  EXPECT_TRUE(statement().child_jobs.empty());
  EXPECT_EQ(FirstCells(), std::vector<std::string>{"ten"});
  EXPECT_EQ(drv::SQLMoreResultsInternal(statement_handle()), SQL_NO_DATA);
}

// In manual-commit mode a statement prepared before a COMMIT runs inside a
// new transaction: executing it again sends BEGIN first.
TEST_F(StatementsOverFakeTest, ExecuteAfterCommitBeginsAgain) {
  ASSERT_TRUE(connection()
                  .SetAttribute(SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(
                                    static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                                0)
                  .IsEmpty());
  const std::string update =
      "UPDATE `shop.customers` SET email = 'x@y' WHERE customer_id = 1";
  ASSERT_EQ(drv::SQLPrepareInternal(
                statement_handle(),
                reinterpret_cast<SQLCHAR*>(const_cast<char*>(update.c_str())),
                SQL_NTS),
            SQL_SUCCESS)
      << MessageOf();
  ASSERT_EQ(drv::SQLExecuteInternal(statement_handle()), SQL_SUCCESS)
      << MessageOf();
  ASSERT_EQ(
      drv::SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(), SQL_COMMIT),
      SQL_SUCCESS);
  EXPECT_FALSE(connection().session.transaction_open());
  ASSERT_EQ(drv::SQLExecuteInternal(statement_handle()), SQL_SUCCESS)
      << MessageOf();
  EXPECT_TRUE(connection().session.transaction_open());
  EXPECT_EQ(Queries(), (std::vector<std::string>{
                           "BEGIN TRANSACTION;", update, "COMMIT TRANSACTION;",
                           "BEGIN TRANSACTION;", update}));
}

// With sessions, the transaction is the session's: a ROLLBACK takes back
// what ran inside it, and other connections never see it.
TEST_F(StatementsOverFakeTest, RollbackInASessionTakesTheRowBack) {
  connection().dsn_configuration.EnableSession = true;
  ASSERT_TRUE(connection()
                  .SetAttribute(SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(
                                    static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                                0)
                  .IsEmpty());
  ASSERT_EQ(ExecDirect("DELETE FROM `shop.orders` WHERE order_id = 100"),
            SQL_SUCCESS)
      << MessageOf();
  EXPECT_TRUE(connection().session.has_id());
  EXPECT_TRUE(connection().session.transaction_open());
  auto count = [this] {
    tw::PostQueryRequest outside;
    outside.project_id = "demo-project";
    outside.query_request.query = "SELECT COUNT(*) FROM `shop.orders`";
    auto answer = ClientOver(fake_)->PostQuery(outside, Options{});
    return answer.ok() && !answer->rows.empty()
               ? std::string(answer->rows.cell(0, 0).bytes)
               : std::string("<failed>");
  };
  // Another connection reads past the open transaction.
  EXPECT_EQ(count(), "3");
  ASSERT_EQ(drv::SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(),
                                    SQL_ROLLBACK),
            SQL_SUCCESS);
  EXPECT_FALSE(connection().session.transaction_open());
  EXPECT_EQ(count(), "3");
  ASSERT_EQ(ExecDirect("DELETE FROM `shop.orders` WHERE order_id = 100"),
            SQL_SUCCESS);
  ASSERT_EQ(drv::SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(),
                                    SQL_COMMIT),
            SQL_SUCCESS);
  EXPECT_EQ(count(), "2");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
