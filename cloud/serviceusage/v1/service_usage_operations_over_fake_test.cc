// The long-running Service Usage methods through a real connection
// (background threads, the full stub stack, TLS) against the fake server's
// operations store, shared with the Projects fake as in tarnwell_fake. The
// racing case cancels while the loops run on the connection's threads.
#include "cloud/serviceusage/v1/service_usage_connection.h"

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/polling_policy.h"
#include "cloud/resourcemanager/v3/projects_connection.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_operations_service.h"
#include "testing/fake_service/grpc/fake_projects_service.h"
#include "testing/fake_service/grpc/fake_service_usage_service.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {
namespace {

using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeOperationsService;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::korvel::cloud::testing_util::FakeServiceUsageService;
using ::testing::ElementsAre;
using ms = std::chrono::milliseconds;

// Each poll of an operation is one call to this path, so counting its calls counts the polls.
constexpr char kGetOperation[] = "/korvel.longrunning.Operations/GetOperation";

// Each test starts with a new server and an empty operations store, so operation numbering starts
// again.
class ServiceUsageOperationsOverFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    // The store comes first because both service fakes receive it. Operations started through
    // either one are then found by the same GetOperation handler.
    operations_ = FakeOperationsService::Install(*server_);
    FakeProjectsService::Install(*server_, {}, operations_);
    // Both services begin as DISABLED, so an ENABLED state in a reply must come from an operation
    // run by the test.
    FakeServiceUsageService::Install(
        *server_,
        {FakeServiceUsageService::MakeService("p1", "a.korvel.cloud",
                                              su::Service::DISABLED),
         FakeServiceUsageService::MakeService("p1", "b.korvel.cloud",
                                              su::Service::DISABLED)},
        operations_);
  }

  // Leaves out the polling policy, because Projects and Service Usage connections each use their
  // own option type for it.
  Options CommonOptions() const {
    grpc::ChannelArguments args;
    // Keeps proxy settings in the environment from affecting the connection to the local server.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // Two background threads let completions and cancellations be handled at the same time, which
    // the racing case relies on.
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<GrpcBackgroundThreadPoolSizeOption>(2)
        .set<UnifiedCredentialsOption>(
            std::make_shared<internal::AccessTokenConfig>(AccessToken{
                "secret-token",
                std::chrono::system_clock::now() + std::chrono::hours(1)}));
  }

  // Polls every 1–4 ms for up to a minute.
  std::shared_ptr<ServiceUsageConnection> Connect() const {
    ServiceUsageLimitedTimeRetryPolicy budget(std::chrono::minutes(1));
    // With a scaling of 2.0, two doublings lead from 1 ms to the 4 ms cap, so tests with many
    // polls stay short.
    internal::ExponentialBackoffPolicy backoff(ms(1), ms(4), 2.0);
    return MakeServiceUsageConnection(
        CommonOptions().set<ServiceUsagePollingPolicyOption>(
            std::make_shared<GenericPollingPolicy<>>(budget, backoff)));
  }

  // Names the two registered services and one unknown one, so a single response carries both
  // successes and a failure.
  static su::BatchEnableServicesRequest Batch() {
    su::BatchEnableServicesRequest request;
    request.set_parent("projects/p1");
    request.add_service_ids("a.korvel.cloud");
    request.add_service_ids("b.korvel.cloud");
    request.add_service_ids("missing.korvel.cloud");
    return request;
  }

  std::unique_ptr<FakeGrpcServer> server_;
  // Shared with the service fakes; the tests use it to set the number of polls and to inspect
  // cancellations.
  std::shared_ptr<FakeOperationsService> operations_;
};

// Follows a batch from start to unpacked response, then uses the start-only and await forms
// separately.
TEST_F(ServiceUsageOperationsOverFakeTest, BatchEnableStartsPollsAndUnpacks) {
  // Set before the operation starts. It takes three polls to finish, which the GetOperation count
  // below confirms.
  operations_->set_default_polls(3);
  auto connection = Connect();
  auto r = connection->BatchEnableServices(Batch()).get();
  // An unknown service does not fail the whole batch: the call is OK and the response lists two
  // services and one failure.
  ASSERT_TRUE(r.ok()) << r.status();
  ASSERT_EQ(r->services_size(), 2);
  EXPECT_EQ(r->services(0).state(), su::Service::ENABLED);
  ASSERT_EQ(r->failures_size(), 1);
  EXPECT_EQ(r->failures(0).service_id(), "missing.korvel.cloud");
  EXPECT_EQ(server_->Calls(kGetOperation).size(), 3u);

  // Start only, then the await form of another method: the metadata type
  // is shared, the response type is not.
  su::DisableServiceRequest disable;
  disable.set_name("projects/p1/services/a.korvel.cloud");
  auto started = connection->DisableService(StartOnlyTag{}, disable);
  ASSERT_TRUE(started.ok()) << started.status();
  // Awaits the operation started above without sending a second disable request.
  auto disabled = connection->DisableService(*started).get();
  ASSERT_TRUE(disabled.ok()) << disabled.status();
  EXPECT_EQ(disabled->service().state(), su::Service::DISABLED);
  // The finished operation holds a DisableServiceResponse, which cannot be unpacked as an
  // EnableServiceResponse, so the await form reports INTERNAL.
  auto mismatched = connection->EnableService(*started).get();
  EXPECT_EQ(mismatched.status().code(), StatusCode::kInternal);
}

// Finishes one operation from each service on the same server, which shows that the shared store
// serves both polling loops.
TEST_F(ServiceUsageOperationsOverFakeTest, BothServicesPollOneStore) {
  operations_->set_default_polls(1);
  ServiceUsageLimitedTimeRetryPolicy budget(std::chrono::minutes(1));
  internal::ExponentialBackoffPolicy backoff(ms(1), ms(4), 2.0);
  auto projects = resourcemanager_v3::MakeProjectsConnection(
      CommonOptions().set<resourcemanager_v3::ProjectsPollingPolicyOption>(
          std::make_shared<GenericPollingPolicy<>>(budget, backoff)));
  korvel::cloud::resourcemanager::v3::CreateProjectRequest create;
  create.mutable_project()->set_project_id("p9");
  auto project = projects->CreateProject(create).get();
  ASSERT_TRUE(project.ok()) << project.status();
  // The temporary connection lives until the end of the full expression, so its threads are still
  // running while get() waits.
  auto batch = Connect()->BatchEnableServices(Batch()).get();
  ASSERT_TRUE(batch.ok()) << batch.status();
}

// Cancelling the returned future must reach the server as a cancel request, not just end the wait
// locally.
TEST_F(ServiceUsageOperationsOverFakeTest, CancelIsRecordedByTheFake) {
  // Far more polls than fit into the one-minute budget at these delays, so the operation cannot
  // complete before the cancellation.
  operations_->set_default_polls(1000000);
  auto connection = Connect();
  su::EnableServiceRequest enable;
  enable.set_name("projects/p1/services/b.korvel.cloud");
  auto f = connection->EnableService(enable);
  f.cancel();
  // The cancel request is sent asynchronously, so the test waits for the fake to record it before
  // reading the result.
  ASSERT_TRUE(operations_->WaitForCancelled(1));
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  // The store is new in each test, so the first operation has number 1; exactly one cancellation
  // may be recorded.
  EXPECT_THAT(operations_->Cancelled(), ElementsAre("operations/1"));
}

// The caller gives up the future without cancelling, and polling still has to go on.
TEST_F(ServiceUsageOperationsOverFakeTest, DroppedFutureLetsTheLoopsFinish) {
  operations_->set_default_polls(2);
  auto connection = Connect();
  (void)connection->BatchEnableServices(Batch());
  // Reaching both polls shows that the loop does not depend on the future. The connection is then
  // released close to the moment the loop ends, and the test passes if that neither crashes nor
  // hangs.
  ASSERT_TRUE(server_->WaitForCalls(kGetOperation, 2));
  connection.reset();
}

// Runs twenty short operations and cancels the ten with an even index right after they start.
TEST_F(ServiceUsageOperationsOverFakeTest, CancellationsRaceCompletions) {
  operations_->set_default_polls(2);
  auto connection = Connect();
  for (int i = 0; i != 20; ++i) {
    auto f = connection->BatchEnableServices(Batch());
    if (i % 2 == 0) f.cancel();
    auto r = f.get();
    // Either side may win the race, so success is accepted as well as CANCELLED, but no other
    // error. Every get() must also return, which shows that no future is left unsatisfied.
    if (!r.ok()) {
      EXPECT_EQ(r.status().code(), StatusCode::kCancelled) << r.status();
    }
  }
}

}  // namespace
}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel
