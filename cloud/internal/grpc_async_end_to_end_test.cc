// Asynchronous calls and operation polling against the in-process server,
// completed on background threads; CI also runs this under ThreadSanitizer.
#include "cloud/background_threads.h"
#include "cloud/grpc_error_delegate.h"
#include "cloud/internal/async_polling_loop.h"
#include "cloud/internal/async_rpc_details.h"
#include "cloud/internal/configure_context.h"
#include "cloud/internal/extract_long_running_result.h"
#include "cloud/polling_policy.h"
#include "korvel/longrunning/operations.grpc.pb.h"
#include "korvel/rpc/error_details.pb.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/client/in_process_grpc_server.h"

#include <gmock/gmock.h>

#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::longrunning::CancelOperationRequest;
using ::korvel::longrunning::GetOperationRequest;
using ::korvel::longrunning::Operation;
using ::korvel::testing::EchoResponse;
using ::testing::ElementsAre;

struct RetryUnavailable {
  static bool IsPermanentFailure(Status const& s) {
    return !s.ok() && s.code() != StatusCode::kUnavailable;
  }
};

class GrpcAsyncEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing_util::InProcessGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    auto channel = server_->MakeChannel();
    test_stub_ = korvel::testing::TestService::NewStub(channel);
    ops_stub_ = korvel::longrunning::Operations::NewStub(channel);
    threads_ = MakeBackgroundThreadsFactory(Options{})();
    cq_ = threads_->cq();
  }

  void TearDown() override {
    threads_.reset();
    server_.reset();
  }

  template <typename Request, typename AsyncCall>
  auto Call(AsyncCall call, Request const& request) {
    auto context = std::make_shared<grpc::ClientContext>();
    ConfigureContext(*context, Options{});
    return StartAsyncUnaryRpc(cq_, std::move(call), request, std::move(context));
  }

  future<StatusOr<Operation>> StartOperation(int polls_before_done) {
    korvel::testing::StartOperationRequest request;
    request.set_polls_before_done(polls_before_done);
    request.set_message("finished");
    auto* stub = test_stub_.get();
    return Call(
        [stub](grpc::ClientContext* c,
               korvel::testing::StartOperationRequest const& r,
               grpc::CompletionQueue* q) {
          return stub->AsyncStartOperation(c, r, q);
        },
        request);
  }

  future<StatusOr<Operation>> Poll(future<StatusOr<Operation>> start) {
    auto* ops = ops_stub_.get();
    auto poll = [ops](CompletionQueue& cq,
                      std::shared_ptr<grpc::ClientContext> context,
                      ImmutableOptions, GetOperationRequest const& request) {
      return StartAsyncUnaryRpc(
          cq,
          [ops](grpc::ClientContext* c, GetOperationRequest const& r,
                grpc::CompletionQueue* q) {
            return ops->AsyncGetOperation(c, r, q);
          },
          request, std::move(context));
    };
    auto cancel = [ops](CompletionQueue& cq,
                        std::shared_ptr<grpc::ClientContext> context,
                        ImmutableOptions,
                        CancelOperationRequest const& request) {
      return StartAsyncUnaryRpc(
                 cq,
                 [ops](grpc::ClientContext* c, CancelOperationRequest const& r,
                       grpc::CompletionQueue* q) {
                   return ops->AsyncCancelOperation(c, r, q);
                 },
                 request, std::move(context))
          .then([](future<StatusOr<google::protobuf::Empty>> f) {
            return f.get().status();
          });
    };
    auto policy = std::make_unique<GenericPollingPolicy<>>(
        LimitedTimeRetryPolicy<RetryUnavailable>(std::chrono::seconds(10)),
        ExponentialBackoffPolicy(std::chrono::milliseconds(1),
                                 std::chrono::milliseconds(2),
                                 std::chrono::milliseconds(5), 2.0, 2.0));
    return AsyncPollingLoop(cq_, std::make_shared<Options const>(),
                            std::move(start), poll, cancel, std::move(policy),
                            "EndToEnd");
  }

  std::unique_ptr<testing_util::InProcessGrpcServer> server_;
  std::unique_ptr<korvel::testing::TestService::Stub> test_stub_;
  std::unique_ptr<korvel::longrunning::Operations::Stub> ops_stub_;
  std::unique_ptr<BackgroundThreads> threads_;
  CompletionQueue cq_;
};

TEST_F(GrpcAsyncEndToEndTest, UnaryCallCompletesFuture) {
  korvel::testing::EchoRequest request;
  request.set_message("hello");
  auto* stub = test_stub_.get();
  auto result = Call(
                    [stub](grpc::ClientContext* c,
                           korvel::testing::EchoRequest const& r,
                           grpc::CompletionQueue* q) {
                      return stub->AsyncEcho(c, r, q);
                    },
                    request)
                    .get();
  ASSERT_TRUE(result.ok()) << result.status();
  EXPECT_EQ(result->message(), "hello");
}

TEST_F(GrpcAsyncEndToEndTest, FailedCallCarriesDetails) {
  korvel::testing::FailRequest request;
  request.mutable_status()->set_code(14);
  request.mutable_status()->set_message("busy");
  korvel::rpc::ErrorInfo info;
  info.set_reason("OVERLOADED");
  request.mutable_status()->add_details()->PackFrom(info);
  auto* stub = test_stub_.get();
  auto result = Call(
                    [stub](grpc::ClientContext* c,
                           korvel::testing::FailRequest const& r,
                           grpc::CompletionQueue* q) {
                      return stub->AsyncFail(c, r, q);
                    },
                    request)
                    .get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.status().code(), StatusCode::kUnavailable);
  EXPECT_EQ(result.status().message(), "busy");
  EXPECT_EQ(result.status().error_info().reason(), "OVERLOADED");
}

TEST_F(GrpcAsyncEndToEndTest, UnaryCallCanBeCancelled) {
  korvel::testing::SlowRequest request;
  request.mutable_delay()->set_seconds(30);
  auto* stub = test_stub_.get();
  auto f = Call(
      [stub](grpc::ClientContext* c, korvel::testing::SlowRequest const& r,
             grpc::CompletionQueue* q) { return stub->AsyncSlow(c, r, q); },
      request);
  // Cancel only once the server has the call.
  ASSERT_TRUE(server_->WaitForSlowCallsStarted(1));
  EXPECT_TRUE(f.cancel());
  auto result = f.get();
  EXPECT_EQ(result.status().code(), StatusCode::kCancelled);
  EXPECT_TRUE(server_->WaitForSlowCallsCancelled(1));
  EXPECT_EQ(server_->SlowCallsCancelled(), 1);
}

// The server's error details say OK, but the call failed: the future holds
// the call's error (it used to end in a broken promise).
TEST_F(GrpcAsyncEndToEndTest, FailedCallWhoseDetailsSayOkIsAnError) {
  korvel::testing::FailRequest request;
  request.mutable_status()->set_code(0);
  request.mutable_status()->set_message("claims success");
  auto* stub = test_stub_.get();
  auto result = Call(
                    [stub](grpc::ClientContext* c,
                           korvel::testing::FailRequest const& r,
                           grpc::CompletionQueue* q) {
                      return stub->AsyncFail(c, r, q);
                    },
                    request)
                    .get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.status().code(), StatusCode::kUnknown);
  EXPECT_EQ(result.status().message(), "claims success");
  EXPECT_TRUE(
      GetPayload(result.status(), kStatusPayloadGrpcProto).has_value());
}

// A queue nobody serves is destroyed while its call is in flight: the queue
// cancels the call, gRPC finishes it into the operation before the queue
// frees it, and the future is ready: the echo when it had already come
// back, else the client's cancellation.
TEST_F(GrpcAsyncEndToEndTest, DestroyingAQueueWithACallInFlight) {
  korvel::testing::EchoRequest request;
  request.set_message("in flight");
  auto* stub = test_stub_.get();
  future<StatusOr<EchoResponse>> f;
  {
    CompletionQueue unserved;
    auto context = std::make_shared<grpc::ClientContext>();
    f = StartAsyncUnaryRpc(
        unserved,
        [stub](grpc::ClientContext* c, korvel::testing::EchoRequest const& r,
               grpc::CompletionQueue* q) { return stub->AsyncEcho(c, r, q); },
        request, std::move(context));
  }
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto result = f.get();
  if (result.ok()) {
    EXPECT_EQ(result->message(), "in flight");
  } else {
    EXPECT_EQ(result.status().code(), StatusCode::kCancelled);
    EXPECT_EQ(result.status().message(), "call cancelled");
  }
}

TEST_F(GrpcAsyncEndToEndTest, OperationIsPolledToCompletion) {
  auto op = Poll(StartOperation(3)).get();
  ASSERT_TRUE(op.ok()) << op.status();
  EXPECT_TRUE(op->done());
  EXPECT_EQ(server_->GetOperationCount(), 3);
  auto response = ExtractOperationResult<EchoResponse>(op, "EndToEnd");
  ASSERT_TRUE(response.ok()) << response.status();
  EXPECT_EQ(response->message(), "finished");
}

TEST_F(GrpcAsyncEndToEndTest, CancelledOperationEndsWithItsError) {
  auto f = Poll(StartOperation(1000000));
  // The operation name is known once the start call has answered; until
  // then the cancellation is remembered and sent when it is.
  EXPECT_TRUE(f.cancel());
  auto op = f.get();
  ASSERT_TRUE(op.ok()) << op.status();
  EXPECT_THAT(server_->CancelledOperations(), ElementsAre(op->name()));
  auto response = ExtractOperationResult<EchoResponse>(op, "EndToEnd");
  EXPECT_EQ(response.status().code(), StatusCode::kCancelled);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
