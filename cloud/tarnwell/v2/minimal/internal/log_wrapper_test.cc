/*
 * Sends calls through the logging, metadata and default stubs over a fake REST client and compares
 * the captured log records with the expected text; `ContextHeadersText` is also tested alone. The
 * stub tests set the fake's answer first and create `ScopedLog` before the call, so that the
 * call's records are captured.
 */
#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "absl/strings/ascii.h"
#include "cloud/common_options.h"
#include "cloud/internal/api_client_header.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_metadata.h"
#include "testing/client/fake_rest_client.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestClient;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Logging is outermost, so it sees the caller's context before `DatasetMetadata` does, and the
// response or status after the inner stubs are done.
std::shared_ptr<DatasetRestStub> LoggedChain(
    std::shared_ptr<FakeRestClient> const& fake) {
  return std::make_shared<DatasetLogging>(
      std::make_shared<DatasetMetadata>(
          std::make_shared<DefaultDatasetRestStub>(fake->Handle())),
      TracingOptions(), std::set<std::string>{"rpc"});
}

TEST(LogWrapperTest, LogsRequestAndResponse) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(200,
               R"({"kind": "k", "etag": "e", "id": "p:d", "datasetReference":
                   {"projectId": "p", "datasetId": "d"}})");
  internal::OptionsSpan span(Options{}.set<EndpointOption>("h"));
  testing_util::ScopedLog log;
  rest_internal::RestContext context;
  auto r = LoggedChain(fake)->GetDataset(context, GetDatasetRequest{"p", "d"});
  ASSERT_TRUE(r.ok()) << r.status();
  auto records = log.ExtractRecords();
  // One record for the request and one for the response; the indexes below rely on this count,
  // hence the ASSERT.
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(records[0].function, "LogWrapper");
  EXPECT_THAT(records[0].filename, HasSubstr("log_wrapper"));
  // The metadata decorator runs after the logging one, so the context is
  // still empty when the request is logged.
  EXPECT_EQ(records[0].message,
            "GetDataset() << "
            "korvel.cloud.tarnwell.v2.minimal.internal.GetDatasetRequest { "
            R"(project_id: "p" dataset_id: "d" }, Context { })");
  EXPECT_THAT(records[1].message,
              StartsWith("GetDataset() >> response=korvel.cloud.tarnwell.v2."
                         "minimal.internal.GetDatasetResponse {"));
  EXPECT_THAT(records[1].message, HasSubstr(R"(payload: "REDACTED")"));
  for (auto const& rec : records) {
    EXPECT_THAT(absl::AsciiStrToLower(rec.message),
                Not(HasSubstr("authorization")));
  }
}

TEST(LogWrapperTest, LogsFailuresAndContextHeaders) {
  auto fake = std::make_shared<FakeRestClient>();
  fake->Answer(404, "");
  testing_util::ScopedLog log;
  rest_internal::RestContext context;
  context.AddHeader("x-one", "a");
  context.AddHeader("x-one", "b");
  // The 404 comes back as a status, so the second line takes the `status=` branch of `LogWrapper`.
  // Both `x-one` values sit under one header and are joined with `&`, as the default tracing
  // options are single-line.
  auto r = LoggedChain(fake)->ListDatasets(context, ListDatasetsRequest{});
  EXPECT_EQ(r.status().code(), StatusCode::kNotFound);
  EXPECT_THAT(log.ExtractLines(),
              ElementsAre(HasSubstr(R"(, Context { { name: "x-one" value: "a&b" } })"),
                          StartsWith("ListDatasets() >> status=NOT_FOUND: ")));
}

TEST(LogWrapperTest, ContextHeadersText) {
  rest_internal::RestContext context;
  // 200 characters exceed the default limit, so the text keeps the first 128 and then the
  // truncation mark; the credential's value must not appear at all.
  context.AddHeader("x-long", std::string(200, 'v'));
  context.AddHeader("authorization", "Bearer secret");
  auto text = ContextHeadersText(context, TracingOptions());
  EXPECT_THAT(text, HasSubstr(std::string(128, 'v') + "...<truncated>..."));
  EXPECT_THAT(text, Not(HasSubstr("secret")));
  EXPECT_EQ(ContextHeadersText(rest_internal::RestContext(), TracingOptions()),
            ", Context { }");
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
