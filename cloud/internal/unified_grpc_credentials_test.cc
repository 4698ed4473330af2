/*
 * Tests the strategies by sending real RPCs to a fake gRPC server and comparing the headers it
 * recorded with the status the client saw. Each test gets a fresh server from the fixture, and
 * `Call` runs one ListProjects through a strategy's channel and configured context. Fixed
 * credentials are covered by a table of configurations, while token-based kinds use a mock or
 * loopback fakes for the metadata, token and exchange endpoints. Those fakes are reached through
 * scoped environment variables or through URLs written into the credentials JSON, so they must be
 * mounted before the first call.
 */
#include "cloud/internal/unified_grpc_credentials.h"

#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/credentials_impl.h"
#include "korvel/cloud/resourcemanager/v3/projects.grpc.pb.h"
#include "testing/client/mock_credentials.h"
#include "testing/client/scoped_environment.h"
#include "testing/fake_service/auth/metadata_server.h"
#include "testing/fake_service/auth/token_endpoint.h"
#include "testing/fake_service/auth/token_exchange.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_projects_service.h"
#include "testing/pki/test_pki.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeMetadataServer;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::korvel::cloud::testing_util::FakeTokenEndpoint;
using ::korvel::cloud::testing_util::FakeTokenExchange;
using ::korvel::cloud::testing_util::HttpTestServer;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::MockCredentials;
using ::korvel::cloud::testing_util::TestPki;
using ::testing::Return;
using ::testing::StartsWith;

// gRPC names a method on the wire as "/package.Service/Method"; the server's recorded calls are
// filtered by this text.
constexpr char kListProjects[] =
    "/korvel.cloud.resourcemanager.v3.Projects/ListProjects";

// Needs a real RSA key because gRPC signs the JWT with it locally. For the same reason the token
// URI is not contacted when this key is used.
std::string ServiceAccountJson() {
  nlohmann::json key = {
      {"type", "service_account"},
      {"project_id", "test-project"},
      {"private_key_id", "key-1"},
      {"private_key", TestPki::Default().KeyForms().rsa_pkcs8_pem},
      {"client_email", "sa@test-project.iam.korvel.cloud"},
      {"client_id", "123456789"},
      {"token_uri", "https://oauth2.korvel.cloud/token"},
  };
  return key.dump();
}

class UnifiedGrpcCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    // Stops the set-up before the next line dereferences a null server.
    ASSERT_NE(server_, nullptr);
    service_ = FakeProjectsService::Install(*server_, {});
  }

  // The server's certificate comes from a test CA, so TLS calls succeed just when its root is
  // configured. Leaving it out would turn the successful cases into handshake failures.
  Options WithRoots(std::shared_ptr<Credentials> credentials) const {
    return Options{}
        .set<UnifiedCredentialsOption>(std::move(credentials))
        .set<CARootsFilePathOption>(server_->ca_path());
  }

  // Holds both sides of one attempt: `calls` and the two headers are what the server received,
  // `code` and `message` are what the client got. Zero calls with the expected message shows that
  // the strategy stopped the call before sending.
  struct Outcome {
    std::size_t calls;
    std::string authorization;
    std::string api_key;
    StatusCode code;
    std::string message;
  };

  // One ListProjects through a channel and context the strategy made.
  Outcome Call(GrpcAuthenticationStrategy& strategy, bool tls = true) {
    // Drops calls recorded by earlier attempts, so that the count and `calls[0]` below belong to
    // this one.
    server_->ClearCalls();
    grpc::ChannelArguments args;
    // Keeps a proxy set in the environment from diverting the loopback connection.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    auto channel = strategy.CreateChannel(
        tls ? server_->tls_address() : server_->plain_address(), args);
    grpc::ClientContext context;
    Outcome outcome{0, "", "", StatusCode::kOk, ""};
    // Runs for every strategy, including those that do not require it; they return OK and leave
    // the context alone. A failure skips the RPC, as a real caller must do.
    auto status = strategy.ConfigureContext(context);
    if (status.ok()) {
      rm::ListProjectsResponse response;
      auto rpc = rm::Projects::NewStub(channel)->ListProjects(
          &context, rm::ListProjectsRequest{}, &response);
      // Converts gRPC's status to the library's type, so failures from the configure step and from
      // the RPC can be compared in the same way.
      status = MakeStatusFromRpcError(rpc);
    }
    outcome.code = status.code();
    outcome.message = status.message();
    auto calls = server_->Calls(kListProjects);
    outcome.calls = calls.size();
    // Without a recorded call the header fields stay empty, which the failure cases rely on.
    if (!calls.empty()) {
      outcome.authorization = calls[0].Header("authorization");
      outcome.api_key = calls[0].Header("x-korv-api-key");
    }
    return outcome;
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeProjectsService> service_;
};

// Runs one row per configuration through both the blocking and the asynchronous configure step and
// expects the two to agree.
TEST_F(UnifiedGrpcCredentialsTest, StrategyPerConfiguration) {
  auto const& pki = TestPki::Default();
  auto const json_path = pki.WriteFile("grpc-sa.json", ServiceAccountJson());
  // Nothing creates this file, so each row that names it exercises the unreadable-path error.
  auto const missing = pki.directory() + "/no-such-file.json";
  AccessToken token{"token-text", std::chrono::system_clock::now()};

  // `calls` is 0 for rows that fail before sending and 1 for rows that succeed; the loop also uses
  // it to choose what the asynchronous form must return.
  struct Case {
    std::string name;
    std::shared_ptr<Credentials> credentials;
    bool requires_configure;
    std::size_t calls;
    std::string authorization;  // prefix
    std::string api_key;
    StatusCode code;
    std::string message;
  };
  // The "Bearer ey" prefix follows from the JWT's form: its header is JSON starting with {" and
  // the first twelve bits of those two characters, 30 and 50 in base64, encode as "ey". The row
  // with a missing path beside valid JSON pins down that the path wins and is not skipped.
  std::vector<Case> const cases = {
      {"error", std::make_shared<ErrorCredentialsConfig>(
                    Status(StatusCode::kPermissionDenied, "nope")),
       true, 0, "", "", StatusCode::kPermissionDenied, "nope"},
      {"user account", std::make_shared<AuthorizedUserConfig>("{}", Options{}),
       true, 0, "", "", StatusCode::kUnimplemented,
       "User account credentials (MakeUserAccountCredentials) are not "
       "supported with gRPC transport. Use Korvel Default Credentials or "
       "Access Token Credentials instead."},
      {"service account json",
       std::make_shared<ServiceAccountConfig>(ServiceAccountJson(), std::nullopt,
                                              Options{}),
       true, 1, "Bearer ey", "", StatusCode::kOk, ""},
      {"service account file",
       std::make_shared<ServiceAccountConfig>(std::nullopt, json_path, Options{}),
       true, 1, "Bearer ey", "", StatusCode::kOk, ""},
      {"unreadable path beside json",
       std::make_shared<ServiceAccountConfig>(ServiceAccountJson(), missing,
                                              Options{}),
       true, 0, "", "", StatusCode::kUnknown,
       "Cannot open credentials file " + missing},
      {"service account neither",
       std::make_shared<ServiceAccountConfig>(std::nullopt, std::nullopt,
                                              Options{}),
       true, 0, "", "", StatusCode::kInternal,
       "ServiceAccountConfig has neither json_object nor file_path"},
      {"malformed key",
       std::make_shared<ServiceAccountConfig>("{\"type\": 1}", std::nullopt,
                                              Options{}),
       true, 0, "", "", StatusCode::kInvalidArgument,
       "Invalid service account key JSON"},
      {"api key", std::make_shared<ApiKeyConfig>("the-key"), true, 1, "",
       "the-key", StatusCode::kOk, ""},
      {"access token", std::make_shared<AccessTokenConfig>(token), true, 1,
       "Bearer token-text", "", StatusCode::kOk, ""},
      {"external account refused",
       std::make_shared<ExternalAccountConfig>("{}", Options{}), true, 0, "", "",
       StatusCode::kInternal, "Error creating grpc::ExternalAccountCredentials"},
      {"kvsr unreadable",
       std::make_shared<KVSRServiceAccountConfig>(missing, "", "aud", Options{}),
       true, 0, "", "", StatusCode::kUnknown,
       "Cannot open credentials file " + missing},
      {"kvsr neither",
       std::make_shared<KVSRServiceAccountConfig>(std::nullopt, "", "aud",
                                                  Options{}),
       true, 0, "", "", StatusCode::kInternal,
       "KVSRServiceAccountConfig has neither json_object nor file_path"},
      {"kvsr key",
       std::make_shared<KVSRServiceAccountConfig>(std::nullopt, "{}", "aud",
                                                  Options{}),
       true, 0, "", "", StatusCode::kInternal,
       "Error creating grpc::KVSRServiceAccountCredentials"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty queue object is enough, since impersonation is the one kind that uses the queue and
    // no row configures it.
    auto strategy = CreateAuthenticationStrategy(CompletionQueue{},
                                                 WithRoots(c.credentials));
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->RequiresConfigureContext(), c.requires_configure);
    auto outcome = Call(*strategy);
    EXPECT_EQ(outcome.calls, c.calls);
    EXPECT_THAT(outcome.authorization, StartsWith(c.authorization));
    // Every string starts with the empty prefix, so rows expecting no header need this exact
    // comparison.
    if (c.authorization.empty()) {
      EXPECT_EQ(outcome.authorization, "");
    }
    EXPECT_EQ(outcome.api_key, c.api_key);
    EXPECT_EQ(outcome.code, c.code) << outcome.message;
    EXPECT_EQ(outcome.message, c.message);

    // The asynchronous form agrees, with a satisfied future.
    auto context = std::make_shared<grpc::ClientContext>();
    // Uses a new context, because a gRPC client context serves a single call and `Call` has its
    // own.
    auto f = strategy->AsyncConfigureContext(context);
    // A wait of zero seconds does not block: it shows the future was already satisfied on return
    // and that `get()` below cannot hang.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto configured = f.get();
    if (c.calls == 0) {
      ASSERT_FALSE(configured.ok());
      EXPECT_EQ(configured.status().code(), c.code);
      EXPECT_EQ(configured.status().message(), c.message);
    } else {
      ASSERT_TRUE(configured.ok());
      // Comparing addresses shows that the caller's own context comes back and not a new one.
      EXPECT_EQ(configured->get(), context.get());
    }
  }
}

// The service-account token is a JWT: three base64url parts.
TEST_F(UnifiedGrpcCredentialsTest, ServiceAccountSendsJwt) {
  auto strategy = CreateAuthenticationStrategy(
      CompletionQueue{}, WithRoots(std::make_shared<ServiceAccountConfig>(
                             ServiceAccountJson(), std::nullopt, Options{})));
  auto outcome = Call(*strategy);
  // Must stop the test on failure: with an empty header the `substr` below would start at position
  // 7 of an empty string and throw.
  ASSERT_EQ(outcome.code, StatusCode::kOk) << outcome.message;
  auto jwt = outcome.authorization.substr(std::string("Bearer ").size());
  // Two dots separate the header, payload and signature.
  EXPECT_EQ(std::count(jwt.begin(), jwt.end(), '.'), 2);
}

TEST_F(UnifiedGrpcCredentialsTest, ChannelCredentialsKinds) {
  // Insecure: the plain port, nothing per call.
  auto insecure = CreateAuthenticationStrategy(
      CompletionQueue{}, Options{}.set<UnifiedCredentialsOption>(
                             MakeInsecureCredentials()));
  EXPECT_FALSE(insecure->RequiresConfigureContext());
  // Insecure channel credentials cannot complete the handshake on the TLS port, so the call goes
  // to the plain one.
  auto outcome = Call(*insecure, /*tls=*/false);
  EXPECT_EQ(outcome.code, StatusCode::kOk) << outcome.message;
  EXPECT_EQ(outcome.calls, 1U);
  EXPECT_EQ(outcome.authorization, "");

  // Unified credentials win over raw channel credentials.
  auto both = CreateAuthenticationStrategy(
      CompletionQueue{},
      Options{}
          .set<UnifiedCredentialsOption>(std::make_shared<ErrorCredentialsConfig>(
              Status(StatusCode::kAborted, "unified")))
          .set<GrpcCredentialOption>(grpc::InsecureChannelCredentials()));
  // The message comes from the unified error credentials; had the raw channel credentials been
  // chosen, the configure step would have returned OK.
  EXPECT_EQ(Call(*both).message, "unified");

  // Without unified credentials the raw channel credentials are wrapped as they are, and calls
  // need no configure step.
  auto raw = CreateAuthenticationStrategy(
      CompletionQueue{},
      Options{}.set<GrpcCredentialOption>(grpc::InsecureChannelCredentials()));
  EXPECT_FALSE(raw->RequiresConfigureContext());
  EXPECT_EQ(Call(*raw, /*tls=*/false).calls, 1U);

  // With both options unset the factory still returns a strategy, not null, and its calls fail in
  // the configure step.
  auto neither = CreateAuthenticationStrategy(CompletionQueue{}, Options{});
  EXPECT_TRUE(neither->RequiresConfigureContext());
  outcome = Call(*neither);
  EXPECT_EQ(outcome.calls, 0U);
  EXPECT_EQ(outcome.code, StatusCode::kInvalidArgument);
  EXPECT_EQ(outcome.message, "grpc::ChannelCredentials argument is null.");
}

// A CA file that cannot be read fails every call; it never falls back to
// gRPC's default roots.
TEST_F(UnifiedGrpcCredentialsTest, CARootsFileFailsClosed) {
  auto const& pki = TestPki::Default();
  // Covers two ways to fail: a file that does not exist, and a directory, which exists but cannot
  // be read as a file.
  for (auto const& path :
       {pki.directory() + "/missing.pem", pki.directory()}) {
    SCOPED_TRACE(path);
    Options options;
    options.set<CARootsFilePathOption>(path);
    auto roots = ReadCARootsFile(options);
    ASSERT_FALSE(roots.ok());
    EXPECT_EQ(roots.status().code(), StatusCode::kUnknown);
    EXPECT_EQ(roots.status().message(), "Cannot open CA certificate file " + path);
    // Repeats the check through the factory with two kinds whose own credentials are valid, so the
    // CA file is the sole cause of the failure.
    for (std::shared_ptr<Credentials> credentials :
         {std::shared_ptr<Credentials>(std::make_shared<ApiKeyConfig>("k")),
          std::shared_ptr<Credentials>(std::make_shared<AccessTokenConfig>(
              AccessToken{"t", std::chrono::system_clock::now()}))}) {
      auto strategy = CreateAuthenticationStrategy(
          CompletionQueue{},
          Options{}.set<UnifiedCredentialsOption>(credentials)
              .set<CARootsFilePathOption>(path));
      auto outcome = Call(*strategy);
      // Zero calls alone could also mean a failed handshake with the wrong roots; the message
      // check after it proves that the CA read was the reason.
      EXPECT_EQ(outcome.calls, 0U);
      EXPECT_EQ(outcome.message, "Cannot open CA certificate file " + path);
    }
  }
  // Without the option the read succeeds and holds no value, which leaves the choice of roots to
  // gRPC.
  auto none = ReadCARootsFile(Options{});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  Options options;
  options.set<CARootsFilePathOption>(server_->ca_path());
  auto roots = ReadCARootsFile(options);
  ASSERT_TRUE(roots.ok());
  // The first dereference opens the StatusOr, the second the optional inside it.
  EXPECT_EQ(**roots, server_->ca_pem());
}

// Token credentials of the library: a token per call, one call credentials
// object while the token is unchanged, a failed token ends the call unsent.
TEST_F(UnifiedGrpcCredentialsTest, TokenCredentialsPerCall) {
  auto mock = std::make_shared<MockCredentials>();
  auto const now = std::chrono::system_clock::now();
  // The five answers are used in order: four by `Call` and the last by the asynchronous form.
  // Since the mock accepts exactly five requests, a skipped or repeated token request fails the
  // test.
  EXPECT_CALL(*mock, GetToken)
      .WillOnce(Return(AccessToken{"first", now}))
      .WillOnce(Return(AccessToken{"first", now}))
      .WillOnce(Return(AccessToken{"second", now}))
      .WillOnce(Return(Status(StatusCode::kUnavailable, "no metadata server")))
      .WillOnce(Return(Status(StatusCode::kUnavailable, "no metadata server")));
  // Built directly, without the factory, so that the mock can be injected. The second argument is
  // the PEM text itself and not a path.
  GrpcComputeEngineAuthentication strategy(mock, server_->ca_pem());
  EXPECT_TRUE(strategy.RequiresConfigureContext());
  EXPECT_EQ(Call(strategy).authorization, "Bearer first");
  EXPECT_EQ(Call(strategy).authorization, "Bearer first");
  // The changed token must replace the cached call credentials; a stale cache would still send
  // "first".
  EXPECT_EQ(Call(strategy).authorization, "Bearer second");
  auto outcome = Call(strategy);
  EXPECT_EQ(outcome.calls, 0U);
  EXPECT_EQ(outcome.code, StatusCode::kUnavailable);
  // Consumes the second failure answer and checks that a token error arrives through the future as
  // well.
  auto f = strategy.AsyncConfigureContext(std::make_shared<grpc::ClientContext>());
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(f.get().status().message(), "no metadata server");
}

// The default-credentials and metadata-server kinds map their
// configuration without fetching anything and answer per call.
TEST_F(UnifiedGrpcCredentialsTest, MappedKindsFetchNothingAtConstruction) {
  // Discovery must not reach past the loopback: a metadata root that knows
  // nothing, and no credentials file.
  HttpTestServer empty;
  // The value is host and port without a scheme. The server behind it has no handlers mounted, so
  // a lookup gets an answer but no token.
  ScopedEnvironment root("KVX_METADATA_ROOT",
                         "127.0.0.1:" + std::to_string(empty.plain_port()));
  ScopedEnvironment adc("KORVEL_APPLICATION_CREDENTIALS", std::nullopt);
  ScopedEnvironment over("KORVEL_KVTOOL_ADC_PATH_OVERRIDE", std::nullopt);
  // Points the home directory at the test directory, so that a developer's own default credentials
  // file cannot be picked up.
  ScopedEnvironment home("HOME", TestPki::Default().directory());
  for (std::shared_ptr<Credentials> credentials :
       {std::shared_ptr<Credentials>(
            std::make_shared<KorvelDefaultCredentialsConfig>(Options{})),
        std::shared_ptr<Credentials>(
            std::make_shared<HaldenCredentialsConfig>(Options{}))}) {
    auto strategy = CreateAuthenticationStrategy(CompletionQueue{},
                                                 WithRoots(credentials));
    EXPECT_TRUE(strategy->RequiresConfigureContext());
    EXPECT_TRUE(server_->Calls().empty());
    auto outcome = Call(*strategy);
    // No token to be had: every call reports why, unsent.
    EXPECT_NE(outcome.code, StatusCode::kOk);
    EXPECT_EQ(outcome.calls, 0U);
  }
}

// The metadata-server kind against the metadata fake: the call carries the
// token the fake minted for the default account; a failed lookup is the
// call's status and nothing is sent.
TEST_F(UnifiedGrpcCredentialsTest, MetadataServerTokenEndToEnd) {
  HttpTestServer http;
  FakeMetadataServer metadata;
  metadata.SetDefaultAccount("vm@p.test", {"s1"});
  metadata.Mount(http);
  ScopedEnvironment root("KVX_METADATA_ROOT",
                         "127.0.0.1:" + std::to_string(http.plain_port()));
  auto strategy = CreateAuthenticationStrategy(
      CompletionQueue{},
      WithRoots(std::make_shared<HaldenCredentialsConfig>(Options{})));
  EXPECT_TRUE(strategy->RequiresConfigureContext());
  // Creating the strategy must not contact the metadata server; the first request belongs to the
  // first call.
  EXPECT_TRUE(metadata.Requests().empty());
  auto outcome = Call(*strategy);
  EXPECT_EQ(outcome.code, StatusCode::kOk) << outcome.message;
  EXPECT_EQ(outcome.calls, 1U);
  EXPECT_EQ(outcome.authorization,
            "Bearer " + FakeMetadataServer::TokenText("vm@p.test"));

  // Async configuration of a second call reuses the cached token.
  auto f =
      strategy->AsyncConfigureContext(std::make_shared<grpc::ClientContext>());
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(f.get().ok());

  // A fresh strategy whose metadata root answers nothing: no call.
  HttpTestServer empty;
  // Overrides the same variable set above. The scoped objects are destroyed in reverse order, so
  // this inner setting ends before the outer one.
  ScopedEnvironment dead("KVX_METADATA_ROOT",
                         "127.0.0.1:" + std::to_string(empty.plain_port()));
  // Needs its own strategy, since the earlier one already holds a token and could succeed without
  // asking the new root.
  auto failing = CreateAuthenticationStrategy(
      CompletionQueue{},
      WithRoots(std::make_shared<HaldenCredentialsConfig>(Options{})));
  outcome = Call(*failing);
  EXPECT_NE(outcome.code, StatusCode::kOk);
  EXPECT_EQ(outcome.calls, 0U);
}

// The default-credentials kind with KORVEL_APPLICATION_CREDENTIALS naming a
// user-account file whose token endpoint is the loopback token fake.
TEST_F(UnifiedGrpcCredentialsTest, DefaultCredentialsTokenEndToEnd) {
  HttpTestServer http;
  FakeTokenEndpoint endpoint;
  endpoint.AddUserAccount({"client-1", "secret-1", "refresh-1"});
  endpoint.Mount(http);
  auto const& pki = TestPki::Default();
  // Writes user-account files that differ just in the refresh token, so the two blocks below test
  // acceptance and refusal with all else equal.
  auto const write = [&](std::string const& name, std::string const& refresh) {
    return pki.WriteFile(name, nlohmann::json{{"type", "authorized_user"},
                                              {"client_id", "client-1"},
                                              {"client_secret", "secret-1"},
                                              {"refresh_token", refresh},
                                              {"token_uri",
                                               http.plain_url() + "/token"}}
                                   .dump());
  };
  auto const good = write("grpc-adc-good.json", "refresh-1");
  // This refresh token was not registered with the endpoint, which therefore refuses it.
  auto const bad = write("grpc-adc-bad.json", "unknown-refresh");

  {
    // Each block scopes the variable to itself, so the second one starts from its own file.
    ScopedEnvironment adc("KORVEL_APPLICATION_CREDENTIALS", good);
    auto strategy = CreateAuthenticationStrategy(
        CompletionQueue{},
        WithRoots(std::make_shared<KorvelDefaultCredentialsConfig>(Options{})));
    EXPECT_TRUE(strategy->RequiresConfigureContext());
    // Creating the strategy reads no token; the endpoint sees its first request when a call is
    // configured.
    EXPECT_TRUE(endpoint.Requests().empty());
    auto outcome = Call(*strategy);
    EXPECT_EQ(outcome.code, StatusCode::kOk) << outcome.message;
    EXPECT_EQ(outcome.calls, 1U);
    EXPECT_EQ(outcome.authorization, "Bearer " + FakeTokenEndpoint::TokenText(1));
    // The token is cached: a second call asks the endpoint nothing.
    EXPECT_EQ(Call(*strategy).authorization,
              "Bearer " + FakeTokenEndpoint::TokenText(1));
    // Two calls but one request shows that the token was cached between them.
    EXPECT_EQ(endpoint.Requests().size(), 1U);
  }
  {
    ScopedEnvironment adc("KORVEL_APPLICATION_CREDENTIALS", bad);
    auto strategy = CreateAuthenticationStrategy(
        CompletionQueue{},
        WithRoots(std::make_shared<KorvelDefaultCredentialsConfig>(Options{})));
    auto outcome = Call(*strategy);
    EXPECT_NE(outcome.code, StatusCode::kOk);
    EXPECT_EQ(outcome.calls, 0U);
    // The count includes the one request of the first block, so 2 means that the refused token was
    // tried exactly once. Asserting it also makes `back()` below valid.
    ASSERT_EQ(endpoint.Requests().size(), 2U);
    // A non-empty rejection confirms that the endpoint refused the request, so the failure did not
    // come from somewhere earlier.
    EXPECT_NE(endpoint.Requests().back().rejection, "");
  }
}

// An external account with a file subject token and a loopback token URL,
// exchanged at the token-exchange fake by gRPC's own credentials.
TEST_F(UnifiedGrpcCredentialsTest, ExternalAccountFileSubjectToken) {
  HttpTestServer http;
  FakeTokenExchange sts;
  auto const& pki = TestPki::Default();
  // gRPC reads the subject token from this file, so its content must match the one registered with
  // `Expect` below.
  auto const subject = pki.WriteFile("grpc-subject-token.txt", "subject-1");
  std::string const audience = "//iam.korvel.cloud/pools/p/providers/x";
  std::string const type = "urn:ietf:params:oauth:token-type:jwt";
  // gRPC's exchange names an empty user project in its options.
  sts.Expect(audience, type, "subject-1", R"({"userProject":""})");
  sts.Mount(http);
  // The braces list key and value pairs, which nlohmann::json turns into an object. Audience and
  // token type repeat the values given to `Expect`, and the token URL leads to the loopback
  // server.
  auto const json = nlohmann::json{{"type", "external_account"},
                                   {"audience", audience},
                                   {"subject_token_type", type},
                                   {"token_url", http.plain_url() + "/v1/token"},
                                   {"credential_source", {{"file", subject}}}}
                        .dump();
  auto strategy = CreateAuthenticationStrategy(
      CompletionQueue{},
      WithRoots(std::make_shared<ExternalAccountConfig>(json, Options{})));
  // The exchange happens inside gRPC while this call runs, as the strategy's own configure step
  // does nothing. The exchange requests can therefore be checked just after it.
  auto outcome = Call(*strategy);
  // Checked before the outcome, so that a missing exchange is reported as such, and indexing the
  // first request below stays valid.
  ASSERT_EQ(sts.Requests().size(), 1U);
  EXPECT_EQ(sts.Requests()[0].rejection, "");
  EXPECT_EQ(outcome.code, StatusCode::kOk) << outcome.message;
  EXPECT_EQ(outcome.authorization, "Bearer " + FakeTokenExchange::TokenText(1));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
