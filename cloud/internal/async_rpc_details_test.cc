// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/internal/async_rpc_details.h"
#include "cloud/internal/background_threads_impl.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/client/in_process_grpc_server.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::testing::EchoRequest;
using ::korvel::testing::EchoResponse;
using ::korvel::testing::FailRequest;
using ::korvel::testing::SlowRequest;
using ::korvel::testing::TestService;

class AsyncUnaryRpcTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running without a server.
  void SetUp() override {
    server_ = testing_util::InProcessGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    stub_ = TestService::NewStub(server_->MakeChannel());
  }

  // Passes the stub's method in a callable, as StartAsyncUnaryRpc expects. The request may be a
  // local because it is used only while the call is being started.
  future<StatusOr<EchoResponse>> Echo(CompletionQueue const& cq,
                                      std::string const& message) {
    EchoRequest request;
    request.set_message(message);
    return StartAsyncUnaryRpc(
        cq,
        [this](grpc::ClientContext* context, EchoRequest const& request,
               grpc::CompletionQueue* cq) {
          return stub_->AsyncEcho(context, request, cq);
        },
        request, std::make_shared<grpc::ClientContext>());
  }

  // Asks the server to delay its answer, so that a test can cancel while the call is surely
  // pending. The tests pass 30 seconds but don't wait that long unless the cancellation fails.
  future<StatusOr<EchoResponse>> Slow(CompletionQueue const& cq,
                                      std::chrono::seconds delay) {
    SlowRequest request;
    request.mutable_delay()->set_seconds(delay.count());
    return StartAsyncUnaryRpc(
        cq,
        [this](grpc::ClientContext* context, SlowRequest const& request,
               grpc::CompletionQueue* cq) {
          return stub_->AsyncSlow(context, request, cq);
        },
        request, std::make_shared<grpc::ClientContext>());
  }

  std::unique_ptr<testing_util::InProcessGrpcServer> server_;
  std::unique_ptr<TestService::Stub> stub_;
  // Declared last and so destroyed first, while the stub and the server still exist. The single
  // thread also lets a test know which thread runs the queue's work.
  AutomaticallyCreatedBackgroundThreadsImpl<> threads_{1};
};

TEST_F(AsyncUnaryRpcTest, Outcomes) {
  struct Case {
    std::string name;
    // A function and not a future, so each call starts inside the loop, under its own trace.
    std::function<future<StatusOr<EchoResponse>>()> start;
    StatusCode code;
    std::string message;
  };
  std::vector<Case> cases = {
      {"success", [&] { return Echo(threads_.cq(), "hello"); }, StatusCode::kOk,
       "hello"},
      {"service error",
       [&] {
         FailRequest request;
         // Code 5 is NOT_FOUND in gRPC's numbering, which must arrive as kNotFound.
         request.mutable_status()->set_code(5);
         request.mutable_status()->set_message("no such thing");
         return StartAsyncUnaryRpc(
             threads_.cq(),
             [this](grpc::ClientContext* context, FailRequest const& request,
                    grpc::CompletionQueue* cq) {
               return stub_->AsyncFail(context, request, cq);
             },
             request, std::make_shared<grpc::ClientContext>());
       },
       StatusCode::kNotFound, "no such thing"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.start().get();
    EXPECT_EQ(r.status().code(), c.code);
    // `message` serves both kinds of case: the echoed text on success, the status message on
    // failure.
    if (r.ok()) {
      EXPECT_EQ(r->message(), c.message);
    } else {
      EXPECT_EQ(r.status().message(), c.message);
    }
  }
}

TEST_F(AsyncUnaryRpcTest, ShutDownQueueNeverStartsTheCall) {
  CompletionQueue cq;
  cq.Shutdown();
  bool called = false;
  auto f = StartAsyncUnaryRpc(
      cq,
      [&](grpc::ClientContext* context, EchoRequest const& request,
          grpc::CompletionQueue* cq) {
        called = true;
        return stub_->AsyncEcho(context, request, cq);
      },
      EchoRequest{}, std::make_shared<grpc::ClientContext>());
  // No thread runs this queue, so the future has to be satisfied by the time StartAsyncUnaryRpc
  // returns; a zero wait shows that without a risk of hanging.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  auto r = f.get();
  EXPECT_FALSE(called);
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  EXPECT_EQ(r.status().message(), "call cancelled");
  // Tells this error apart from a CANCELLED sent by a server. A missing key makes at() throw.
  EXPECT_EQ(r.status().error_info().metadata().at("kv-cpp.error.origin"),
            "client");
}

// A queue implementation that cannot carry gRPC calls.
class TimersOnlyQueue : public CompletionQueueImpl {
 public:
  void Run() override {}
  void Shutdown() override {}
  void CancelAll() override {}
  // Satisfied at once, since Run() does nothing and no thread would ever complete a timer.
  future<StatusOr<std::chrono::system_clock::time_point>> MakeDeadlineTimer(
      std::chrono::system_clock::time_point deadline) override {
    return make_ready_future(
        StatusOr<std::chrono::system_clock::time_point>(deadline));
  }
  future<StatusOr<std::chrono::system_clock::time_point>> MakeRelativeTimer(
      std::chrono::nanoseconds) override {
    return MakeDeadlineTimer(std::chrono::system_clock::now());
  }
  void RunAsync(std::unique_ptr<RunAsyncBase>) override {}
};

TEST_F(AsyncUnaryRpcTest, QueueWithoutGrpcFailsAsClientError) {
  // This implementation does not derive from DefaultCompletionQueueImpl, so the cast in
  // StartAsyncUnaryRpc gives null and the error comes back in a ready future.
  CompletionQueue cq(std::make_shared<TimersOnlyQueue>());
  bool called = false;
  auto f = StartAsyncUnaryRpc(
      cq,
      [&](grpc::ClientContext* context, EchoRequest const& request,
          grpc::CompletionQueue* cq) {
        called = true;
        return stub_->AsyncEcho(context, request, cq);
      },
      EchoRequest{}, std::make_shared<grpc::ClientContext>());
  auto r = f.get();
  EXPECT_FALSE(called);
  EXPECT_EQ(r.status().code(), StatusCode::kInternal);
  // Tracing decorators must not read server metadata from a call never made.
  EXPECT_EQ(r.status().error_info().metadata().at("kv-cpp.error.origin"),
            "client");
}

// Goes through the promise's callback to TryCancel(). The queue did not cancel, so Notify()
// converts the status gRPC reports; its message is gRPC's own, and only the code is checked.
TEST_F(AsyncUnaryRpcTest, CancelBeforeFinishCancelsTheCall) {
  auto f = Slow(threads_.cq(), std::chrono::seconds(30));
  EXPECT_TRUE(f.cancel());
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
}

// Goes through the operation's Cancel(), which records that the queue asked for it. Notify() then
// replaces the RPC's error with the fixed message and marks its origin as the client.
TEST_F(AsyncUnaryRpcTest, QueueCancelEndsAPendingCallInTheClient) {
  auto f = Slow(threads_.cq(), std::chrono::seconds(30));
  threads_.cq().CancelAll();
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kCancelled);
  EXPECT_EQ(r.status().message(), "call cancelled");
  EXPECT_EQ(r.status().error_info().metadata().at("kv-cpp.error.origin"),
            "client");
}

TEST_F(AsyncUnaryRpcTest, CancelAfterFinishHasNoEffect) {
  auto f = Echo(threads_.cq(), "done");
  // Waits without taking the result, so that the future can still be cancelled and read below. The
  // ten seconds are only an upper bound.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The promise is already satisfied, so the callback does not run and the response stays intact.
  EXPECT_FALSE(f.cancel());
  auto r = f.get();
  ASSERT_TRUE(r.ok()) << r.status();
  EXPECT_EQ(r->message(), "done");
}

TEST_F(AsyncUnaryRpcTest, ContinuationRunsOnTheQueueThread) {
  std::thread::id queue_thread;
  promise<void> probe;
  auto probed = probe.get_future();
  // Learns the id of the only queue thread. The lambda writes to locals by reference, so the test
  // must wait on `probed` before it reads `queue_thread`.
  threads_.cq().RunAsync([&] {
    queue_thread = std::this_thread::get_id();
    probe.set_value();
  });
  probed.get();
  auto f = Echo(threads_.cq(), "x").then([](future<StatusOr<EchoResponse>> f) {
    f.get();
    return std::this_thread::get_id();
  });
  EXPECT_EQ(f.get(), queue_thread);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
