/*
 * Tests the tracing helpers against calls to an in-process echo server and against contexts whose
 * call never started. A typical test makes a span, passes it with a context through the function
 * under test, and compares what the catcher collected. A span shows up there only once it has
 * ended, so tests of functions that leave it open end it themselves. Spans named "s/m" are
 * placeholders where the name does not matter.
 */
#include "cloud/internal/grpc_opentelemetry.h"

#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry_propagator.h"
#include "korvel/testing/test_service.grpc.pb.h"
#include "testing/client/in_process_grpc_server.h"
#include "testing/client/opentelemetry_matchers.h"

#include <gmock/gmock.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/test/client_context_test_peer.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanKindIsClient;
using ::korvel::cloud::testing_util::SpanLacksAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Key;
using ::testing::SizeIs;

// Peer and response metadata exist only after a real call, so the fixture supplies a server and
// FinishedEcho, which returns the context of a completed one.
class GrpcTracingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testing_util::InProcessGrpcServer::Start();
    // A fatal assertion, because the next line dereferences the server.
    ASSERT_NE(server_, nullptr);
    stub_ = korvel::testing::TestService::NewStub(server_->MakeChannel());
  }

  // A context of a call that reached the server and finished.
  std::shared_ptr<grpc::ClientContext> FinishedEcho() {
    auto context = std::make_shared<grpc::ClientContext>();
    korvel::testing::EchoRequest request;
    korvel::testing::EchoResponse response;
    // EXPECT is used since ASSERT expands to a bare return, which does not compile in a function
    // returning a value.
    EXPECT_TRUE(stub_->Echo(context.get(), request, &response).ok());
    return context;
  }

  // Declared first and so destroyed last, after the stub and the server.
  SpanCatcher catcher_;
  std::unique_ptr<testing_util::InProcessGrpcServer> server_;
  std::unique_ptr<korvel::testing::TestService::Stub> stub_;
};

TEST_F(GrpcTracingTest, MakeGrpcSpan) {
  auto span = MakeGrpcSpan("korvel.testing.TestService", "Echo");
  span->End();
  EXPECT_THAT(
      catcher_.GetSpans(),
      ElementsAre(AllOf(
          SpanNamed("korvel.testing.TestService/Echo"), SpanKindIsClient(),
          SpanHasAttribute("rpc.system", "grpc"),
          SpanHasAttribute("rpc.service", "korvel.testing.TestService"),
          SpanHasAttribute("rpc.method", "Echo"),
          SpanHasAttribute("network.transport", "tcp"),
          SpanHasAttribute("grpc.version", grpc::Version()))));
}

TEST_F(GrpcTracingTest, InjectTraceContextAddsHeaders) {
  auto span = MakeGrpcSpan("s", "m");
  grpc::ClientContext context;
  {
    // Injection reads the thread's current context, so the span must be active here; merely
    // creating it is not enough.
    ActiveSpanScope scope(span);
    auto propagator = MakePropagator();
    InjectTraceContext(context, *propagator);
  }
  span->End();
  // ClientContext offers no public access to its outgoing metadata, hence gRPC's test peer.
  auto sent = grpc::testing::ClientContextTestPeer(&context).GetSendInitialMetadata();
  EXPECT_THAT(sent, Contains(Key("traceparent")));
  EXPECT_THAT(sent, Contains(Key("x-cloud-trace-context")));
}

TEST_F(GrpcTracingTest, CarrierNeverReads) {
  grpc::ClientContext context;
  GrpcClientCarrier carrier(context);
  // Get logs at FATAL yet must still return an empty view and let the process go on.
  EXPECT_TRUE(carrier.Get("traceparent").empty());
  // The callback returns false, but Keys reports true because it never invokes the callback.
  EXPECT_TRUE(carrier.Keys([](opentelemetry::nostd::string_view) { return false; }));
}

TEST_F(GrpcTracingTest, EndGrpcSpanRecordsFinishedCall) {
  auto context = FinishedEcho();
  auto span = MakeGrpcSpan("s", "m");
  EndGrpcSpan(*context, *span, false);
  span->End();
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, SizeIs(1));
  // The binary value is the two bytes 00 and FF. The doubled backslashes in the literal stand for
  // single ones, so eight characters are expected.
  EXPECT_THAT(
      spans[0],
      AllOf(SpanHasAttribute("grpc.peer", context->peer()),
            SpanHasAttribute("grpc.compression_algorithm", "identity"),
            SpanHasAttribute("rpc.grpc.response.metadata.x-echo-header",
                             "header-value"),
            SpanHasAttribute("rpc.grpc.response.metadata.x-echo-bin",
                             "\\x00\\xFF")));
}

// Uses the same kind of finished call as the test above, so the echo header does exist; its
// absence from the span is due to the flag alone.
TEST_F(GrpcTracingTest, ClientOriginRecordsOnlyPeerAndCompression) {
  auto context = FinishedEcho();
  auto span = MakeGrpcSpan("s", "m");
  EndGrpcSpan(*context, *span, true);
  span->End();
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, SizeIs(1));
  EXPECT_THAT(spans[0],
              AllOf(SpanHasAttribute("grpc.compression_algorithm", "identity"),
                    SpanLacksAttribute("rpc.grpc.response.metadata.x-echo-header")));
}

TEST_F(GrpcTracingTest, EndSpanWithResultRecordsCallAndStatus) {
  auto context = FinishedEcho();
  // The echo succeeded while the result says NOT_FOUND, which shows that the span's status comes
  // from the result and the metadata from the context.
  auto result = EndSpanWithResult(*context, MakeGrpcSpan("s", "m"),
                                  StatusOr<int>(Status(StatusCode::kNotFound, "no")));
  EXPECT_EQ(result.status().code(), StatusCode::kNotFound);
  EXPECT_THAT(catcher_.GetSpans(),
              ElementsAre(AllOf(
                  SpanHasAttribute("kv-cpp.status_code", "NOT_FOUND"),
                  SpanHasAttribute("rpc.grpc.response.metadata.x-echo-header",
                                   "header-value"))));
}

TEST_F(GrpcTracingTest, EndSpanOnFutureEndsWhenResultArrives) {
  auto context = FinishedEcho();
  promise<StatusOr<int>> p;
  auto f = EndSpanOnFuture(p.get_future(), context, MakeGrpcSpan("s", "m"));
  // The promise is still pending, so the span must not have ended yet.
  EXPECT_THAT(catcher_.GetSpans(), SizeIs(0));
  // Satisfying the promise runs the continuation, which ends the span before it yields its value;
  // once get returns, the span is there to inspect.
  p.set_value(42);
  auto value = f.get();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 42);
  EXPECT_THAT(catcher_.GetSpans(),
              ElementsAre(AllOf(
                  SpanHasAttribute("kv-cpp.status_code", "OK"),
                  SpanHasAttribute("rpc.grpc.response.metadata.x-echo-header",
                                   "header-value"))));
}

TEST_F(GrpcTracingTest, EndSpanOnFutureWithClientErrorSkipsServerMetadata) {
  // The call never started: reading server metadata would be invalid.
  auto context = std::make_shared<grpc::ClientContext>();
  // The origin entry in the error's metadata is what HasClientErrorOrigin looks for; it makes
  // EndSpanOnFuture pass true to EndGrpcSpan. The future is ready from the start, so no server
  // takes part.
  auto f = EndSpanOnFuture(
      make_ready_future(StatusOr<int>(CancelledError(
          "call cancelled",
          KV_ERROR_INFO().WithMetadata(kErrorOriginKey, kErrorOriginClient)))),
      context, MakeGrpcSpan("s", "m"));
  EXPECT_EQ(f.get().status().code(), StatusCode::kCancelled);
  auto spans = catcher_.GetSpans();
  ASSERT_THAT(spans, SizeIs(1));
  // The compression algorithm is recorded even though nothing was sent.
  EXPECT_THAT(spans[0], AllOf(SpanHasAttribute("kv-cpp.status_code", "CANCELLED"),
                              SpanHasAttribute("grpc.compression_algorithm",
                                               "identity")));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
