// The long-running Projects methods through a real connection (background
// threads, the full stub stack, TLS) against the fake server's operations
// store. The racing case cancels while the loops run on the connection's
// threads.
#include "cloud/resourcemanager/v3/projects_connection.h"

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/polling_policy.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_operations_service.h"
#include "testing/fake_service/grpc/fake_projects_service.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeOperationsService;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ms = std::chrono::milliseconds;

// Path under which the fake server records polls; the tests count and await them by this key.
constexpr char kGetOperation[] = "/korvel.longrunning.Operations/GetOperation";

class ProjectsOperationsOverFakeTest : public ::testing::Test {
 protected:
  // The order matters: both services are installed into a running server, and the projects service
  // takes the operations store as an argument. The assertion leaves SetUp before a null server is
  // dereferenced.
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    operations_ = FakeOperationsService::Install(*server_);
    projects_ = FakeProjectsService::Install(*server_, {}, operations_);
  }

  // Polls every 1–4 ms for up to a minute.
  std::shared_ptr<ProjectsConnection> Connect() const {
    // With the proxy switched off, the channel dials the fake server directly even where the
    // environment names an HTTP proxy.
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // A retry policy serves here as the polling budget, so an operation that never finishes ends
    // the wait instead of hanging the test.
    ProjectsLimitedTimeRetryPolicy budget(std::chrono::minutes(1));
    internal::ExponentialBackoffPolicy backoff(ms(1), ms(4), 2.0);
    // The TLS address goes together with the server's CA file, which the client needs to accept
    // its certificate.
    return MakeProjectsConnection(
        Options{}
            .set<EndpointOption>(server_->tls_address())
            .set<CARootsFilePathOption>(server_->ca_path())
            .set<GrpcChannelArgumentsNativeOption>(args)
            .set<GrpcBackgroundThreadPoolSizeOption>(2)
            .set<UnifiedCredentialsOption>(
                std::make_shared<internal::AccessTokenConfig>(AccessToken{
                    "secret-token",
                    std::chrono::system_clock::now() + std::chrono::hours(1)}))
            .set<ProjectsPollingPolicyOption>(
                std::make_shared<GenericPollingPolicy<>>(budget, backoff)));
  }

  static rm::CreateProjectRequest Create(std::string const& id) {
    rm::CreateProjectRequest request;
    request.mutable_project()->set_project_id(id);
    request.mutable_project()->set_display_name("Project " + id);
    return request;
  }

  // Declared first and so destroyed last, after the fixture has let go of both services.
  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeOperationsService> operations_;
  std::shared_ptr<FakeProjectsService> projects_;
};

TEST_F(ProjectsOperationsOverFakeTest, CreateProjectStartsPollsAndUnpacks) {
  operations_->set_default_polls(3);
  auto connection = Connect();
  auto r = connection->CreateProject(Create("fresh")).get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->name(), "projects/fresh");
  EXPECT_EQ(r->display_name(), "Project fresh");
  EXPECT_EQ(r->state(), rm::Project::ACTIVE);
  // Counted before the delete below, which polls through the same method and would add to the
  // number.
  EXPECT_EQ(server_->Calls(kGetOperation).size(), 3u);

  // The start-only form, then the await form of the same operation.
  auto started = connection->DeleteProject(StartOnlyTag{}, [] {
    rm::DeleteProjectRequest request;
    request.set_name("projects/fresh");
    return request;
  }());
  // Must hold before the operation is dereferenced on the next lines.
  ASSERT_TRUE(started.ok()) << started.status();
  // The start-only form does not wait, so the operation still has polls ahead of it for the await
  // form to make.
  EXPECT_FALSE(started->done());
  auto deleted = connection->DeleteProject(*started).get();
  ASSERT_TRUE(deleted.ok()) << deleted.status();
  // The awaited result is the project itself, marked for deletion rather than gone.
  EXPECT_EQ(deleted->state(), rm::Project::DELETE_REQUESTED);
}

TEST_F(ProjectsOperationsOverFakeTest, CancelIsSentAndTheServiceOutcomeEnds) {
  // At 1 ms or more apart, a million polls need at least 1000 seconds, far past the one-minute
  // budget, so normal completion cannot end this operation.
  operations_->set_default_polls(1000000);
  auto connection = Connect();
  auto f = connection->CreateProject(Create("cancelled"));
  // The start may still be unanswered at this moment; the cancel has to reach the service all the
  // same.
  f.cancel();
  // Checked before the result is awaited, so a cancel that never arrives is reported as such.
  ASSERT_TRUE(operations_->WaitForCancelled(1));
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  // The text ties the result to the operation's own outcome, where the code alone would accept any
  // cancelled status.
  EXPECT_EQ(r.status().message(), "operation cancelled");
  ASSERT_EQ(operations_->Cancelled().size(), 1u);
}

TEST_F(ProjectsOperationsOverFakeTest, DroppedFutureLetsTheLoopsFinish) {
  operations_->set_default_polls(3);
  auto connection = Connect();
  (void)connection->CreateProject(Create("dropped"));
  // The loops keep themselves alive and poll until the operation is done.
  ASSERT_TRUE(server_->WaitForCalls(kGetOperation, 3));
  // The third poll has been received but perhaps not yet answered, so releasing the connection can
  // overlap the last reply.
  connection.reset();
}

TEST_F(ProjectsOperationsOverFakeTest, CancellationsRaceCompletions) {
  operations_->set_default_polls(2);
  auto connection = Connect();
  for (int i = 0; i != 20; ++i) {
    auto f = connection->CreateProject(Create("race-" + std::to_string(i)));
    // Ten of the twenty operations are cancelled, those with i = 0, 2, up to 18.
    if (i % 2 == 0) f.cancel();
    auto r = f.get();
    // With only two polls to go, an operation can complete before its cancel arrives, so success
    // is a valid end even after cancel().
    if (r.ok()) {
      EXPECT_EQ(r->project_id(), "race-" + std::to_string(i));
    } else {
      EXPECT_EQ(r.status().code(), StatusCode::kCancelled) << r.status();
    }
  }
}

}  // namespace
}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel
