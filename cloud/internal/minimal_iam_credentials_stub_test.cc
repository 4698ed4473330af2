// The IAM credentials gRPC stub against the fake IAM service on the fake
// gRPC server's TLS port: endpoint choice, request metadata, logging that
// never shows a token or signing bytes, tracing, and the channel's
// arguments.
#include "cloud/internal/minimal_iam_credentials_stub.h"

#include <gmock/gmock.h>
#include <grpc/grpc_security_constants.h>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/proxy_config.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_iam_credentials_service.h"
#include "testing/http/connect_proxy.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

namespace iamc = ::korvel::iam::credentials::v1;

using ::korvel::cloud::testing_util::ConnectProxy;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeIamCredentialsService;
using ::korvel::cloud::testing_util::kIamCredentialsService;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The full method strings that the fake server records for the two calls.
std::string const kGenerate =
    std::string(kIamCredentialsService) + "GenerateAccessToken";
std::string const kSignBlob = std::string(kIamCredentialsService) + "SignBlob";

// Runs each row with its own environment and checks which source wins. In the variable columns
// `nullopt` means unset and an empty string means set but empty; both must give the default host.
TEST(MakeMinimalIamCredentialsOptionsTest, EndpointAndAuthority) {
  struct Case {
    std::string name;
    Options options;
    std::optional<std::string> endpoint_variable;
    std::optional<std::string> authority_variable;
    std::string endpoint;
    std::optional<std::string> authority;
  };
  std::vector<Case> const cases = {
      {"defaults", Options{}, std::nullopt, std::nullopt,
       "iamcredentials.korvel.cloud", std::nullopt},
      {"caller's endpoint and authority dropped",
       Options{}
           .set<EndpointOption>("storage.example:443")
           .set<AuthorityOption>("storage.example"),
       std::nullopt, std::nullopt, "iamcredentials.korvel.cloud", std::nullopt},
      {"universe domain",
       Options{}
           .set<UniverseDomainOption>("example.net")
           .set<EndpointOption>("x:1"),
       std::nullopt, std::nullopt, "iamcredentials.example.net", std::nullopt},
      {"variables", Options{}.set<EndpointOption>("x:1"), "127.0.0.1:9",
       "iam.local", "127.0.0.1:9", "iam.local"},
      {"empty variables count as unset", Options{}, "", "",
       "iamcredentials.korvel.cloud", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are controlled in every row, even where they are unset, so values from the
    // surrounding environment cannot change the outcome. They must be in place before the options
    // are built, as that is when they are read.
    ScopedEnvironment endpoint(kIamCredentialsEndpointVariable,
                               c.endpoint_variable);
    ScopedEnvironment authority(kIamCredentialsAuthorityVariable,
                                c.authority_variable);
    auto options = MakeMinimalIamCredentialsOptions(c.options);
    EXPECT_EQ(options.get<EndpointOption>(), c.endpoint);
    // Presence is compared apart from the value, so that an authority set to an empty string does
    // not pass for one that is absent.
    EXPECT_EQ(options.has<AuthorityOption>(), c.authority.has_value());
    if (c.authority) {
      EXPECT_EQ(options.get<AuthorityOption>(), *c.authority);
    }
  }
}

// Mixes string and integer arguments with the one to be dropped, then reads the copy back through
// gRPC's C structure.
TEST(ChannelArgumentsWithoutTest, DropsOnlyTheKey) {
  grpc::ChannelArguments args;
  args.SetUserAgentPrefix("driver/1.0");
  args.SetSslTargetNameOverride("storage.private.example");
  args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
  args.SetString("grpc.http_proxy", "http://127.0.0.1:3128");
  auto out = ChannelArgumentsWithout(args, GRPC_SSL_TARGET_NAME_OVERRIDE_ARG);

  // `c` only borrows from `out`, which therefore has to outlive the loop.
  grpc_channel_args c;
  out.SetChannelArgs(&c);
  std::map<std::string, std::string> seen;
  int agents = 0;
  for (std::size_t i = 0; i != c.num_args; ++i) {
    auto const& arg = c.args[i];
    std::string const key = arg.key;
    // Counted separately because the map would hide a second user-agent argument under the same
    // key.
    if (key == GRPC_ARG_PRIMARY_USER_AGENT_STRING) ++agents;
    // Only strings and integers are set above, so anything that is not a string is read as an
    // integer.
    seen[key] = arg.type == GRPC_ARG_STRING
                    ? std::string(arg.value.string)
                    : std::to_string(arg.value.integer);
  }
  EXPECT_EQ(seen.count(GRPC_SSL_TARGET_NAME_OVERRIDE_ARG), 0U);
  EXPECT_EQ(seen[GRPC_ARG_KEEPALIVE_TIME_MS], "30000");
  EXPECT_EQ(seen["grpc.http_proxy"], "http://127.0.0.1:3128");
  EXPECT_EQ(agents, 1);
  // The prefix was cut from `driver/1.0 grpc-c++/N` and then set again in front of the new
  // arguments' own agent, so it still comes first.
  EXPECT_THAT(seen[GRPC_ARG_PRIMARY_USER_AGENT_STRING],
              StartsWith("driver/1.0 grpc-c++/"));
}

// Gives each test a fresh fake server, the IAM fake installed on it and background threads that
// drive the completion queue. Tests get their options from `BaseOptions`, change what they examine
// and build the stub with `MakeStub`.
class MinimalIamCredentialsStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    // A fatal failure in `SetUp` keeps the test body from running, so tests can use `server_`
    // without checking it.
    ASSERT_NE(server_, nullptr);
    // `base-token` is the bearer token the fake accepts; a test that sends another one gets
    // UNAUTHENTICATED.
    service_ = FakeIamCredentialsService::Install(*server_, {"base-token"});
    threads_ = MakeBackgroundThreadsFactory(Options{})();
  }
  void TearDown() override {
    // Pending calls end when the server goes; then the threads can stop.
    server_.reset();
    threads_.reset();
  }

  // Points at the fake's TLS port and at the CA file that vouches for its certificate. gRPC's HTTP
  // proxy support is switched off so that proxy variables in the environment cannot divert the
  // calls; the proxy test has to replace these channel arguments.
  Options BaseOptions() const {
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(std::make_shared<AccessTokenConfig>(
            AccessToken{"base-token", std::chrono::system_clock::now()}));
  }

  // Passes the options on unchanged, without `MakeMinimalIamCredentialsOptions`, which would drop
  // the fake's endpoint. A test of the environment variables has to call that function itself.
  std::shared_ptr<MinimalIamCredentialsStub> MakeStub(Options const& options) {
    return MakeMinimalIamCredentialsStub(
        CreateAuthenticationStrategy(threads_->cq(), options), options);
  }

  // Turns the asynchronous call into a blocking one. `get()` can return only because the
  // background threads are serving the queue, so this must not be called after `threads_` is
  // reset.
  StatusOr<iamc::GenerateAccessTokenResponse> Generate(
      MinimalIamCredentialsStub& stub, std::string const& name) {
    iamc::GenerateAccessTokenRequest request;
    request.set_name(name);
    auto cq = threads_->cq();
    return stub
        .AsyncGenerateAccessToken(cq, std::make_shared<grpc::ClientContext>(),
                                  request)
        .get();
  }

  StatusOr<iamc::SignBlobResponse> Sign(MinimalIamCredentialsStub& stub,
                                        std::string payload) {
    iamc::SignBlobRequest request;
    request.set_name("projects/-/serviceAccounts/x");
    request.set_payload(std::move(payload));
    // A context on the stack is enough here, since `SignBlob` does not return until the RPC has
    // ended. A new one is made each time because gRPC allows a context only one call.
    grpc::ClientContext context;
    return stub.SignBlob(context, request);
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeIamCredentialsService> service_;
  std::unique_ptr<BackgroundThreads> threads_;
};

// Makes one call of each kind and checks that both carry the same routing, api-client and
// authorization headers.
TEST_F(MinimalIamCredentialsStubTest, RequestMetadata) {
  auto stub = MakeStub(BaseOptions());
  auto response = Generate(*stub, "projects/-/serviceAccounts/x");
  ASSERT_TRUE(response.ok()) << response.status();
  EXPECT_EQ(response->access_token(), "iam-token-1");
  auto signature = Sign(*stub, "abc");
  ASSERT_TRUE(signature.ok()) << signature.status();
  // The fake's signature is the payload reversed, so `abc` comes back as `cba`.
  EXPECT_EQ(signature->signed_blob(), "cba");
  EXPECT_EQ(signature->key_id(), "fake-key");

  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].method, kGenerate);
  EXPECT_EQ(calls[1].method, kSignBlob);
  for (auto const& call : calls) {
    SCOPED_TRACE(call.method);
    EXPECT_EQ(call.Header("x-korv-request-params"),
              "name=projects%2F-%2FserviceAccounts%2Fx");
    EXPECT_THAT(call.Header("x-korv-api-client"),
                AllOf(StartsWith("kv-cpp/"), HasSubstr(" kvlb/")));
    EXPECT_EQ(call.Header("authorization"), "Bearer base-token");
    // Nothing else of the caller's options becomes a header.
    EXPECT_FALSE(call.HasHeader("x-korv-user-project"));
  }
}

TEST_F(MinimalIamCredentialsStubTest, AuthorityFromItsVariable) {
  // Needed because building the options discards the endpoint from `BaseOptions`; without the
  // variable the call would go to the default host instead of the fake.
  ScopedEnvironment endpoint(kIamCredentialsEndpointVariable,
                             server_->tls_address());
  ScopedEnvironment authority(kIamCredentialsAuthorityVariable,
                              "iamcredentials.korvel.cloud");
  // The caller's `storage.example` must lose to the variable, and the server reports the authority
  // it really received.
  auto stub = MakeStub(MakeMinimalIamCredentialsOptions(
      BaseOptions().set<AuthorityOption>("storage.example")));
  ASSERT_TRUE(Generate(*stub, "projects/-/serviceAccounts/x").ok());
  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].authority, "iamcredentials.korvel.cloud");
}

TEST_F(MinimalIamCredentialsStubTest, UnsendableAuthorityFailsUnsent) {
  // A line break cannot be part of an authority. Building the stub still succeeds, and the
  // metadata layer then refuses both kinds of call, so the server sees none.
  auto stub = MakeStub(BaseOptions().set<AuthorityOption>("bad\nname"));
  auto response = Generate(*stub, "projects/-/serviceAccounts/x");
  EXPECT_EQ(response.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(response.status().message(), HasSubstr("AuthorityOption"));
  EXPECT_EQ(Sign(*stub, "abc").status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(server_->Calls(), IsEmpty());
}

// The error credentials fail while the context is being configured. Code and message must reach
// the caller unaltered, and no RPC may be started.
TEST_F(MinimalIamCredentialsStubTest, BaseCredentialFailureIsTheResult) {
  auto options = BaseOptions().set<UnifiedCredentialsOption>(
      std::make_shared<ErrorCredentialsConfig>(
          Status(StatusCode::kPermissionDenied, "no base")));
  auto stub = MakeStub(options);
  auto response = Generate(*stub, "projects/-/serviceAccounts/x");
  EXPECT_EQ(response.status().code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(response.status().message(), "no base");
  EXPECT_THAT(server_->Calls(), IsEmpty());
}

TEST_F(MinimalIamCredentialsStubTest, LoggingNeverShowsTokensOrBytes) {
  struct Case {
    std::string component;
    bool logged;
  };
  // `rpc-streams` is there to show that components are compared whole, not by their first letters.
  std::vector<Case> const cases = {
      {"auth", true}, {"rpc", true}, {"rpc-streams", false}, {"http", false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.component);
    ScopedLog log;
    // Tracing is on as well, so the lines come from the full stack of decorators.
    auto options = BaseOptions()
                       .set<LoggingComponentsOption>({c.component})
                       .set<OpenTelemetryTracingOption>(true);
    auto stub = MakeStub(options);
    ASSERT_TRUE(Generate(*stub, "projects/-/serviceAccounts/x").ok());
    ASSERT_TRUE(Sign(*stub, "secret-payload").ok());
    auto lines = log.ExtractLines();
    if (!c.logged) {
      EXPECT_THAT(lines, Not(Contains(HasSubstr("GenerateAccessToken"))));
      EXPECT_THAT(lines, Not(Contains(HasSubstr("SignBlob"))));
      continue;
    }
    // The match stops at the opening parenthesis because a request id, different for each call,
    // follows it.
    EXPECT_THAT(lines,
                Contains(AllOf(StartsWith("AsyncGenerateAccessToken("),
                               HasSubstr(" << "),
                               HasSubstr("serviceAccounts/x"))));
    EXPECT_THAT(lines,
                Contains(AllOf(StartsWith("AsyncGenerateAccessToken("),
                               EndsWith(" >> response={access_token=[censored]}"))));
    // `secret-payload` is 14 characters long, and so is its reversed signature, hence the same
    // size in both lines.
    EXPECT_THAT(lines, Contains(AllOf(StartsWith("SignBlob() << "),
                                      HasSubstr("payload_size=14"))));
    EXPECT_THAT(lines, Contains(AllOf(StartsWith("SignBlob() >> response="),
                                      HasSubstr("key_id: \"fake-key\""),
                                      HasSubstr("signed_blob_size=14"))));
    // Covers every captured line, whichever code wrote it. The last value is `secret-payload`
    // reversed, which is what the fake returns as the signature.
    for (auto const& line : lines) {
      EXPECT_THAT(line, Not(HasSubstr("iam-token")));
      EXPECT_THAT(line, Not(HasSubstr("base-token")));
      EXPECT_THAT(line, Not(HasSubstr("future_status")));
      EXPECT_THAT(line, Not(HasSubstr("secret-payload")));
      EXPECT_THAT(line, Not(HasSubstr("daolyap-terces")));
    }
  }

  // A refused request logs its status.
  ScopedLog log;
  // With a token the fake does not know, the response takes the logging decorator's error branch,
  // which writes the status in place of the censored token.
  auto stub = MakeStub(
      BaseOptions()
          .set<UnifiedCredentialsOption>(std::make_shared<AccessTokenConfig>(
              AccessToken{"unknown-token", std::chrono::system_clock::now()}))
          .set<LoggingComponentsOption>({"auth"}));
  EXPECT_EQ(Generate(*stub, "projects/-/serviceAccounts/x").status().code(),
            StatusCode::kUnauthenticated);
  EXPECT_THAT(log.ExtractLines(),
              Contains(AllOf(StartsWith("AsyncGenerateAccessToken("),
                             HasSubstr(" >> status=UNAUTHENTICATED"))));
}

TEST_F(MinimalIamCredentialsStubTest, SpansPerCall) {
  SpanCatcher catcher;
  auto stub = MakeStub(BaseOptions().set<OpenTelemetryTracingOption>(true));
  ASSERT_TRUE(Generate(*stub, "projects/-/serviceAccounts/x").ok());
  ASSERT_TRUE(Sign(*stub, "abc").ok());
  // The order is fixed because `Generate` waits for its result before `Sign` starts.
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(
          SpanNamed("korvel.iam.credentials.v1.IAMCredentials/"
                    "GenerateAccessToken"),
          SpanNamed("korvel.iam.credentials.v1.IAMCredentials/SignBlob")));

  // No spans without tracing.
  auto plain = MakeStub(BaseOptions());
  ASSERT_TRUE(Generate(*plain, "projects/-/serviceAccounts/x").ok());
  // Expecting nothing here relies on the earlier `GetSpans` having taken the first two spans away.
  EXPECT_THAT(catcher.GetSpans(), IsEmpty());
}

// The client's own TLS name override (the storage host) must not reach the
// IAM channel: with it the IAM fake's certificate would not match.
TEST_F(MinimalIamCredentialsStubTest, TargetNameOverrideLeftOut) {
  auto options = BaseOptions();
  // A copy is changed and then set back, so the proxy setting from `BaseOptions` is kept beside
  // the override.
  auto args = options.get<GrpcChannelArgumentsNativeOption>();
  args.SetSslTargetNameOverride("storage.private.example");
  options.set<GrpcChannelArgumentsNativeOption>(args);
  auto stub = MakeStub(options);
  auto response = Generate(*stub, "projects/-/serviceAccounts/x");
  EXPECT_TRUE(response.ok()) << response.status();

  // The same override on a channel of its own fails the host check.
  auto auth = CreateAuthenticationStrategy(threads_->cq(), options);
  // The counterpart to the success above: the same strategy, address and arguments, but without
  // `ChannelArgumentsWithout` in between. It shows that the override does break the connection, so
  // the first call passed because it was left out.
  auto channel = auth->CreateChannel(server_->tls_address(), args);
  auto direct = iamc::IAMCredentials::NewStub(channel);
  grpc::ClientContext context;
  // Keeps the test from hanging should the handshake neither succeed nor fail.
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::seconds(30));
  ASSERT_TRUE(auth->ConfigureContext(context).ok());
  iamc::GenerateAccessTokenResponse ignored;
  auto rpc = direct->GenerateAccessToken(
      &context, iamc::GenerateAccessTokenRequest{}, &ignored);
  // gRPC reports a connection that cannot be established as UNAVAILABLE, as calls do not wait for
  // a ready channel by default. The empty request does not matter, since it never reaches the
  // service.
  EXPECT_EQ(rpc.error_code(), grpc::StatusCode::UNAVAILABLE);
}

// The IAM channel goes through the configured proxy: the proxy sees a
// CONNECT to the IAM fake.
TEST_F(MinimalIamCredentialsStubTest, ThroughTheProxy) {
  // gRPC skips the proxy for hosts listed in these variables. Both spellings are cleared, or an
  // entry for the local host would let the call go straight to the fake.
  ScopedEnvironment no_proxy("no_proxy", std::nullopt);
  ScopedEnvironment no_proxy_upper("NO_PROXY", std::nullopt);
  ConnectProxy proxy;
  auto options =
      BaseOptions()
          .set<GrpcChannelArgumentsNativeOption>(grpc::ChannelArguments())
          .set<ProxyOption>(ProxyConfig{}
                                .set_scheme("http")
                                .set_hostname(proxy.host())
                                .set_port(std::to_string(proxy.port())));
  auto stub = MakeStub(options);
  auto response = Generate(*stub, "projects/-/serviceAccounts/x");
  ASSERT_TRUE(response.ok()) << response.status();
  auto records = proxy.Records();
  // A single record, because the one call opens one tunnel. TLS runs inside it, so the proxy sees
  // the target address but not the RPC.
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].request_line,
            "CONNECT " + server_->tls_address() + " HTTP/1.1");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
