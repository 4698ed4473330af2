#include "cloud/resourcemanager/v3/projects_client.h"

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/proxy_config.h"
#include "cloud/resourcemanager/v3/internal/projects_option_defaults.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_projects_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace resourcemanager_v3 {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeProjectsService;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;
using ::testing::StartsWith;

constexpr char kList[] = "/korvel.cloud.resourcemanager.v3.Projects/ListProjects";
constexpr char kSearch[] =
    "/korvel.cloud.resourcemanager.v3.Projects/SearchProjects";
constexpr char kGet[] = "/korvel.cloud.resourcemanager.v3.Projects/GetProject";
constexpr char kSetIam[] =
    "/korvel.cloud.resourcemanager.v3.Projects/SetIamPolicy";

class ZeroBackoff : public internal::BackoffPolicy {
 public:
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<ZeroBackoff>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(0);
  }
};

rm::Project MakeProject(std::string const& id) {
  rm::Project p;
  p.set_name("projects/" + id);
  p.set_project_id(id);
  p.set_parent("folders/1");
  return p;
}

template <typename Response>
FakeGrpcReply Page(std::vector<std::string> const& ids, std::string token) {
  Response r;
  for (auto const& id : ids) *r.add_projects() = MakeProject(id);
  r.set_next_page_token(std::move(token));
  return FakeGrpcReply::Response(r);
}

FakeGrpcReply Unavailable() {
  return FakeGrpcReply::Error(grpc::StatusCode::UNAVAILABLE, "try later");
}

std::vector<std::string> Ids(StreamRange<rm::Project>& range,
                             std::vector<Status>* errors) {
  std::vector<std::string> ids;
  for (auto& p : range) {
    if (p) {
      ids.push_back(p->project_id());
    } else {
      errors->push_back(p.status());
    }
  }
  return ids;
}

class ProjectsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
  }

  Options ConnectionOptions() const {
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(
            std::make_shared<internal::AccessTokenConfig>(AccessToken{
                "secret-token", std::chrono::system_clock::now() +
                                    std::chrono::hours(1)}))
        .set<ProjectsRetryPolicyOption>(
            std::make_shared<ProjectsLimitedTimeRetryPolicy>(
                std::chrono::minutes(1)))
        .set<ProjectsBackoffPolicyOption>(std::make_shared<ZeroBackoff>());
  }

  std::unique_ptr<FakeGrpcServer> server_;
};

TEST_F(ProjectsClientTest, ListProjectsWalksEveryPage) {
  server_->Queue(kList, Page<rm::ListProjectsResponse>({"a", "b"}, "t1"));
  server_->Queue(kList, Unavailable());
  server_->Queue(kList, Page<rm::ListProjectsResponse>({}, "t2"));
  server_->Queue(kList, Page<rm::ListProjectsResponse>({"c"}, ""));
  ProjectsClient client(MakeProjectsConnection(ConnectionOptions()));
  auto range = client.ListProjects(
      "folders/1", Options{}.set<UserProjectOption>("quota-project"));
  std::vector<Status> errors;
  EXPECT_THAT(Ids(range, &errors), ElementsAre("a", "b", "c"));
  EXPECT_THAT(errors, ElementsAre());
  auto calls = server_->Calls(kList);
  ASSERT_EQ(calls.size(), 4U);
  std::vector<std::string> tokens;
  for (auto const& call : calls) {
    auto request = call.RequestAs<rm::ListProjectsRequest>();
    EXPECT_EQ(request.parent(), "folders/1");
    tokens.push_back(request.page_token());
    EXPECT_TRUE(call.tls);
    // The call's options stay in force for the later pages.
    EXPECT_THAT(call.metadata,
                Contains(Pair("x-korv-user-project", "quota-project")));
    EXPECT_THAT(call.metadata,
                Contains(Pair("authorization", "Bearer secret-token")));
  }
  EXPECT_THAT(tokens, ElementsAre("", "t1", "t1", "t2"));
}

TEST_F(ProjectsClientTest, PagedEndings) {
  struct Case {
    std::string name;
    std::vector<FakeGrpcReply> replies;
    std::vector<std::string> ids;
    StatusCode error;  // kOk: no error element
    std::string message;
  };
  std::vector<Case> cases = {
      {"empty first page", {Page<rm::SearchProjectsResponse>({}, "")}, {},
       StatusCode::kOk, ""},
      {"items then failure",
       {Page<rm::SearchProjectsResponse>({"a"}, "t1"),
        FakeGrpcReply::Error(grpc::StatusCode::PERMISSION_DENIED, "no")},
       {"a"}, StatusCode::kPermissionDenied,
       "Permanent error, with a last message of no"},
      {"repeated token",
       {Page<rm::SearchProjectsResponse>({"a"}, "t1"),
        Page<rm::SearchProjectsResponse>({"b"}, "t1")},
       {"a", "b"}, StatusCode::kInternal, "Repeated page token in "
                                          "SearchProjects"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->ClearCalls();
    for (auto& r : c.replies) server_->Queue(kSearch, std::move(r));
    ProjectsClient client(MakeProjectsConnection(ConnectionOptions()));
    auto range = client.SearchProjects("state:ACTIVE");
    std::vector<Status> errors;
    EXPECT_THAT(Ids(range, &errors), ElementsAreArray(c.ids));
    if (c.error == StatusCode::kOk) {
      EXPECT_THAT(errors, ElementsAre());
    } else {
      ASSERT_EQ(errors.size(), 1U);
      EXPECT_EQ(errors[0].code(), c.error);
      EXPECT_THAT(errors[0].message(), StartsWith(c.message));
    }
    for (auto const& call : server_->Calls(kSearch)) {
      EXPECT_EQ(call.RequestAs<rm::SearchProjectsRequest>().query(),
                "state:ACTIVE");
    }
  }
}

TEST_F(ProjectsClientTest, UnaryRetries) {
  struct Case {
    std::string name;
    char const* method;
    bool etag;
    std::vector<FakeGrpcReply> replies;
    std::size_t attempts;
    StatusCode code;
    std::string message;
    std::string reason;
  };
  auto ok_project = FakeGrpcReply::Response(MakeProject("p"));
  korvel::iam::v1::Policy policy;
  auto ok_policy = FakeGrpcReply::Response(policy);
  std::vector<Case> cases = {
      {"get: unavailable twice then ok", kGet, false,
       {Unavailable(), Unavailable(), ok_project}, 3, StatusCode::kOk, "", ""},
      {"get: permission denied", kGet, false,
       {FakeGrpcReply::Error(grpc::StatusCode::PERMISSION_DENIED, "no")}, 1,
       StatusCode::kPermissionDenied,
       "Permanent error, with a last message of no", "permanent-error"},
      {"set policy with etag retried", kSetIam, true,
       {Unavailable(), ok_policy}, 2, StatusCode::kOk, "", ""},
      {"set policy without etag sent once", kSetIam, false,
       {Unavailable()}, 1, StatusCode::kUnavailable,
       "Error in non-idempotent operation: try later", "non-idempotent"},
  };
  auto connection = MakeProjectsConnection(ConnectionOptions());
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->ClearCalls();
    for (auto& r : c.replies) server_->Queue(c.method, std::move(r));
    internal::OptionsSpan span(connection->options());
    Status status;
    if (std::string(c.method) == kGet) {
      rm::GetProjectRequest request;
      request.set_name("projects/p");
      status = connection->GetProject(request).status();
    } else {
      korvel::iam::v1::SetIamPolicyRequest request;
      request.set_resource("projects/p");
      if (c.etag) request.mutable_policy()->set_etag("e1");
      status = connection->SetIamPolicy(request).status();
    }
    EXPECT_EQ(server_->Calls(c.method).size(), c.attempts);
    EXPECT_EQ(status.code(), c.code);
    if (c.code == StatusCode::kOk) continue;
    EXPECT_THAT(status.message(), StartsWith(c.message));
    EXPECT_THAT(status.error_info().metadata(),
                Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
  }
}

TEST_F(ProjectsClientTest, DirectCallWithoutCurrentOptions) {
  // The connection's own policies apply when none are installed.
  server_->Queue(kGet, Unavailable());
  server_->Queue(kGet, FakeGrpcReply::Response(MakeProject("p")));
  auto connection = MakeProjectsConnection(ConnectionOptions());
  rm::GetProjectRequest request;
  request.set_name("projects/p");
  auto project = connection->GetProject(request);
  ASSERT_TRUE(project.ok()) << project.status();
  EXPECT_EQ(project->project_id(), "p");
}

TEST_F(ProjectsClientTest, SetupDeadlineBoundsEachAttempt) {
  // One channel, connected by a first call, so that the attempt's short
  // deadline is spent waiting at the server, not in the TLS handshake
  // (which can take longer than that on a loaded machine).
  server_->Queue(kGet, FakeGrpcReply::Response(MakeProject("p")));
  server_->Queue(kGet, FakeGrpcReply::Hang());
  auto connection = MakeProjectsConnection(
      ConnectionOptions().set<GrpcNumChannelsOption>(1));
  rm::GetProjectRequest first;
  first.set_name("projects/p");
  ASSERT_TRUE(connection->GetProject(first).ok());
  auto options = connection->options().set<internal::GrpcSetupOption>(
      [](grpc::ClientContext& context) {
        context.set_deadline(std::chrono::system_clock::now() +
                             std::chrono::milliseconds(200));
      });
  internal::OptionsSpan span(options);
  rm::GetProjectRequest request;
  request.set_name("projects/p");
  auto project = connection->GetProject(request);
  EXPECT_EQ(project.status().code(), StatusCode::kDeadlineExceeded);
  EXPECT_EQ(server_->Calls(kGet).size(), 2U);
}

class BareConnection : public ProjectsConnection {};

TEST(ProjectsConnectionTest, BaseClassIsUnimplemented) {
  BareConnection bare;
  auto get = bare.GetProject({});
  EXPECT_EQ(get.status(), Status(StatusCode::kUnimplemented, "not implemented"));
  EXPECT_EQ(bare.GetIamPolicy({}).status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(bare.SetIamPolicy({}).status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(bare.TestIamPermissions({}).status().code(),
            StatusCode::kUnimplemented);
  EXPECT_EQ(bare.GetOperation({}).status().code(), StatusCode::kUnimplemented);
  Status const unimplemented(StatusCode::kUnimplemented, "not implemented");
  korvel::longrunning::Operation const op;
  std::vector<future<StatusOr<rm::Project>>> awaited;
  std::vector<StatusOr<korvel::longrunning::Operation>> started;
  awaited.push_back(bare.CreateProject(op));
  started.push_back(bare.CreateProject(StartOnlyTag{}, rm::CreateProjectRequest{}));
  awaited.push_back(bare.CreateProject(rm::CreateProjectRequest{}));
  awaited.push_back(bare.UpdateProject(op));
  started.push_back(bare.UpdateProject(StartOnlyTag{}, rm::UpdateProjectRequest{}));
  awaited.push_back(bare.UpdateProject(rm::UpdateProjectRequest{}));
  awaited.push_back(bare.MoveProject(op));
  started.push_back(bare.MoveProject(StartOnlyTag{}, rm::MoveProjectRequest{}));
  awaited.push_back(bare.MoveProject(rm::MoveProjectRequest{}));
  awaited.push_back(bare.DeleteProject(op));
  started.push_back(bare.DeleteProject(StartOnlyTag{}, rm::DeleteProjectRequest{}));
  awaited.push_back(bare.DeleteProject(rm::DeleteProjectRequest{}));
  awaited.push_back(bare.UndeleteProject(op));
  started.push_back(
      bare.UndeleteProject(StartOnlyTag{}, rm::UndeleteProjectRequest{}));
  awaited.push_back(bare.UndeleteProject(rm::UndeleteProjectRequest{}));
  ASSERT_EQ(awaited.size() + started.size(), 15U);
  for (auto& f : awaited) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(f.get().status(), unimplemented);
  }
  for (auto& s : started) EXPECT_EQ(s.status(), unimplemented);
  for (int i = 0; i != 2; ++i) {
    auto range = i == 0 ? bare.ListProjects({}) : bare.SearchProjects({});
    std::vector<Status> errors;
    EXPECT_THAT(Ids(range, &errors), ElementsAre());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0],
              Status(StatusCode::kUnimplemented, "not implemented"));
  }
}

TEST(ProjectsDefaultOptionsTest, EndpointForms) {
  struct Case {
    std::string location;
    std::string endpoint;  // "" leaves the option unset
    std::string want_endpoint;
    std::string want_authority;
  };
  Case const cases[] = {
      {"", "", "cloudresourcemanager.korvel.cloud",
       "cloudresourcemanager.korvel.cloud"},
      {"loc", "", "loc-cloudresourcemanager.korvel.cloud",
       "loc-cloudresourcemanager.korvel.cloud"},
      {"", "https://h", "h:443", "cloudresourcemanager.korvel.cloud"},
      {"", "https://u@h:8443/x", "h:8443", "cloudresourcemanager.korvel.cloud"},
      {"", "[::1]:9", "[::1]:9", "cloudresourcemanager.korvel.cloud"},
      {"", "127.0.0.1:5", "127.0.0.1:5", "cloudresourcemanager.korvel.cloud"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.location + " " + c.endpoint);
    Options in;
    if (!c.endpoint.empty()) in.set<EndpointOption>(c.endpoint);
    auto out = resourcemanager_v3_internal::ProjectsDefaultOptions(c.location,
                                                                   in);
    EXPECT_EQ(out.get<EndpointOption>(), c.want_endpoint);
    EXPECT_EQ(out.get<AuthorityOption>(), c.want_authority);
    EXPECT_TRUE(out.get<ProjectsRetryPolicyOption>());
    EXPECT_TRUE(out.get<ProjectsBackoffPolicyOption>());
    EXPECT_TRUE(out.get<ProjectsPollingPolicyOption>());
    EXPECT_TRUE(out.get<ProjectsConnectionIdempotencyPolicyOption>());
  }
}

TEST(ProjectsDefaultOptionsTest, CallerPoliciesKept) {
  auto retry = std::make_shared<ProjectsLimitedTimeRetryPolicy>(
      std::chrono::milliseconds(5));
  auto out = resourcemanager_v3_internal::ProjectsDefaultOptions(
      "", Options{}.set<ProjectsRetryPolicyOption>(retry));
  EXPECT_EQ(out.get<ProjectsRetryPolicyOption>(), retry);
}

TEST(ProjectsDefaultOptionsTest, EnvironmentAndUniverse) {
  struct Case {
    std::string name;
    std::optional<std::string> endpoint_env;
    std::optional<std::string> authority_env;
    std::string endpoint;  // "" leaves the option unset
    std::string universe;  // "" leaves the option unset
    std::string want_endpoint;
    std::string want_authority;
  };
  std::string const host = internal::kResourceManagerHost;
  Case const cases[] = {
      {"variable wins over the caller", "env:1", std::nullopt, "https://h", "",
       "env:1", host},
      {"empty variables have no effect", "", "", "https://h", "", "h:443",
       host},
      {"authority variable", std::nullopt, "auth:2", "", "", host, "auth:2"},
      {"universe domain", std::nullopt, std::nullopt, "", "example.test",
       "cloudresourcemanager.example.test",
       "cloudresourcemanager.example.test"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    testing_util::ScopedEnvironment endpoint(
        "KORVEL_CLOUD_CPP_PROJECTS_ENDPOINT", c.endpoint_env);
    testing_util::ScopedEnvironment authority(
        "KORVEL_CLOUD_CPP_PROJECTS_AUTHORITY", c.authority_env);
    Options in;
    if (!c.endpoint.empty()) in.set<EndpointOption>(c.endpoint);
    if (!c.universe.empty()) {
      in.set<internal::UniverseDomainOption>(c.universe);
    }
    auto out = resourcemanager_v3_internal::ProjectsDefaultOptions("", in);
    EXPECT_EQ(out.get<EndpointOption>(), c.want_endpoint);
    EXPECT_EQ(out.get<AuthorityOption>(), c.want_authority);
  }
}

TEST(ProjectsDefaultOptionsTest, PollingWrapsACloneOfTheRetryPolicy) {
  Status const unavailable(StatusCode::kUnavailable, "later");
  auto defaults = resourcemanager_v3_internal::ProjectsDefaultOptions("", {});
  EXPECT_TRUE(
      defaults.get<ProjectsPollingPolicyOption>()->clone()->OnFailure(
          unavailable));
  auto spent = std::make_shared<ProjectsLimitedTimeRetryPolicy>(
      std::chrono::milliseconds(0));
  auto out = resourcemanager_v3_internal::ProjectsDefaultOptions(
      "", Options{}.set<ProjectsRetryPolicyOption>(spent));
  EXPECT_EQ(out.get<ProjectsRetryPolicyOption>(), spent);
  EXPECT_FALSE(out.get<ProjectsPollingPolicyOption>()->clone()->OnFailure(
      unavailable));
}

TEST(MakeProjectsConnectionTest, WarnsAboutEachUnexpectedOption) {
  testing_util::ScopedLog log;
  auto connection = MakeProjectsConnection(
      Options{}
          .set<EndpointOption>("127.0.0.1:1")
          .set<ProxyOption>(ProxyConfig())
          .set<internal::UniverseDomainOption>("example.test")
          .set<UnifiedCredentialsOption>(
              std::make_shared<internal::AccessTokenConfig>(
                  AccessToken{"t", std::chrono::system_clock::now()})));
  ASSERT_NE(connection, nullptr);
  std::vector<std::string> warnings;
  for (auto const& r : log.ExtractRecords()) {
    if (r.severity == Severity::kWarning) warnings.push_back(r.message);
  }
  ASSERT_EQ(warnings.size(), 2U);
  for (auto const& w : warnings) {
    EXPECT_THAT(w, StartsWith("MakeProjectsConnection: Unexpected option "
                              "(mangled name): "));
  }
  EXPECT_THAT(warnings, Contains(::testing::HasSubstr("ProxyOption")));
  EXPECT_THAT(warnings,
              Contains(::testing::HasSubstr("UniverseDomainOption")));
}

}  // namespace
}  // namespace resourcemanager_v3
}  // namespace cloud
}  // namespace korvel
