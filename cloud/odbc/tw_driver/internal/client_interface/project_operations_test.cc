// The resource-manager project listings against the Projects and Service
// Usage fakes on one `FakeGrpcServer`, and the conversion to the REST model.
#include "cloud/odbc/tw_driver/internal/client_interface/project_operations.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "testing/client/grpc_connection_cases.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
namespace su = ::korvel::api::serviceusage::v1;
using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::testing_util::FakeGrpcCall;
using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The fake looks up handlers, queued replies and recorded calls by this full gRPC method path, so
// each constant must match the path the client stub sends, character for character.
constexpr char kList[] = "/korvel.cloud.resourcemanager.v3.Projects/ListProjects";
constexpr char kSearch[] =
    "/korvel.cloud.resourcemanager.v3.Projects/SearchProjects";
constexpr char kGetService[] =
    "/korvel.api.serviceusage.v1.ServiceUsage/GetService";

// The number goes only into the resource name and the id only into the project id:
// MakeProject("p5", 5) gives "projects/5" and "p5". A numeric_id of 5 in a result can therefore
// only come from parsing the name.
rm::Project MakeProject(std::string const& id, int number) {
  rm::Project p;
  p.set_name("projects/" + std::to_string(number));
  p.set_project_id(id);
  p.set_display_name("Project " + id);
  return p;
}

// Works for both listings because their response types share the `projects` and `next_page_token`
// fields. A non-empty token makes the client ask for another page; an empty one ends the listing.
template <typename Response>
FakeGrpcReply Page(std::vector<rm::Project> const& projects,
                   std::string token) {
  Response r;
  for (auto const& p : projects) *r.add_projects() = p;
  r.set_next_page_token(std::move(token));
  return FakeGrpcReply::Response(r);
}

// Keeps the listing's order, so comparing the ids checks the order of the kept projects as well as
// which were kept.
std::vector<std::string> Ids(std::vector<tw::Project> const& projects) {
  std::vector<std::string> ids;
  for (auto const& p : projects) ids.push_back(p.id);
  return ids;
}

// Both clients talk to one fake server. The answers of the service check are fixed here by a
// handler, while each test queues its own project pages.
class ProjectOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    // A fatal failure in SetUp skips the test body, so the tests can use server_ without checking
    // it for null.
    ASSERT_NE(server_, nullptr);
    // p1 enabled, p2 disabled, p3 refused, p4 unspecified, p5 enabled.
    server_->SetHandler(kGetService, [](FakeGrpcCall const& call) {
      // p3 is left out on purpose: its name matches no entry, so the loop runs out and the refusal
      // below answers it.
      static std::map<std::string, su::Service::State> const states = {
          {"p1", su::Service::ENABLED},
          {"p2", su::Service::DISABLED},
          {"p4", su::Service::STATE_UNSPECIFIED},
          {"p5", su::Service::ENABLED}};
      auto const name = call.RequestAs<su::GetServiceRequest>().name();
      for (auto const& [id, state] : states) {
        // Names are compared through WarehouseServiceName, so a check that asked for any other
        // service would find no state, and even p1 and p5 would be refused.
        if (name != WarehouseServiceName(id)) continue;
        su::Service s;
        s.set_name(name);
        s.set_state(state);
        return FakeGrpcReply::Response(s);
      }
      // The client treats this code as permanent and does not retry it, which lets the listing
      // test expect exactly one check for p3.
      return FakeGrpcReply::Error(grpc::StatusCode::PERMISSION_DENIED,
                                  "no access to " + name);
    });
    grpc::ChannelArguments args;
    // gRPC otherwise honours proxy variables in the environment, and calls meant for the fake
    // could be sent to that proxy.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    // The fake's own CA makes its certificate verifiable, and the ready-made access token, valid
    // for an hour, spares the tests a token fetch. The backoff policies keep retries from slowing
    // the tests.
    auto options =
        Options{}
            .set<EndpointOption>(server_->tls_address())
            .set<CARootsFilePathOption>(server_->ca_path())
            .set<GrpcChannelArgumentsNativeOption>(args)
            .set<UnifiedCredentialsOption>(
                std::make_shared<internal::AccessTokenConfig>(AccessToken{
                    "token", std::chrono::system_clock::now() +
                                 std::chrono::hours(1)}))
            .set<resourcemanager_v3::ProjectsBackoffPolicyOption>(
                std::make_shared<testing_util::ZeroBackoffPolicy>())
            .set<serviceusage_v1::ServiceUsageBackoffPolicyOption>(
                std::make_shared<testing_util::ZeroBackoffPolicy>());
    // The clients are held in optionals because their connections need the address of a server
    // that runs only from SetUp on.
    projects_.emplace(resourcemanager_v3::MakeProjectsConnection(options));
    usage_.emplace(serviceusage_v1::MakeServiceUsageConnection(options));
  }

  // Declared before the clients, so it is destroyed after them and the server outlives their
  // connections.
  std::unique_ptr<FakeGrpcServer> server_;
  std::optional<resourcemanager_v3::ProjectsClient> projects_;
  std::optional<serviceusage_v1::ServiceUsageClient> usage_;
};

TEST_F(ProjectOperationsTest, ListingKeepsEnabledProjectsOfEveryPage) {
  // The first page holds all four kinds of answer but only p1 is enabled; its token "t1" leads to
  // the second page with p5. A listing that stopped after one page would return p1 alone.
  server_->Queue(kList, Page<rm::ListProjectsResponse>(
                            {MakeProject("p1", 1), MakeProject("p2", 2),
                             MakeProject("p3", 3), MakeProject("p4", 4)},
                            "t1"));
  server_->Queue(kList,
                 Page<rm::ListProjectsResponse>({MakeProject("p5", 5)}, ""));
  // Has to exist before the listing runs, since the warning is logged during that call.
  DriverLogCapture log;
  auto result = ListAllProjectsRM(*projects_, *usage_, "folders/7", Options{});
  ASSERT_TRUE(result.ok()) << result.record()->message;
  EXPECT_THAT(Ids(*result), ElementsAre("p1", "p5"));
  // The 5 is parsed from "projects/5", which shows that projects of the second page are converted
  // too.
  EXPECT_EQ((*result)[1].numeric_id, 5);
  // The parent must be repeated in the request for the second page, not just sent with the first.
  for (auto const& call : server_->Calls(kList)) {
    EXPECT_EQ(call.RequestAs<rm::ListProjectsRequest>().parent(), "folders/7");
  }
  // One check per project; the refused one logs one WARNING.
  EXPECT_EQ(server_->Calls(kGetService).size(), 5u);
  // p2 and p4 are dropped without a warning: they did get an answer, just not ENABLED. Only the
  // failed check of p3 is logged.
  EXPECT_THAT(
      log.Texts(twlog::LogSeverity::kWarning),
      ElementsAre(AllOf(StartsWith("IsTarnwellServiceEnabled:: p3: "),
                        HasSubstr("PERMISSION_DENIED"))));
}

// Records the options each GetService call runs under.
class RecordingUsageConnection : public serviceusage_v1::ServiceUsageConnection {
 public:
  // The options are copied during the call, while the client has them in force. The failure goes
  // straight back to the check, as no retry loop sits in this class, so one call leads to one
  // warning.
  StatusOr<su::Service> GetService(su::GetServiceRequest const& r) override {
    seen_options = internal::CurrentOptions();
    seen_name = r.name();
    return Status(StatusCode::kUnavailable, "try later");
  }
  Options seen_options;
  std::string seen_name;
};

TEST(IsTarnwellServiceEnabledTest, ChecksAreBoundedToTenSeconds) {
  // The test keeps its own pointer to the connection, so it can read what was recorded after the
  // client has used it.
  auto connection = std::make_shared<RecordingUsageConnection>();
  serviceusage_v1::ServiceUsageClient client(connection);
  DriverLogCapture log;
  // The caller's own (longer) deadline hook and budget are replaced.
  EXPECT_FALSE(IsTarnwellServiceEnabled(
      "p1", client,
      Options{}
          .set<internal::GrpcSetupOption>([](grpc::ClientContext& c) {
            c.set_deadline(std::chrono::system_clock::now() +
                           std::chrono::hours(1));
          })
          .set<serviceusage_v1::ServiceUsageRetryPolicyOption>(
              std::make_shared<
                  serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy>(
                  std::chrono::minutes(10)))));
  EXPECT_EQ(connection->seen_name,
            std::string("projects/p1/services/") +
                internal::kTarnwellServiceName);
  // The option holds a pointer to the base policy; the cast reaches maximum_duration() and also
  // gives null for a policy of another kind, which ends the test at the next assertion.
  auto* retry = dynamic_cast<serviceusage_v1::ServiceUsageLimitedTimeRetryPolicy*>(
      connection->seen_options
          .get<serviceusage_v1::ServiceUsageRetryPolicyOption>()
          .get());
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->maximum_duration(), std::chrono::seconds(10));
  grpc::ClientContext context;
  // Taken before the hook runs, so a deadline of now + 10 s can't fall below before + 10 s. The
  // upper bound allows one second for a slow run; the caller's hour would exceed it by far.
  auto const before = std::chrono::system_clock::now();
  connection->seen_options.get<internal::GrpcSetupOption>()(context);
  EXPECT_GE(context.deadline(), before + std::chrono::seconds(10));
  EXPECT_LT(context.deadline(), before + std::chrono::seconds(11));
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning),
              ElementsAre(AllOf(StartsWith("IsTarnwellServiceEnabled:: p1: "),
                                HasSubstr("try later"))));
}

TEST_F(ProjectOperationsTest, EmptyParentFailsBeforeAnyCall) {
  DriverLogCapture log;
  auto result = ListAllProjectsRM(*projects_, *usage_, "", Options{});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY000");
  // The record carries the bare message; the function's name is prefixed only in the log line.
  EXPECT_EQ(result.record()->message,
            "The parent resource cannot be null or empty");
  EXPECT_THAT(
      log.Texts(twlog::LogSeverity::kError),
      ElementsAre(
          "ListAllProjectsRM:: The parent resource cannot be null or empty"));
  // Asked without a method path, so a service check would show up here as well as a listing call.
  EXPECT_THAT(server_->Calls(), IsEmpty());
}

TEST_F(ProjectOperationsTest, SearchEndings) {
  // sent_query is what every page request must carry, which differs from query when that is empty.
  // ids is compared only when error is empty.
  struct Case {
    std::string name;
    std::string query;
    std::vector<FakeGrpcReply> replies;
    std::string sent_query;
    std::vector<std::string> ids;
    std::string error;  // "" for success
  };
  std::vector<Case> cases = {
      {"empty query searches active projects",
       "",
       {Page<rm::SearchProjectsResponse>({MakeProject("p1", 1)}, "")},
       "state:ACTIVE",
       {"p1"},
       ""},
      {"no projects",
       "name:none",
       {Page<rm::SearchProjectsResponse>({}, "")},
       "name:none",
       {},
       ""},
      {"a failed page drops what was collected",
       "name:p*",
       {Page<rm::SearchProjectsResponse>({MakeProject("p1", 1)}, "t1"),
        FakeGrpcReply::Error(grpc::StatusCode::PERMISSION_DENIED, "denied")},
       "name:p*",
       {},
       "Permanent error, with a last message of denied"},
      {"an invalid resource name ends the listing",
       "name:p*",
       {Page<rm::SearchProjectsResponse>(
           {[] {
             // p1 is an enabled project, so the service check can't be what removes it: only the
             // name without a "/" and a number is wrong.
             auto p = MakeProject("p1", 1);
             p.set_name("projects");
             return p;
           }()},
           "")},
       "name:p*",
       {},
       "The project p1 was not found with valid project name"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server is shared by all cases; calls left from an earlier case carry its query and would
    // fail the comparison below.
    server_->ClearCalls();
    // Each reply is used once and moved into the queue, which is why the table and the loop
    // variable are not const.
    for (auto& r : c.replies) server_->Queue(kSearch, std::move(r));
    DriverLogCapture log;
    auto result = SearchProjectsRM(*projects_, *usage_, c.query, Options{});
    for (auto const& call : server_->Calls(kSearch)) {
      EXPECT_EQ(call.RequestAs<rm::SearchProjectsRequest>().query(),
                c.sent_query);
    }
    if (c.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.record()->message;
      EXPECT_EQ(Ids(*result), c.ids);
      continue;
    }
    ASSERT_FALSE(result.ok());
    // A substring is enough because the client wraps the service's text: "denied" arrives inside a
    // longer message.
    EXPECT_THAT(result.record()->message, HasSubstr(c.error));
    auto errors = log.Texts(twlog::LogSeverity::kError);
    // Other error lines may be logged as well; one with this function's prefix must be among them.
    EXPECT_THAT(errors, ::testing::Contains(StartsWith("SearchProjectsRM:: ")));
  }
}

// Parsing skips blanks before the number and ignores text after it, so " 42 and more" gives 42,
// and a sign is accepted. 9223372036854775807 is the largest int64 value; one more overflows and
// is refused like a missing number.
TEST(ConvertFromTest, Names) {
  struct Case {
    std::string name;
    bool ok;
    std::int64_t number;
  } const cases[] = {
      {"projects/123", true, 123},
      {"projects/ 42 and more", true, 42},
      {"projects/-7", true, -7},
      {"projects/9223372036854775807", true, 9223372036854775807LL},
      {"projects/9223372036854775808", false, 0},
      {"projects/abc", false, 0},
      {"projects/", false, 0},
      {"projects", false, 0},
      {"", false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    rm::Project project;
    project.set_name(c.name);
    project.set_project_id("my-project");
    project.set_display_name("Mine");
    auto converted = ConvertFrom(project);
    // Each kind of bad name gives the same message, and that names the project by its id, since
    // the resource name may be empty.
    if (!c.ok) {
      ASSERT_FALSE(converted.ok());
      EXPECT_EQ(converted.record()->sql_state, "HY000");
      EXPECT_EQ(converted.record()->message,
                "The project my-project was not found with valid project name");
      continue;
    }
    ASSERT_TRUE(converted.ok());
    EXPECT_EQ(converted->kind, "tarnwell#project");
    EXPECT_EQ(converted->id, "my-project");
    EXPECT_EQ(converted->friendly_name, "Mine");
    EXPECT_EQ(converted->numeric_id, c.number);
    // The one project id fills two places of the REST model: id and the project reference.
    EXPECT_EQ(converted->project_reference.project_id, "my-project");
  }
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
