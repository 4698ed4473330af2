// Requests built by the driver from bound parameters, posted through the
// driver's service client to the in-process fake service: a NULL and a
// 64-bit integer beyond a double's precision arrive as themselves.
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud/internal/unified_rest_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/statement_workers.h"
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
  tw::TarnwellJobClient jobs(std::make_shared<tw::TarnwellJobRestConnectionImpl>(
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
  ASSERT_EQ(drv::SQLBindParameterInternal(statement_handle(), 1,
                                          SQL_PARAM_INPUT, SQL_C_LONG,
                                          SQL_INTEGER, 0, 0, &unused, 0,
                                          &null_indicator),
            SQL_SUCCESS);
  ASSERT_EQ(drv::SQLBindParameterInternal(statement_handle(), 2,
                                          SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                          SQL_BIGINT, 0, 0, &big, 0,
                                          &big_indicator),
            SQL_SUCCESS);
  std::vector<tw::QueryParameter> parameters(2);
  parameters[0].parameter_type.type = "INT64";
  parameters[1].parameter_type.type = "INT64";
  ASSERT_TRUE(drv::ConstructPositionalQueryParams(
                  *statement().GetDescriptorHandle(
                      drv::kApplicationParamDescriptor),
                  *statement().GetDescriptorHandle(
                      drv::kImplementationParamDescriptor),
                  parameters, false, 0)
                  .IsEmpty());
  connection().dsn_configuration.Catalog = "demo-project";
  auto post = drv::ConstructPostQueryRequest(
      connection(), "SELECT ? IS NULL, ?", 30, "");
  post.query_request.parameter_mode = "POSITIONAL";
  post.query_request.query_parameters = parameters;

  auto results = ClientOver(fake_)->PostQuery(post, Options{});
  ASSERT_TRUE(results.ok()) << results.record()->message;
  ASSERT_EQ(results->rows.size(), 1U);
  ASSERT_EQ(results->rows[0].columns.size(), 2U);
  EXPECT_EQ(results->rows[0].columns[0].value, "1");
  EXPECT_EQ(results->rows[0].columns[1].value, "9007199254740993");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
