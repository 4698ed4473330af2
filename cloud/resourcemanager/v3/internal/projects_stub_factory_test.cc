// The Projects stub stack end to end: CreateDefaultProjectsStub against the
// fake gRPC server's TLS port, with asynchronous calls completed on
// background threads (CI also runs this under ThreadSanitizer).
#include "cloud/resourcemanager/v3/internal/projects_stub_factory.h"

#include <gmock/gmock.h>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/opentelemetry_options.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_projects_service.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {
namespace {

using ::korvel::cloud::testing_util::FakeGrpcCall;
using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Prefixes of the full gRPC method path, `/package.Service/Method`; a test appends the method
// name.
std::string const kProjects = "/korvel.cloud.resourcemanager.v3.Projects/";
std::string const kOperations = "/korvel.longrunning.Operations/";

// The parent is the folder that `List` asks for, so the installed project turns up in its
// response.
rm::Project MakeProject(std::string const &id) {
  rm::Project p;
  p.set_name("projects/" + id);
  p.set_project_id(id);
  p.set_parent("folders/1");
  return p;
}

// Gives each test its own fake server, holding the single project "alpha", and its own background
// threads. Stubs are built through the real factory, so a test sees the whole stack and checks it
// by what reaches the server.
class ProjectsStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    // A fatal check, as the next line dereferences the server.
    ASSERT_NE(server_, nullptr);
    service_ = FakeProjectsService::Install(*server_, {MakeProject("alpha")});
    threads_ = internal::MakeBackgroundThreadsFactory(Options{})();
  }
  void TearDown() override {
    // The threads go first, while the server their remaining calls may talk to still exists.
    threads_.reset();
    server_.reset();
  }

  Options BaseOptions(std::shared_ptr<Credentials> credentials) const {
    grpc::ChannelArguments args;
    // Keeps a proxy set in the environment from being used for the connection to the local fake
    // server.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // The endpoint is the TLS port, and the server's own CA file is what makes its certificate
    // verifiable. Callers chain further `set` calls on the result, and a later value for the same
    // option replaces the earlier one.
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(std::move(credentials));
  }

  // The token's expiry is the moment it is made; the tests still expect it to be sent unchanged.
  Options TokenOptions() const {
    return BaseOptions(std::make_shared<internal::AccessTokenConfig>(
        AccessToken{"secret-token", std::chrono::system_clock::now()}));
  }

  // The strategy and the stub are built from the same options, so the credentials, CA file and
  // endpoint agree.
  std::shared_ptr<ProjectsStub> MakeStub(Options const &options) {
    auto cq = threads_->cq();
    return CreateDefaultProjectsStub(
        internal::CreateAuthenticationStrategy(cq, options), options);
  }

  StatusOr<rm::ListProjectsResponse> List(ProjectsStub &stub,
                                          Options const &options) {
    // A new context for each call, because a `ClientContext` can't be used for a second RPC.
    grpc::ClientContext context;
    rm::ListProjectsRequest request;
    request.set_parent("folders/1");
    return stub.ListProjects(context, options, request);
  }

  // The only call the server saw.
  FakeGrpcCall OnlyCall() const {
    // Uses `EXPECT` because a fatal assertion is not allowed in a function that returns a value.
    // With no call recorded, an empty one is returned, so the caller's checks fail instead of
    // indexing past the end.
    auto calls = server_->Calls();
    EXPECT_EQ(calls.size(), 1U);
    return calls.empty() ? FakeGrpcCall{} : calls[0];
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeProjectsService> service_;
  std::unique_ptr<BackgroundThreads> threads_;
};

// Checks how the resource name is percent-encoded in the routing header. The replies are ignored:
// most of these names belong to no project, but the header is recorded by the server either way.
TEST_F(ProjectsStubTest, RoutingHeaderOfEachName) {
  auto options = TokenOptions();
  auto stub = MakeStub(options);
  struct Case {
    std::string name;
    std::string header;
  };
  // The slash becomes %2F, a space %20 and a percent sign %25; the marks in the last case stay as
  // they are. The NUL case passes its length of 3, since a plain literal would end at "x". Bytes
  // outside ASCII are encoded one by one, so the two bytes C3 A9 give %C3%A9. An empty name still
  // sends the header.
  std::vector<Case> const cases = {
      {"projects/my-project", "name=projects%2Fmy-project"},
      {"", "name="},
      {"a b%c", "name=a%20b%25c"},
      {std::string("x\0y", 3), "name=x%00y"},
      {"\x7f\xc3\xa9", "name=%7F%C3%A9"},
      {"-._~!'()*", "name=-._~!'()*"},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.header);
    // Leaves just this round's call on record, which `OnlyCall` relies on.
    server_->ClearCalls();
    grpc::ClientContext context;
    rm::GetProjectRequest request;
    request.set_name(c.name);
    (void)stub->GetProject(context, options, request);
    EXPECT_EQ(OnlyCall().Header("x-korv-request-params"), c.header);
  }

  // An update takes its routing value from the nested project, so the key is `project.name`; an
  // empty request sends that key with no value.
  server_->ClearCalls();
  grpc::ClientContext update_context;
  (void)stub->UpdateProject(update_context, options,
                            rm::UpdateProjectRequest{});
  EXPECT_EQ(OnlyCall().Header("x-korv-request-params"), "project.name=");
}

// These three methods send no routing header in blocking form, nor does the asynchronous create.
// The other standard headers must still be there.
TEST_F(ProjectsStubTest, NoRoutingHeaderOnListSearchAndCreate) {
  auto options = TokenOptions();
  auto stub = MakeStub(options);
  ASSERT_TRUE(List(*stub, options).ok());
  {
    grpc::ClientContext context;
    ASSERT_TRUE(stub->SearchProjects(context, options, {}).ok());
  }
  {
    grpc::ClientContext context;
    (void)stub->CreateProject(context, options, rm::CreateProjectRequest{});
  }
  // The `get()` on the future waits for the reply, so the asynchronous call is on record before
  // the calls are counted.
  auto cq = threads_->cq();
  (void)stub
      ->AsyncCreateProject(cq, std::make_shared<grpc::ClientContext>(),
                           std::make_shared<Options const>(options),
                           rm::CreateProjectRequest{})
      .get();
  auto calls = server_->Calls();
  // List, search, blocking create and asynchronous create make four. The check is fatal because
  // `calls[3]` is read below.
  ASSERT_EQ(calls.size(), 4U);
  for (auto const &call : calls) {
    SCOPED_TRACE(call.method);
    EXPECT_FALSE(call.HasHeader("x-korv-request-params"));
    EXPECT_THAT(call.Header("x-korv-api-client"), HasSubstr("kvgen/"));
    EXPECT_EQ(call.Header("authorization"), "Bearer secret-token");
    // Tracing isn't enabled in these options, so no trace header may appear.
    EXPECT_FALSE(call.HasHeader("traceparent"));
  }
  EXPECT_EQ(calls[3].method, kProjects + "CreateProject");
}

// Checks that options become headers, and which of them give way to others when several are set.
TEST_F(ProjectsStubTest, OptionHeadersAndAuthority) {
  auto options = TokenOptions()
                     .set<UserProjectOption>("")
                     .set<UserIpOption>("10.0.0.1")
                     .set<QuotaUserOption>("quota")
                     .set<AuthorityOption>("cloudresourcemanager.korvel.cloud")
                     .set<CustomHeadersOption>({{"x-custom", "one"}});
  auto stub = MakeStub(options);
  auto list = List(*stub, options);
  ASSERT_TRUE(list.ok()) << list.status().message();
  auto call = OnlyCall();
  // An empty user project is still sent: the header is present with an empty value, which
  // `HasHeader` tells apart from a missing one.
  EXPECT_TRUE(call.HasHeader("x-korv-user-project"));
  EXPECT_EQ(call.Header("x-korv-user-project"), "");
  // The user IP is left out when set together with the options above. The second half of the test
  // shows that it is sent when set alone.
  EXPECT_FALSE(call.HasHeader("x-korv-user-ip"));
  EXPECT_EQ(call.Header("x-korv-quota-user"), "quota");
  EXPECT_EQ(call.Header("x-custom"), "one");
  // Only the authority name changes; the connection still goes to the fake server's address.
  EXPECT_EQ(call.authority, "cloudresourcemanager.korvel.cloud");

  server_->ClearCalls();
  auto ip_only = TokenOptions().set<UserIpOption>("10.0.0.1");
  // The temporary stub lives until the end of the full expression, which is long enough for a
  // blocking call.
  ASSERT_TRUE(List(*MakeStub(ip_only), ip_only).ok());
  EXPECT_EQ(OnlyCall().Header("x-korv-user-ip"), "10.0.0.1");
}

// Values that gRPC can't carry as headers must end the call in the client, with an error that
// names the option at fault.
TEST_F(ProjectsStubTest, UnsendableOptionsEndTheCallUnsent) {
  struct Case {
    std::string option;
    Options options;
  };
  // One case each for a line break in a value, bytes outside ASCII in a value, and an upper-case
  // header name; gRPC metadata keys must be lower case.
  std::vector<Case> const cases = {
      {"UserProjectOption", TokenOptions().set<UserProjectOption>("a\nb")},
      {"CustomHeadersOption",
       TokenOptions().set<CustomHeadersOption>({{"x-ok", "caf\xc3\xa9"}})},
      {"CustomHeadersOption",
       TokenOptions().set<CustomHeadersOption>({{"X-Upper", "v"}})},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.option);
    auto stub = MakeStub(c.options);
    auto sync = List(*stub, c.options);
    ASSERT_FALSE(sync.ok());
    EXPECT_EQ(sync.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(sync.status().message(), HasSubstr(c.option));
    auto cq = threads_->cq();
    lro::GetOperationRequest request;
    request.set_name("operations/1");
    auto f = stub->AsyncGetOperation(
        cq, std::make_shared<grpc::ClientContext>(),
        std::make_shared<Options const>(c.options), request);
    // A wait of zero seconds proves that the error is there as soon as the method returns, with no
    // trip through the completion queue.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto async = f.get();
    EXPECT_EQ(async.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(async.status().message(), HasSubstr(c.option));
    // The record is never cleared in this test, so this covers both calls of this case and of the
    // cases before it.
    EXPECT_THAT(server_->Calls(), IsEmpty());
  }
}

// Runs one list call per kind of credentials and checks the header that shows the kind took
// effect, or the error when the kind can't be used.
TEST_F(ProjectsStubTest, CredentialKindsThroughTheStack) {
  struct Case {
    std::string name;
    Options options;
    std::string header;
    std::string value;  // prefix; empty: no call is made
    StatusCode code;
  };
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // The insecure case overrides the endpoint with the plain port, since the base options point at
  // the TLS one. The user account case has an empty value, which marks that the call must fail
  // before it is sent.
  std::vector<Case> const cases = {
      {"access token", TokenOptions(), "authorization", "Bearer secret-token",
       StatusCode::kOk},
      {"api key", BaseOptions(std::make_shared<internal::ApiKeyConfig>("k-1")),
       "x-korv-api-key", "k-1", StatusCode::kOk},
      {"insecure",
       BaseOptions(MakeInsecureCredentials())
           .set<EndpointOption>(server_->plain_address()),
       "x-korv-api-client", "kv-cpp/", StatusCode::kOk},
      {"user account",
       BaseOptions(
           std::make_shared<internal::AuthorizedUserConfig>("{}", Options{})),
       "", "", StatusCode::kUnimplemented},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    server_->ClearCalls();
    auto list = List(*MakeStub(c.options), c.options);
    EXPECT_EQ(list.status().code(), c.code) << list.status().message();
    if (c.value.empty()) {
      EXPECT_THAT(server_->Calls(), IsEmpty());
      continue;
    }
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->projects_size(), 1);
    // Compares a prefix, as the client header continues with more text after "kv-cpp/".
    EXPECT_THAT(OnlyCall().Header(c.header), StartsWith(c.value));
  }
}

// A strategy that fails still gives a working stack: the call ends with the strategy's own error,
// unsent, and the logging layer outside it records both the request and the failure.
TEST_F(ProjectsStubTest, LoggingOfAFailingStrategy) {
  auto options =
      BaseOptions(std::make_shared<internal::ErrorCredentialsConfig>(
                      Status(StatusCode::kPermissionDenied, "denied")))
          .set<LoggingComponentsOption>({"rpc"});
  // Created before the stub, so that the line the factory logs while building the stack is caught
  // too.
  ScopedLog log;
  auto stub = MakeStub(options);
  auto list = List(*stub, options);
  EXPECT_EQ(list.status().code(), StatusCode::kPermissionDenied);
  EXPECT_THAT(server_->Calls(), IsEmpty());
  std::vector<std::string> messages;
  for (auto const &r : log.ExtractRecords()) messages.push_back(r.message);
  // The order is fixed: one line from building the stub, then the request, then the status of the
  // failed call.
  EXPECT_THAT(messages, ElementsAre("Enabled logging for gRPC calls",
                                    AllOf(StartsWith("ListProjects() << "),
                                          HasSubstr("folders/1")),
                                    StartsWith("ListProjects() >> status=")));

  // "rpc-streams" alone adds nothing.
  auto streams = options;
  streams.set<LoggingComponentsOption>({"rpc-streams"});
  auto quiet = MakeStub(streams);
  (void)List(*quiet, streams);
  // Extracting the records above emptied the log, so anything found here could come only from the
  // second stub.
  EXPECT_THAT(log.ExtractRecords(), IsEmpty());
}

// Logs real calls with a token and with an API key, then searches each logged line for either
// secret.
TEST_F(ProjectsStubTest, LogsHoldNoSecrets) {
  auto options = TokenOptions().set<LoggingComponentsOption>({"rpc"});
  ScopedLog log;
  auto stub = MakeStub(options);
  ASSERT_TRUE(List(*stub, options).ok());
  auto api_options =
      BaseOptions(std::make_shared<internal::ApiKeyConfig>("key-x"))
          .set<LoggingComponentsOption>({"rpc"});
  ASSERT_TRUE(List(*MakeStub(api_options), api_options).ok());
  auto lines = log.ExtractLines();
  // Proves that the calls were logged at all; without it, the loop below would pass on an empty
  // log.
  EXPECT_THAT(lines, Contains(HasSubstr("ListProjects() >> response=")));
  for (auto const &line : lines) {
    EXPECT_THAT(line, Not(HasSubstr("secret-token")));
    EXPECT_THAT(line, Not(HasSubstr("key-x")));
  }
}

// Checks that each call makes one span and passes its trace headers on to the server.
TEST_F(ProjectsStubTest, SpansAndTraceHeaders) {
  SpanCatcher catcher;
  auto options = TokenOptions().set<OpenTelemetryTracingOption>(true);
  auto stub = MakeStub(options);
  lro::Operation op;
  op.set_name("operations/1");
  // Stored first so that the lookups and the cancel find the operation and succeed.
  service_->PutOperation(op);
  lro::GetOperationRequest request;
  request.set_name("operations/1");
  {
    grpc::ClientContext context;
    ASSERT_TRUE(stub->GetOperation(context, options, request).ok());
  }
  auto cq = threads_->cq();
  // Waiting for each call before the next one starts keeps the order of the spans fixed.
  ASSERT_TRUE(
      stub->AsyncGetOperation(cq, std::make_shared<grpc::ClientContext>(),
                              std::make_shared<Options const>(options), request)
          .get()
          .ok());
  lro::CancelOperationRequest cancel;
  cancel.set_name("operations/1");
  EXPECT_TRUE(stub->AsyncCancelOperation(
                      cq, std::make_shared<grpc::ClientContext>(),
                      std::make_shared<Options const>(options), cancel)
                  .get()
                  .ok());
  // The blocking lookup is recorded under the Projects service, while the two asynchronous calls
  // are recorded under the Operations service that they reach.
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(SpanNamed("korvel.cloud.resourcemanager.v3.Projects/"
                            "GetOperation"),
                  SpanNamed("korvel.longrunning.Operations/GetOperation"),
                  SpanNamed("korvel.longrunning.Operations/CancelOperation")));
  for (auto const &call : server_->Calls()) {
    EXPECT_TRUE(call.HasHeader("traceparent")) << call.method;
    EXPECT_TRUE(call.HasHeader("x-cloud-trace-context")) << call.method;
  }
}

// Follows an asynchronous call through three endings: an error from the server, cancellation by
// the caller, and a queue that has been shut down.
TEST_F(ProjectsStubTest, AsyncCancelAndShutdown) {
  auto options = TokenOptions();
  auto stub = MakeStub(options);
  auto cq = threads_->cq();
  lro::CancelOperationRequest cancel;
  cancel.set_name("operations/unknown");
  auto status = stub->AsyncCancelOperation(
                        cq, std::make_shared<grpc::ClientContext>(),
                        std::make_shared<Options const>(options), cancel)
                    .get();
  // The server's error has to survive the step that reduces the empty reply to a plain status.
  EXPECT_EQ(status.code(), StatusCode::kNotFound);

  // Cancelling the future of a pending call cancels the call.
  server_->Queue(kOperations + "GetOperation", FakeGrpcReply::Hang());
  auto pending = stub->AsyncGetOperation(
      cq, std::make_shared<grpc::ClientContext>(),
      std::make_shared<Options const>(options), lro::GetOperationRequest{});
  // Waits until the server has the call, so that the cancel meets an RPC in progress and not one
  // that has yet to start.
  ASSERT_TRUE(server_->WaitForCalls(kOperations + "GetOperation", 1));
  pending.cancel();
  EXPECT_EQ(pending.get().status().code(), StatusCode::kCancelled);
  // The client's own status doesn't show that the server was told, so the server is asked as well.
  ASSERT_TRUE(server_->WaitForCancelled(kOperations + "GetOperation", 1));

  // A shut-down queue ends calls in the client, unsent.
  server_->ClearCalls();
  // Comes last, as the queue can't complete new calls afterwards.
  cq.Shutdown();
  auto result =
      stub->AsyncGetOperation(cq, std::make_shared<grpc::ClientContext>(),
                              std::make_shared<Options const>(options),
                              lro::GetOperationRequest{})
          .get();
  EXPECT_EQ(result.status().code(), StatusCode::kCancelled);
  EXPECT_EQ(result.status().message(), "call cancelled");
  // The error metadata marks the client as the origin, which sets this apart from a cancellation
  // reported by the server.
  EXPECT_EQ(result.status().error_info().metadata().at("kv-cpp.error.origin"),
            "client");
  EXPECT_THAT(server_->Calls(), IsEmpty());
}

}  // namespace
}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel
