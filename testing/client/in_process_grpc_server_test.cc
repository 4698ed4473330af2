/*
 * Drives a real server through blocking stubs and checks the default handlers as a client sees
 * them: echoed metadata, packed error details, a deadline, and the life of a long-running
 * operation. One fixture starts a fresh server and opens a channel to it before each test body
 * runs. The operation cases put two stubs on that channel, one to start the operation and one to
 * poll or cancel it by the name the first call returned. What the server recorded is then read
 * back from the server object.
 */
#include "testing/client/in_process_grpc_server.h"

#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/testing/test_service.grpc.pb.h"

#include <gmock/gmock.h>

namespace korvel {
namespace cloud {
namespace testing_util {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

class InProcessGrpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = InProcessGrpcServer::Start();
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the cases use
    // server_ and channel_ without checking for null.
    ASSERT_NE(server_, nullptr);
    channel_ = server_->MakeChannel();
  }

  // Declared before the channel: members are destroyed in reverse order, so the channel handle is
  // released before the server goes away.
  std::unique_ptr<InProcessGrpcServer> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(InProcessGrpcServerTest, EchoReturnsMessageAndMetadata) {
  auto stub = korvel::testing::TestService::NewStub(channel_);
  grpc::ClientContext context;
  context.AddMetadata("x-test", "value");
  korvel::testing::EchoRequest request;
  request.set_message("hello");
  korvel::testing::EchoResponse response;
  auto status = stub->Echo(&context, request, &response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.message(), "hello");
  // Contains rather than an exact match, because gRPC sends metadata of its own beside the entry
  // added here.
  EXPECT_THAT(response.metadata(), Contains("x-test: value"));
}

TEST_F(InProcessGrpcServerTest, FailSendsSerialisedDetails) {
  auto stub = korvel::testing::TestService::NewStub(channel_);
  grpc::ClientContext context;
  korvel::testing::FailRequest request;
  // 14 is gRPC's number for UNAVAILABLE, so the same value is expected both as the call's status
  // code and inside the details.
  request.mutable_status()->set_code(14);
  request.mutable_status()->set_message("try later");
  korvel::testing::EchoResponse response;
  auto status = stub->Fail(&context, request, &response);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE);
  EXPECT_EQ(status.error_message(), "try later");
  korvel::rpc::Status details;
  // The details arrive as a serialised message in a byte string apart from code and text, so they
  // have to be parsed before they can be compared.
  ASSERT_TRUE(details.ParseFromString(status.error_details()));
  EXPECT_EQ(details.code(), 14);
}

TEST_F(InProcessGrpcServerTest, SlowCallNoticesDeadline) {
  auto stub = korvel::testing::TestService::NewStub(channel_);
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() +
                       std::chrono::milliseconds(50));
  korvel::testing::SlowRequest request;
  // Far longer than the 50 ms deadline, so the deadline and not a normal reply ends the call.
  request.mutable_delay()->set_seconds(10);
  korvel::testing::EchoResponse response;
  auto status = stub->Slow(&context, request, &response);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
}

TEST_F(InProcessGrpcServerTest, OperationIsDoneAfterPolls) {
  auto stub = korvel::testing::TestService::NewStub(channel_);
  auto ops = korvel::longrunning::Operations::NewStub(channel_);
  korvel::testing::StartOperationRequest request;
  request.set_polls_before_done(2);
  request.set_message("result");
  korvel::longrunning::Operation op;
  {
    grpc::ClientContext context;
    ASSERT_TRUE(stub->StartOperation(&context, request, &op).ok());
  }
  EXPECT_FALSE(op.done());
  std::vector<bool> done;
  for (int i = 0; i != 2; ++i) {
    // A ClientContext serves one call only, so each poll makes its own.
    grpc::ClientContext context;
    korvel::longrunning::GetOperationRequest get;
    get.set_name(op.name());
    korvel::longrunning::Operation polled;
    ASSERT_TRUE(ops->GetOperation(&context, get, &polled).ok());
    done.push_back(polled.done());
    if (polled.done()) {
      korvel::testing::EchoResponse echo;
      ASSERT_TRUE(polled.response().UnpackTo(&echo));
      EXPECT_EQ(echo.message(), "result");
    }
  }
  EXPECT_THAT(done, ElementsAre(false, true));
  EXPECT_EQ(server_->GetOperationCount(), 2);
}

TEST_F(InProcessGrpcServerTest, CancelOperationIsRecorded) {
  auto stub = korvel::testing::TestService::NewStub(channel_);
  auto ops = korvel::longrunning::Operations::NewStub(channel_);
  korvel::testing::StartOperationRequest request;
  // High enough that the operation cannot finish by polling; this case never polls it.
  request.set_polls_before_done(100);
  korvel::longrunning::Operation op;
  {
    grpc::ClientContext context;
    ASSERT_TRUE(stub->StartOperation(&context, request, &op).ok());
  }
  grpc::ClientContext context;
  korvel::longrunning::CancelOperationRequest cancel;
  cancel.set_name(op.name());
  google::protobuf::Empty empty;
  ASSERT_TRUE(ops->CancelOperation(&context, cancel, &empty).ok());
  EXPECT_THAT(server_->CancelledOperations(), ElementsAre(op.name()));
}

}  // namespace
}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
