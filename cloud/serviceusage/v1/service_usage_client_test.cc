// The Service Usage client through its factory against `FakeGrpcServer`
// over TLS with access-token credentials: routing headers, the warehouse
// API's states, per-attempt deadlines; the base class; the defaults and the
// factory's unexpected-option warnings.
#include "cloud/serviceusage/v1/service_usage_client.h"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/proxy_config.h"
#include "cloud/serviceusage/v1/internal/service_usage_option_defaults.h"
#include "cloud/internal/universe_domain_options.h"
#include "testing/client/grpc_connection_cases.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_service_usage_service.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {
namespace {

using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeServiceUsageService;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::ScopedLog;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Full gRPC method paths. The fake server uses them as keys, both to queue replies and to look up
// recorded calls.
constexpr char kGet[] = "/korvel.api.serviceusage.v1.ServiceUsage/GetService";
constexpr char kList[] =
    "/korvel.api.serviceusage.v1.ServiceUsage/ListServices";
constexpr char kBatchGet[] =
    "/korvel.api.serviceusage.v1.ServiceUsage/BatchGetServices";
// Listing operations belongs to the long-running operations service, so its path has a different
// prefix from the three above.
constexpr char kListOperations[] = "/korvel.longrunning.Operations/ListOperations";

// Builds the full resource name for the project, in the form "projects/p1/services/" followed by
// the service name that SetUp also registers.
std::string WarehouseService(std::string const& project) {
  return "projects/" + project + "/services/" + internal::kTarnwellServiceName;
}

// Gives each test its own server, so queued replies and recorded calls do not carry over from one
// test to the next.
class ServiceUsageClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    using State = su::Service;
    // The three projects differ in the state of the same service. A project left out, such as p9,
    // makes the fake answer NOT_FOUND.
    FakeServiceUsageService::Install(
        *server_,
        {FakeServiceUsageService::MakeService(
             "p1", internal::kTarnwellServiceName, State::ENABLED),
         FakeServiceUsageService::MakeService(
             "p2", internal::kTarnwellServiceName, State::DISABLED),
         FakeServiceUsageService::MakeService(
             "p3", internal::kTarnwellServiceName, State::STATE_UNSPECIFIED)});
  }

  // Needs SetUp to have run, since the address and the CA file come from the running server.
  Options ConnectionOptions() const {
    grpc::ChannelArguments args;
    // Makes gRPC ignore proxy settings in the environment, which could otherwise route the
    // connection to the local server through a proxy.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // The token stays valid for an hour, longer than a test should take. Retries may go on for a
    // minute with no pause between them, so a retried error shows up as extra recorded calls and
    // not as a slow test.
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(
            std::make_shared<internal::AccessTokenConfig>(AccessToken{
                "secret-token", std::chrono::system_clock::now() +
                                    std::chrono::hours(1)}))
        .set<ServiceUsageRetryPolicyOption>(
            std::make_shared<ServiceUsageLimitedTimeRetryPolicy>(
                std::chrono::minutes(1)))
        .set<ServiceUsageBackoffPolicyOption>(
            std::make_shared<testing_util::ZeroBackoffPolicy>());
  }

  std::unique_ptr<FakeGrpcServer> server_;
};

// Runs five lookups through one client and checks the status, the state and the metadata that
// reached the server.
TEST_F(ServiceUsageClientTest, GetServiceAnswersTheWarehouseApiState) {
  // Queued replies are used before the fake's own handler, so this one goes to the first
  // GetService call. That is why p4 must stay the first case in the table.
  server_->Queue(kGet, FakeGrpcReply::Error(grpc::StatusCode::PERMISSION_DENIED,
                                            "no access"));
  // The state matters only for the OK cases; for errors it is a placeholder that is not compared.
  struct Case {
    std::string project;
    StatusCode code;
    su::Service::State state;
  } const cases[] = {
      {"p4", StatusCode::kPermissionDenied, {}},  // the queued reply
      {"p1", StatusCode::kOk, su::Service::ENABLED},
      {"p2", StatusCode::kOk, su::Service::DISABLED},
      {"p3", StatusCode::kOk, su::Service::STATE_UNSPECIFIED},
      {"p9", StatusCode::kNotFound, {}},
  };
  ServiceUsageClient client(MakeServiceUsageConnection(ConnectionOptions()));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.project);
    // Forgets the previous case's call, so the count below concerns this case alone.
    server_->ClearCalls();
    su::GetServiceRequest request;
    request.set_name(WarehouseService(c.project));
    auto service = client.GetService(request);
    ASSERT_EQ(service.status().code(), c.code) << service.status();
    // StatusOr converts to true only when it holds a value, so the state is not read for p4 and
    // p9.
    if (service) {
      EXPECT_EQ(service->state(), c.state);
    }
    auto calls = server_->Calls(kGet);
    // With a retry policy that allows a minute, a retried PERMISSION_DENIED or NOT_FOUND would
    // have left more than one call here.
    ASSERT_EQ(calls.size(), 1U);  // none of these is retried
    EXPECT_TRUE(calls[0].tls);
    // The routing value is the URL-encoded resource name: each slash becomes %2F, so "projects/p1"
    // is sent as "projects%2Fp1".
    EXPECT_EQ(calls[0].Header("x-korv-request-params"),
              "name=projects%2F" + c.project + "%2Fservices%2F" +
                  internal::kTarnwellServiceName);
    EXPECT_EQ(calls[0].Header("authorization"), "Bearer secret-token");
  }
}

// Calls the connection directly, because the client offers only GetService.
TEST_F(ServiceUsageClientTest, ListsAndBatchesRouteByParent) {
  auto connection = MakeServiceUsageConnection(ConnectionOptions());
  // Installs the connection's options as the current ones, which ServiceUsageClient::GetService
  // does for its callers. The span must stay alive while the ranges below are read, since they
  // fetch as they are iterated.
  internal::OptionsSpan span(connection->options());
  su::ListServicesRequest list;
  list.set_parent("projects/p1");
  std::vector<std::string> names;
  for (auto& s : connection->ListServices(list)) {
    ASSERT_TRUE(s.ok()) << s.status();
    names.push_back(s->name());
  }
  // Only the service under p1 comes back, although the fake holds three, so the parent in the
  // request selects the results.
  EXPECT_THAT(names, ElementsAre(WarehouseService("p1")));
  su::BatchGetServicesRequest batch;
  batch.set_parent("projects/p2");
  batch.add_names(WarehouseService("p2"));
  auto batched = connection->BatchGetServices(batch);
  ASSERT_TRUE(batched.ok()) << batched.status();
  EXPECT_EQ(batched->services_size(), 1);
  int operations = 0;
  // Nothing has started an operation on this server, so the range is empty and yields no error
  // element either.
  for (auto& op : connection->ListOperations({})) {
    ASSERT_TRUE(op.ok()) << op.status();
    ++operations;
  }
  EXPECT_EQ(operations, 0);

  // Returns the routing header of the single call to a method. The presence check is separate
  // because an empty value is a legal result, as ListOperations shows below.
  auto header = [&](char const* method) {
    auto calls = server_->Calls(method);
    EXPECT_EQ(calls.size(), 1U) << method;
    // The size check above does not stop the lambda, so this return avoids indexing an empty
    // vector. The marker differs from every expected value, including the empty one.
    if (calls.empty()) return std::string("<none>");
    EXPECT_TRUE(calls[0].HasHeader("x-korv-request-params")) << method;
    return calls[0].Header("x-korv-request-params");
  };
  EXPECT_EQ(header(kList), "parent=projects%2Fp1");
  EXPECT_EQ(header(kBatchGet), "parent=projects%2Fp2");
  // The operations list has no routing value, but still the header.
  EXPECT_EQ(header(kListOperations), "");
}

// A deadline set by the setup hook ends a call that the server never answers, and the resulting
// error is final.
TEST_F(ServiceUsageClientTest, SetupDeadlineBoundsEachAttempt) {
  // Without this queued reply the fake would answer at once with the ENABLED service of p1.
  server_->Queue(kGet, FakeGrpcReply::Hang());
  ServiceUsageClient client(MakeServiceUsageConnection(ConnectionOptions()));
  su::GetServiceRequest request;
  request.set_name(WarehouseService("p1"));
  // The hook is passed as a per-call option, so it reaches the connection through the options
  // merged in ServiceUsageClient::GetService.
  auto service = client.GetService(
      request, Options{}.set<internal::GrpcSetupOption>(
                   [](grpc::ClientContext& context) {
                     // Computed inside the hook, so the 200 ms count from the time it runs and not
                     // from when the options were built.
                     context.set_deadline(std::chrono::system_clock::now() +
                                          std::chrono::milliseconds(200));
                   }));
  EXPECT_EQ(service.status().code(), StatusCode::kDeadlineExceeded);
  // One call shows that DEADLINE_EXCEEDED is not retried, although most of the one-minute retry
  // budget is left.
  EXPECT_EQ(server_->Calls(kGet).size(), 1U);
}

// Overrides nothing except the pure virtual destructor, which the compiler supplies, so each call
// below lands in the base class.
class BareConnection : public ServiceUsageConnection {};

TEST(ServiceUsageConnectionTest, BaseClassIsUnimplemented) {
  BareConnection bare;
  // Status equality covers the message as well as the code, so both are fixed by this test.
  Status const unimplemented(StatusCode::kUnimplemented, "not implemented");
  EXPECT_EQ(bare.GetService({}).status(), unimplemented);
  EXPECT_EQ(bare.BatchGetServices({}).status(), unimplemented);
  EXPECT_EQ(bare.GetOperation({}).status(), unimplemented);
  // Checks that a future is already satisfied before reading it, so a pending one fails the test
  // and does not block it. The ASSERT leaves only the lambda, and the remaining checks still run.
  auto ready = [&](auto f) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(f.get().status(), unimplemented);
  };
  // The argument type selects the overload: an Operation picks the await form, a request the
  // start-and-await form. A bare {} would be ambiguous between them, so the types are spelled out.
  korvel::longrunning::Operation const op;
  ready(bare.EnableService(op));
  EXPECT_EQ(bare.EnableService(StartOnlyTag{}, {}).status(), unimplemented);
  ready(bare.EnableService(su::EnableServiceRequest{}));
  ready(bare.DisableService(op));
  EXPECT_EQ(bare.DisableService(StartOnlyTag{}, {}).status(), unimplemented);
  ready(bare.DisableService(su::DisableServiceRequest{}));
  ready(bare.BatchEnableServices(op));
  EXPECT_EQ(bare.BatchEnableServices(StartOnlyTag{}, {}).status(),
            unimplemented);
  ready(bare.BatchEnableServices(su::BatchEnableServicesRequest{}));
  // Each range must yield exactly one error element and then end; a range that was empty or
  // repeated its error would change the size of this vector.
  std::vector<Status> errors;
  for (auto& s : bare.ListServices({})) errors.push_back(s.status());
  for (auto& o : bare.ListOperations({})) errors.push_back(o.status());
  EXPECT_THAT(errors, ElementsAre(unimplemented, unimplemented));
}

// Checks how the caller's option, the environment and the universe domain combine into the
// endpoint and the authority.
TEST(ServiceUsageDefaultOptionsTest, EndpointAndAuthority) {
  struct Case {
    std::string name;
    std::optional<std::string> endpoint_env;
    std::optional<std::string> authority_env;
    std::string endpoint;  // "" leaves the option unset
    std::string universe;  // "" leaves the option unset
    std::string want_endpoint;
    std::string want_authority;
  };
  std::string const host = internal::kServiceUsageHost;
  Case const cases[] = {
      {"defaults", std::nullopt, std::nullopt, "", "", host, host},
      {"caller endpoint as a URI", std::nullopt, std::nullopt,
       "https://u@h:8443/x", "", "h:8443", host},
      {"bare URI host gets 443", std::nullopt, std::nullopt, "https://h", "",
       "h:443", host},
      {"IPv6 kept", std::nullopt, std::nullopt, "[::1]:9", "", "[::1]:9", host},
      {"variable wins over the caller", "env:1", std::nullopt, "https://h",
       "", "env:1", host},
      {"empty variable has no effect", "", "", "127.0.0.1:5", "",
       "127.0.0.1:5", host},
      {"authority variable", std::nullopt, "auth:2", "", "", host, "auth:2"},
      {"universe domain", std::nullopt, std::nullopt, "", "example.test",
       "serviceusage.example.test", "serviceusage.example.test"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent value stands for an unset variable, which is distinct from one set to the empty
    // string. Both guards must be alive when the defaults are computed below.
    ScopedEnvironment endpoint("KORVEL_CLOUD_CPP_SERVICE_USAGE_ENDPOINT",
                               c.endpoint_env);
    ScopedEnvironment authority("KORVEL_CLOUD_CPP_SERVICE_USAGE_AUTHORITY",
                                c.authority_env);
    Options in;
    if (!c.endpoint.empty()) in.set<EndpointOption>(c.endpoint);
    if (!c.universe.empty()) {
      in.set<internal::UniverseDomainOption>(c.universe);
    }
    auto out = serviceusage_v1_internal::ServiceUsageDefaultOptions(in);
    EXPECT_EQ(out.get<EndpointOption>(), c.want_endpoint);
    EXPECT_EQ(out.get<AuthorityOption>(), c.want_authority);
  }
}

TEST(ServiceUsageDefaultOptionsTest, PoliciesKeptOrDefaulted) {
  auto defaults = serviceusage_v1_internal::ServiceUsageDefaultOptions({});
  // The option holds a pointer to the base policy, so the cast both checks the concrete type and
  // gives access to the duration.
  auto* retry = dynamic_cast<ServiceUsageLimitedTimeRetryPolicy*>(
      defaults.get<ServiceUsageRetryPolicyOption>().get());
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->maximum_duration(), std::chrono::minutes(10));
  EXPECT_TRUE(defaults.get<ServiceUsageBackoffPolicyOption>());
  EXPECT_TRUE(defaults.get<ServiceUsageConnectionIdempotencyPolicyOption>());
  // The default polling policy polls while the retry policy allows.
  Status const unavailable(StatusCode::kUnavailable, "later");
  // Polls on a clone, which has its own state, and the first transient failure falls well inside
  // the ten-minute budget.
  EXPECT_TRUE(defaults.get<ServiceUsagePollingPolicyOption>()->clone()->OnFailure(
      unavailable));

  // A caller's policies stay; polling wraps a clone of the caller's retry
  // policy (here one already spent).
  auto spent = std::make_shared<ServiceUsageLimitedTimeRetryPolicy>(
      std::chrono::milliseconds(0));
  auto backoff = std::make_shared<testing_util::ZeroBackoffPolicy>();
  auto out = serviceusage_v1_internal::ServiceUsageDefaultOptions(
      Options{}
          .set<ServiceUsageRetryPolicyOption>(spent)
          .set<ServiceUsageBackoffPolicyOption>(backoff));
  // Compares pointers, so the caller's very objects must be kept, not equal copies.
  EXPECT_EQ(out.get<ServiceUsageRetryPolicyOption>(), spent);
  EXPECT_EQ(out.get<ServiceUsageBackoffPolicyOption>(), backoff);
  // A zero budget is used up at once, so the refusal shows that the caller's retry policy governs
  // polling; the ten-minute default would have accepted this failure.
  EXPECT_FALSE(
      out.get<ServiceUsagePollingPolicyOption>()->clone()->OnFailure(
          unavailable));
}

// Sets four options, two of them on the factory's expected list. No RPC is made, so nothing has to
// listen at the endpoint.
TEST(MakeServiceUsageConnectionTest, WarnsAboutEachUnexpectedOption) {
  // Has to exist before the factory runs, as the warnings are logged during construction.
  ScopedLog log;
  auto connection = MakeServiceUsageConnection(
      Options{}
          .set<EndpointOption>("127.0.0.1:1")
          .set<ProxyOption>(ProxyConfig())
          .set<internal::UniverseDomainOption>("example.test")
          .set<UnifiedCredentialsOption>(
              std::make_shared<internal::AccessTokenConfig>(AccessToken{
                  "t", std::chrono::system_clock::now()})));
  // Unexpected options are reported but do not stop the connection from being built.
  ASSERT_NE(connection, nullptr);
  std::vector<std::string> warnings;
  for (auto const& r : log.ExtractRecords()) {
    // Keeps warnings only, so records of other severities do not disturb the count.
    if (r.severity == Severity::kWarning) warnings.push_back(r.message);
  }
  EXPECT_EQ(warnings.size(), 2U);
  for (auto const& w : warnings) {
    EXPECT_THAT(w, HasSubstr("MakeServiceUsageConnection: Unexpected option "
                             "(mangled name): "));
  }
  // Matches a substring because the message carries the mangled type name, whose exact form
  // depends on the compiler.
  EXPECT_THAT(warnings, Contains(HasSubstr("ProxyOption")));
  EXPECT_THAT(warnings, Contains(HasSubstr("UniverseDomainOption")));
}

}  // namespace
}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel
