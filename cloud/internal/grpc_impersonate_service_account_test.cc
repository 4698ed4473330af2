// Impersonation over gRPC against the fake IAM credentials service on the
// fake gRPC server's TLS port (reached through the IAM endpoint variable),
// with access-token base credentials. The Projects fake on the same server
// checks that calls carry the token the IAM fake issued. The concurrent
// cases run under ThreadSanitizer too.
#include "cloud/internal/grpc_impersonate_service_account.h"

#include <gmock/gmock.h>

#include <thread>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/minimal_iam_credentials_stub.h"
#include "cloud/resourcemanager/v3/internal/projects_stub_factory.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_iam_credentials_service.h"
#include "testing/fake_service/grpc/fake_projects_service.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace lro = ::korvel::longrunning;

using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeIamCredentialsService;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::korvel::cloud::testing_util::kIamCredentialsService;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::ScopedLog;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string const kGenerate =
    std::string(kIamCredentialsService) + "GenerateAccessToken";

class GrpcImpersonateServiceAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    iam_ = FakeIamCredentialsService::Install(*server_, {"base-token"});
    rm::Project project;
    project.set_name("projects/alpha");
    project.set_project_id("alpha");
    projects_ = FakeProjectsService::Install(*server_, {project});
    endpoint_ = std::make_unique<ScopedEnvironment>(
        kIamCredentialsEndpointVariable, server_->tls_address());
    threads_ = MakeBackgroundThreadsFactory(Options{})();
  }
  void TearDown() override {
    // Pending calls end when the server goes; then the threads can stop.
    server_.reset();
    threads_.reset();
  }

  static std::shared_ptr<Credentials> BaseToken(std::string token) {
    return std::make_shared<AccessTokenConfig>(
        AccessToken{std::move(token), std::chrono::system_clock::now()});
  }

  static std::shared_ptr<Credentials> Impersonate(
      std::shared_ptr<Credentials> base, std::string target,
      Options options = {}) {
    return std::make_shared<ImpersonateServiceAccountConfig>(
        std::move(base), std::move(target), std::move(options));
  }

  Options StrategyOptions(std::shared_ptr<Credentials> credentials) const {
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(std::move(credentials));
  }

  std::shared_ptr<GrpcAuthenticationStrategy> MakeStrategy(
      std::shared_ptr<Credentials> credentials) {
    return CreateAuthenticationStrategy(threads_->cq(),
                                        StrategyOptions(std::move(credentials)));
  }

  // The call credentials a synchronous configuration set, or the status.
  static StatusOr<std::shared_ptr<grpc::CallCredentials>> Configure(
      GrpcAuthenticationStrategy& strategy) {
    grpc::ClientContext context;
    auto status = strategy.ConfigureContext(context);
    if (!status.ok()) return status;
    return context.credentials();
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeIamCredentialsService> iam_;
  std::shared_ptr<FakeProjectsService> projects_;
  std::unique_ptr<ScopedEnvironment> endpoint_;
  std::unique_ptr<BackgroundThreads> threads_;
};

TEST_F(GrpcImpersonateServiceAccountTest, RequestOfTheConfiguration) {
  auto strategy = MakeStrategy(
      Impersonate(BaseToken("base-token"), "target@p.example",
                  Options{}.set<DelegatesOption>({"d1@p", "d2@p"})));
  EXPECT_TRUE(strategy->RequiresConfigureContext());
  ASSERT_TRUE(Configure(*strategy).ok());

  auto calls = server_->Calls(kGenerate);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].Header("x-korv-request-params"),
            "name=projects%2F-%2FserviceAccounts%2Ftarget%40p.example");
  EXPECT_EQ(calls[0].Header("authorization"), "Bearer base-token");
  auto requests = iam_->TokenRequests();
  ASSERT_EQ(requests.size(), 1U);
  auto const& r = requests[0].request;
  EXPECT_EQ(r.name(), "projects/-/serviceAccounts/target@p.example");
  EXPECT_THAT(r.delegates(), ElementsAre("d1@p", "d2@p"));
  EXPECT_THAT(r.scope(), ElementsAre(kCloudPlatformScope));
  EXPECT_EQ(r.lifetime().seconds(), 3600);
  EXPECT_EQ(r.lifetime().nanos(), 0);
}

// The routing header of the plain example name.
TEST_F(GrpcImpersonateServiceAccountTest, RoutingHeaderOfPlainAccount) {
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "x"));
  ASSERT_TRUE(Configure(*strategy).ok());
  auto calls = server_->Calls(kGenerate);
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].Header("x-korv-request-params"),
            "name=projects%2F-%2FserviceAccounts%2Fx");
}

// An impersonated ListProjects reaches the Projects fake with the token the
// IAM fake issued, synchronously and asynchronously.
TEST_F(GrpcImpersonateServiceAccountTest, ProjectsCallsCarryTheIssuedToken) {
  auto options = StrategyOptions(Impersonate(BaseToken("base-token"), "sa"));
  auto strategy = CreateAuthenticationStrategy(threads_->cq(), options);
  auto stub =
      resourcemanager_v3_internal::CreateDefaultProjectsStub(strategy, options);

  grpc::ClientContext context;
  rm::ListProjectsRequest request;
  auto list = stub->ListProjects(context, options, request);
  ASSERT_TRUE(list.ok()) << list.status();
  ASSERT_EQ(list->projects_size(), 1);

  lro::Operation op;
  op.set_name("operations/1");
  op.set_done(true);
  projects_->PutOperation(op);
  lro::GetOperationRequest get;
  get.set_name("operations/1");
  auto cq = threads_->cq();
  auto got = stub->AsyncGetOperation(cq, std::make_shared<grpc::ClientContext>(),
                                     std::make_shared<Options const>(options),
                                     get)
                 .get();
  ASSERT_TRUE(got.ok()) << got.status();

  auto const list_calls = server_->Calls(
      std::string(testing_util::kProjectsService) + "ListProjects");
  ASSERT_EQ(list_calls.size(), 1U);
  EXPECT_EQ(list_calls[0].Header("authorization"), "Bearer iam-token-1");
  auto const op_calls = server_->Calls(
      std::string(testing_util::kOperationsService) + "GetOperation");
  ASSERT_EQ(op_calls.size(), 1U);
  EXPECT_EQ(op_calls[0].Header("authorization"), "Bearer iam-token-1");
  EXPECT_EQ(server_->Calls(kGenerate).size(), 1U);
}

// Concurrent first calls share one IAM request and one credentials object.
TEST_F(GrpcImpersonateServiceAccountTest, ConcurrentFirstCallsShareARequest) {
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto constexpr kThreads = 6;
  std::vector<StatusOr<std::shared_ptr<grpc::CallCredentials>>> results(
      kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t != kThreads; ++t) {
    threads.emplace_back([&, t] { results[t] = Configure(*strategy); });
  }
  for (auto& t : threads) t.join();
  for (auto const& r : results) {
    ASSERT_TRUE(r.ok()) << r.status();
    EXPECT_EQ(r->get(), results[0]->get());
  }
  EXPECT_EQ(server_->Calls(kGenerate).size(), 1U);
}

// One call-credentials object while the token text stays; a new one after
// it changes. Without an expiry time every call needs a new token, with one
// WARNING per strategy.
TEST_F(GrpcImpersonateServiceAccountTest, CallCredentialsFollowTheToken) {
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto first = Configure(*strategy);
  auto second = Configure(*strategy);
  ASSERT_TRUE(first.ok()) << first.status();
  ASSERT_TRUE(second.ok()) << second.status();
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ(server_->Calls(kGenerate).size(), 1U);

  iam_->OmitExpireTime();
  ScopedLog log;
  auto fresh = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto a = Configure(*fresh);
  auto b = Configure(*fresh);
  ASSERT_TRUE(a.ok()) << a.status();
  ASSERT_TRUE(b.ok()) << b.status();
  EXPECT_NE(a->get(), b->get());
  EXPECT_EQ(server_->Calls(kGenerate).size(), 3U);
  auto warnings = 0;
  for (auto const& record : log.ExtractRecords()) {
    if (record.severity == Severity::kWarning &&
        record.message.find("without an expiry time") != std::string::npos) {
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1);
}

TEST_F(GrpcImpersonateServiceAccountTest, AsynchronousConfiguration) {
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto context = std::make_shared<grpc::ClientContext>();
  auto configured = strategy->AsyncConfigureContext(context).get();
  ASSERT_TRUE(configured.ok()) << configured.status();
  EXPECT_EQ(configured->get(), context.get());
  EXPECT_NE(context->credentials(), nullptr);
  // A cached token: the future is satisfied at once, with the same
  // credentials as a synchronous configuration.
  auto again = std::make_shared<grpc::ClientContext>();
  auto f = strategy->AsyncConfigureContext(again);
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  ASSERT_TRUE(f.get().ok());
  auto sync = Configure(*strategy);
  ASSERT_TRUE(sync.ok());
  EXPECT_EQ(again->credentials().get(), sync->get());
  EXPECT_EQ(server_->Calls(kGenerate).size(), 1U);
}

// Failures of the base credentials and of the IAM service are each call's
// status; a user-account base never reaches the IAM service.
TEST_F(GrpcImpersonateServiceAccountTest, FailuresReachTheCall) {
  auto user = MakeStrategy(Impersonate(
      std::make_shared<AuthorizedUserConfig>("{}", Options{}), "sa"));
  auto status = Configure(*user).status();
  EXPECT_EQ(status.code(), StatusCode::kUnimplemented);
  EXPECT_EQ(status.message(),
            "User account credentials (MakeUserAccountCredentials) are not "
            "supported with gRPC transport. Use Korvel Default Credentials or "
            "Access Token Credentials instead.");
  auto async = user->AsyncConfigureContext(
      std::make_shared<grpc::ClientContext>()).get();
  EXPECT_EQ(async.status().code(), StatusCode::kUnimplemented);
  EXPECT_THAT(server_->Calls(kGenerate), IsEmpty());

  auto refused = MakeStrategy(Impersonate(BaseToken("unknown"), "sa"));
  EXPECT_EQ(Configure(*refused).status().code(), StatusCode::kUnauthenticated);
  // No retry inside: the next call asks again.
  EXPECT_EQ(Configure(*refused).status().code(), StatusCode::kUnauthenticated);
  EXPECT_EQ(server_->Calls(kGenerate).size(), 2U);
}

// The base of an impersonation may be an impersonation: the outer request
// carries the inner account's token.
TEST_F(GrpcImpersonateServiceAccountTest, ImpersonationOfAnImpersonation) {
  auto strategy = MakeStrategy(
      Impersonate(Impersonate(BaseToken("base-token"), "inner"), "outer"));
  ASSERT_TRUE(Configure(*strategy).ok());
  auto requests = iam_->TokenRequests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].request.name(), "projects/-/serviceAccounts/inner");
  EXPECT_EQ(requests[0].authorization, "Bearer base-token");
  EXPECT_EQ(requests[1].request.name(), "projects/-/serviceAccounts/outer");
  EXPECT_EQ(requests[1].authorization, "Bearer " + requests[0].token);
}

// A strategy destroyed while an asynchronous configuration waits for its
// token: that call ends with UNKNOWN "lost reference".
TEST_F(GrpcImpersonateServiceAccountTest, LostReference) {
  server_->Queue(kGenerate, FakeGrpcReply::Hang());
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto f = strategy->AsyncConfigureContext(
      std::make_shared<grpc::ClientContext>());
  ASSERT_TRUE(server_->WaitForCalls(kGenerate, 1));
  strategy.reset();
  auto result = f.get();
  EXPECT_EQ(result.status().code(), StatusCode::kUnknown);
  EXPECT_EQ(result.status().message(), "lost reference");
}

// A hung IAM request bounds a synchronous call by the call's deadline.
TEST_F(GrpcImpersonateServiceAccountTest, WaitEndsAtTheCallsDeadline) {
  server_->Queue(kGenerate, FakeGrpcReply::Hang());
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::milliseconds(100));
  auto status = strategy->ConfigureContext(context);
  EXPECT_EQ(status.code(), StatusCode::kDeadlineExceeded);
}

// ThreadSanitizer: many callers, synchronous and asynchronous, across
// refreshes (a token of 100 s is always due for a refresh).
TEST_F(GrpcImpersonateServiceAccountTest, ManyCallersAcrossRefreshes) {
  iam_->SetLifetime(std::chrono::seconds(100));
  auto strategy = MakeStrategy(Impersonate(BaseToken("base-token"), "sa"));
  auto constexpr kThreads = 8;
  auto constexpr kRounds = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t != kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i != kRounds; ++i) {
        if ((t + i) % 2 == 0) {
          if (!Configure(*strategy).ok()) ++failures;
          continue;
        }
        auto r = strategy
                     ->AsyncConfigureContext(
                         std::make_shared<grpc::ClientContext>())
                     .get();
        if (!r.ok()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(server_->Calls(kGenerate).size(), 1U);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
