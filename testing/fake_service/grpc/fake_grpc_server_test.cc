#include "testing/fake_service/grpc/fake_grpc_server.h"

#include "korvel/cloud/resourcemanager/v3/projects.grpc.pb.h"
#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/fake_service/grpc/fake_projects_service.h"

#include <gmock/gmock.h>
#include <grpcpp/generic/generic_stub.h>

#include <future>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

namespace rm = ::korvel::cloud::resourcemanager::v3;
using ::korvel::testing::EchoRequest;
using ::korvel::testing::EchoResponse;
using ::korvel::testing::TestService;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr char kEcho[] = "/korvel.testing.TestService/Echo";

class FakeGrpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
  }

  grpc::Status CallEcho(std::shared_ptr<grpc::Channel> const& channel,
                        EchoResponse& response, std::string const& message = "m") {
    grpc::ClientContext context;
    context.AddMetadata("x-test", "value");
    EchoRequest request;
    request.set_message(message);
    return TestService::NewStub(channel)->Echo(&context, request, &response);
  }

  std::unique_ptr<FakeGrpcServer> server_;
};

TEST_F(FakeGrpcServerTest, QueuedRepliesThenDefaultThenUnimplemented) {
  EchoResponse first;
  first.set_message("first");
  korvel::rpc::Status details;
  details.set_code(14);
  details.set_message("try later");
  server_->Queue(kEcho, FakeGrpcReply::Response(first));
  server_->Queue(kEcho, FakeGrpcReply::ErrorWithDetails(details));
  server_->Queue(kEcho, FakeGrpcReply::ErrorWithRawDetails(
                            grpc::StatusCode::INTERNAL, "bad", "\xff garbage"));
  server_->Queue(kEcho, FakeGrpcReply::Error(grpc::StatusCode::NOT_FOUND, "gone"));

  struct Expected {
    grpc::StatusCode code;
    std::string text;  // message of the response or of the status
    bool details_parse;
  };
  std::vector<Expected> const cases = {
      {grpc::StatusCode::OK, "first", false},
      {grpc::StatusCode::UNAVAILABLE, "try later", true},
      {grpc::StatusCode::INTERNAL, "bad", false},
      {grpc::StatusCode::NOT_FOUND, "gone", false},
      {grpc::StatusCode::UNIMPLEMENTED, std::string("no reply for ") + kEcho, false},
  };
  auto channel = server_->MakePlainChannel();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EchoResponse response;
    auto status = CallEcho(channel, response);
    EXPECT_EQ(status.error_code(), c.code);
    if (c.code == grpc::StatusCode::OK) {
      EXPECT_EQ(response.message(), c.text);
      continue;
    }
    EXPECT_EQ(status.error_message(), c.text);
    korvel::rpc::Status parsed;
    EXPECT_EQ(!status.error_details().empty() &&
                  parsed.ParseFromString(status.error_details()) &&
                  parsed.code() == 14,
              c.details_parse);
  }

  server_->SetHandler(kEcho, [](FakeGrpcCall const& call) {
    EchoResponse r;
    r.set_message("default " + call.RequestAs<EchoRequest>().message());
    return FakeGrpcReply::Response(r);
  });
  EchoResponse response;
  ASSERT_TRUE(CallEcho(channel, response, "x").ok());
  EXPECT_EQ(response.message(), "default x");
}

TEST_F(FakeGrpcServerTest, RecordsEachCallOnBothPorts) {
  server_->SetHandler(kEcho, [](FakeGrpcCall const&) {
    return FakeGrpcReply::Response(EchoResponse{});
  });
  EchoResponse response;
  ASSERT_TRUE(CallEcho(server_->MakePlainChannel(), response, "plain").ok());
  ASSERT_TRUE(CallEcho(server_->MakeTlsChannel(), response, "tls").ok());

  auto calls = server_->Calls(kEcho);
  ASSERT_EQ(calls.size(), 2U);
  for (std::size_t i = 0; i != calls.size(); ++i) {
    auto const& call = calls[i];
    bool const tls = i == 1;
    EXPECT_EQ(call.method, kEcho);
    EXPECT_EQ(call.tls, tls);
    EXPECT_EQ(call.Header("x-test"), "value");
    EXPECT_FALSE(call.HasHeader("x-missing"));
    EXPECT_EQ(call.authority,
              tls ? server_->tls_address() : server_->plain_address());
    EXPECT_THAT(call.peer, HasSubstr("127.0.0.1"));
    EXPECT_EQ(call.RequestAs<EchoRequest>().message(), tls ? "tls" : "plain");
    EXPECT_FALSE(call.cancelled);
  }
  server_->ClearCalls();
  EXPECT_TRUE(server_->Calls().empty());
}

// The TLS certificate carries the services' default hosts, so a call whose
// authority names one of them passes gRPC's host check.
TEST_F(FakeGrpcServerTest, TlsAuthorityOfServiceHost) {
  server_->SetHandler(kEcho, [](FakeGrpcCall const&) {
    return FakeGrpcReply::Response(EchoResponse{});
  });
  for (std::string host :
       {"cloudresourcemanager.korvel.cloud", "serviceusage.korvel.cloud",
        "tarnwellstorage.korvel.cloud", "iamcredentials.korvel.cloud"}) {
    grpc::ClientContext context;
    context.set_authority(host);
    EchoResponse response;
    auto status = TestService::NewStub(server_->MakeTlsChannel())
                      ->Echo(&context, EchoRequest{}, &response);
    EXPECT_TRUE(status.ok()) << host << ": " << status.error_message();
  }
  auto calls = server_->Calls(kEcho);
  ASSERT_EQ(calls.size(), 4U);
  EXPECT_EQ(calls[0].authority, "cloudresourcemanager.korvel.cloud");
}

TEST_F(FakeGrpcServerTest, HangEndsWhenClientCancels) {
  server_->Queue(kEcho, FakeGrpcReply::Hang());
  // A delay far beyond the test's life: only the cancellation ends it.
  server_->Queue(kEcho, FakeGrpcReply::Response(EchoResponse{})
                            .After(std::chrono::hours(1)));
  auto channel = server_->MakePlainChannel();
  for (std::size_t i = 1; i <= 2; ++i) {
    grpc::ClientContext context;
    auto done = std::async(std::launch::async, [&] {
      EchoResponse response;
      return TestService::NewStub(channel)->Echo(&context, EchoRequest{},
                                                 &response);
    });
    ASSERT_TRUE(server_->WaitForCalls(kEcho, i));
    context.TryCancel();
    EXPECT_EQ(done.get().error_code(), grpc::StatusCode::CANCELLED);
    ASSERT_TRUE(server_->WaitForCancelled(kEcho, i));
  }
}

TEST_F(FakeGrpcServerTest, ShutdownEndsPendingCalls) {
  server_->Queue(kEcho, FakeGrpcReply::Hang());
  auto channel = server_->MakePlainChannel();
  auto done = std::async(std::launch::async, [&] {
    grpc::ClientContext context;
    EchoResponse response;
    return TestService::NewStub(channel)->Echo(&context, EchoRequest{}, &response);
  });
  ASSERT_TRUE(server_->WaitForCalls(kEcho, 1));
  server_->Shutdown();
  EXPECT_FALSE(done.get().ok());
}

TEST_F(FakeGrpcServerTest, ServerStreamSendsEveryResponse) {
  EchoResponse a;
  a.set_message("a");
  EchoResponse b;
  b.set_message("b");
  auto reply = FakeGrpcReply::Responses({&a, &b});
  reply.status = grpc::Status(grpc::StatusCode::ABORTED, "after two");
  std::string const method = "/korvel.testing.TestService/Stream";
  server_->Queue(method, reply);
  grpc::GenericStub stub(server_->MakePlainChannel());
  grpc::ClientContext context;
  grpc::CompletionQueue cq;
  auto call = stub.PrepareCall(&context, method, &cq);
  void* tag;
  bool ok;
  call->StartCall(reinterpret_cast<void*>(1));
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  auto bytes = EchoRequest{}.SerializeAsString();
  grpc::Slice slice(bytes.data(), bytes.size());
  grpc::ByteBuffer request(&slice, 1);
  call->WriteLast(request, grpc::WriteOptions(), reinterpret_cast<void*>(2));
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  std::vector<std::string> messages;
  for (;;) {
    grpc::ByteBuffer buffer;
    call->Read(&buffer, reinterpret_cast<void*>(3));
    ASSERT_TRUE(cq.Next(&tag, &ok));
    if (!ok) break;
    std::vector<grpc::Slice> slices;
    ASSERT_TRUE(buffer.Dump(&slices).ok());
    std::string data;
    for (auto const& s : slices) {
      data.append(reinterpret_cast<char const*>(s.begin()), s.size());
    }
    EchoResponse r;
    ASSERT_TRUE(r.ParseFromString(data));
    messages.push_back(r.message());
  }
  grpc::Status status;
  call->Finish(&status, reinterpret_cast<void*>(4));
  ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
  EXPECT_THAT(messages, ElementsAre("a", "b"));
  EXPECT_EQ(status.error_code(), grpc::StatusCode::ABORTED);
  cq.Shutdown();
  while (cq.Next(&tag, &ok)) {
  }
}

rm::Project MakeProject(std::string const& id, std::string const& parent) {
  rm::Project p;
  p.set_name("projects/" + id);
  p.set_project_id(id);
  p.set_parent(parent);
  p.set_display_name("Display " + id);
  return p;
}

TEST_F(FakeGrpcServerTest, ProjectsServicePagesAndFilters) {
  auto service = FakeProjectsService::Install(
      *server_, {MakeProject("alpha", "folders/1"), MakeProject("beta", "folders/1"),
                 MakeProject("gamma", "folders/2")});
  auto stub = rm::Projects::NewStub(server_->MakeTlsChannel());

  struct Case {
    std::string parent;
    int page_size;
    std::vector<std::vector<std::string>> pages;
  };
  std::vector<Case> const cases = {
      {"folders/1", 0, {{"alpha", "beta"}}},
      {"folders/1", 1, {{"alpha"}, {"beta"}}},
      {"", 2, {{"alpha", "beta"}, {"gamma"}}},
      {"folders/9", 0, {{}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.parent + "/" + std::to_string(c.page_size));
    std::vector<std::vector<std::string>> pages;
    rm::ListProjectsRequest request;
    request.set_parent(c.parent);
    request.set_page_size(c.page_size);
    do {
      grpc::ClientContext context;
      rm::ListProjectsResponse response;
      ASSERT_TRUE(stub->ListProjects(&context, request, &response).ok());
      pages.emplace_back();
      for (auto const& p : response.projects()) pages.back().push_back(p.project_id());
      request.set_page_token(response.next_page_token());
    } while (!request.page_token().empty());
    EXPECT_EQ(pages, c.pages);
  }

  grpc::ClientContext search_context;
  rm::SearchProjectsRequest search;
  search.set_query("mm");
  rm::SearchProjectsResponse found;
  ASSERT_TRUE(stub->SearchProjects(&search_context, search, &found).ok());
  ASSERT_EQ(found.projects_size(), 1);
  EXPECT_EQ(found.projects(0).project_id(), "gamma");

  grpc::ClientContext bad_context;
  rm::ListProjectsRequest bad;
  bad.set_page_token("x");
  rm::ListProjectsResponse ignored;
  EXPECT_EQ(stub->ListProjects(&bad_context, bad, &ignored).error_code(),
            grpc::StatusCode::INVALID_ARGUMENT);

  korvel::longrunning::Operation op;
  op.set_name("operations/1");
  service->PutOperation(op);
  auto ops = korvel::longrunning::Operations::NewStub(server_->MakeTlsChannel());
  grpc::ClientContext cancel_context;
  korvel::longrunning::CancelOperationRequest cancel;
  cancel.set_name("operations/1");
  google::protobuf::Empty empty;
  ASSERT_TRUE(ops->CancelOperation(&cancel_context, cancel, &empty).ok());
  grpc::ClientContext get_context;
  korvel::longrunning::GetOperationRequest get;
  get.set_name("operations/1");
  korvel::longrunning::Operation polled;
  ASSERT_TRUE(ops->GetOperation(&get_context, get, &polled).ok());
  EXPECT_TRUE(polled.done());
  EXPECT_EQ(polled.error().code(), static_cast<int>(grpc::StatusCode::CANCELLED));
  EXPECT_THAT(service->Cancelled(), ElementsAre("operations/1"));
  EXPECT_THAT(server_->Calls().back().method, StartsWith(kOperationsService));
}

TEST_F(FakeGrpcServerTest, ProjectsLongRunningMethodsFinishAfterPolls) {
  auto operations = FakeOperationsService::Install(*server_);
  auto service = FakeProjectsService::Install(
      *server_, {MakeProject("alpha", "folders/1")}, operations);
  operations->set_default_polls(2);
  auto stub = rm::Projects::NewStub(server_->MakeTlsChannel());
  auto ops = korvel::longrunning::Operations::NewStub(server_->MakeTlsChannel());
  auto poll = [&](std::string const& name) {
    grpc::ClientContext context;
    korvel::longrunning::GetOperationRequest get;
    get.set_name(name);
    korvel::longrunning::Operation op;
    EXPECT_TRUE(ops->GetOperation(&context, get, &op).ok());
    return op;
  };

  grpc::ClientContext create_context;
  rm::CreateProjectRequest create;
  create.mutable_project()->set_project_id("delta");
  korvel::longrunning::Operation started;
  ASSERT_TRUE(stub->CreateProject(&create_context, create, &started).ok());
  EXPECT_FALSE(started.done());
  EXPECT_TRUE(started.metadata().Is<rm::CreateProjectMetadata>());
  EXPECT_FALSE(poll(started.name()).done());
  auto done = poll(started.name());
  ASSERT_TRUE(done.done());
  rm::Project created;
  ASSERT_TRUE(done.response().UnpackTo(&created));
  EXPECT_EQ(created.name(), "projects/delta");
  EXPECT_EQ(created.state(), rm::Project::ACTIVE);

  grpc::ClientContext again_context;
  EXPECT_EQ(stub->CreateProject(&again_context, create, &started).error_code(),
            grpc::StatusCode::ALREADY_EXISTS);

  operations->set_default_polls(0);
  grpc::ClientContext delete_context;
  rm::DeleteProjectRequest del;
  del.set_name("projects/alpha");
  ASSERT_TRUE(stub->DeleteProject(&delete_context, del, &started).ok());
  ASSERT_TRUE(started.done());
  rm::Project deleted;
  ASSERT_TRUE(started.response().UnpackTo(&deleted));
  EXPECT_EQ(deleted.state(), rm::Project::DELETE_REQUESTED);

  grpc::ClientContext missing_context;
  del.set_name("projects/nope");
  EXPECT_EQ(stub->DeleteProject(&missing_context, del, &started).error_code(),
            grpc::StatusCode::NOT_FOUND);

  // A cancelled pending operation ends CANCELLED; the store records it.
  korvel::rpc::Status error;
  error.set_code(5);
  auto failing = operations->StartFailing(rm::MoveProjectMetadata{}, error, 3);
  grpc::ClientContext cancel_context;
  korvel::longrunning::CancelOperationRequest cancel;
  cancel.set_name(failing.name());
  google::protobuf::Empty empty;
  ASSERT_TRUE(ops->CancelOperation(&cancel_context, cancel, &empty).ok());
  EXPECT_TRUE(operations->WaitForCancelled(1));
  auto cancelled = poll(failing.name());
  EXPECT_TRUE(cancelled.done());
  EXPECT_EQ(cancelled.error().code(), static_cast<int>(grpc::StatusCode::CANCELLED));
  EXPECT_THAT(service->Cancelled(), ElementsAre(failing.name()));
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
