// The storage read stub stack end to end: CreateDefaultTarnwellReadStub
// against the fake storage read service on the fake gRPC server's TLS port.
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_stub_factory.h"

#include <gmock/gmock.h>

#include "cloud/background_threads.h"
#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/opentelemetry_options.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1_internal {
namespace {

using ::korvel::cloud::testing_util::FakeGrpcCall;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;
using ::korvel::cloud::testing_util::kTarnwellReadService;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The method name under which the fake server is asked about cancelled row streams.
std::string const kReadRows = std::string(kTarnwellReadService) + "ReadRows";

// Gives each test its own fake server, read service and background threads. The stub is left to
// the tests, since most of what they vary lies in its options.
class TarnwellReadStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    ASSERT_NE(server_, nullptr);
    // The streams hold 30 rows, served in batches of up to 10: a read from offset 5 gets 10, 10
    // and 5.
    service_ = FakeTarnwellReadService::Install(*server_, 30);
    threads_ = internal::MakeBackgroundThreadsFactory(Options{})();
  }
  void TearDown() override {
    // Left to the destructor, the members would go in reverse order, threads first. The explicit
    // order stops the server while the completion queue is still being served.
    server_.reset();
    threads_.reset();
  }

  Options TokenOptions() const {
    grpc::ChannelArguments args;
    // Keeps gRPC from taking a proxy out of the environment, which could not be relied on to reach
    // the local server.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(
            std::make_shared<internal::AccessTokenConfig>(AccessToken{
                "secret-token", std::chrono::system_clock::now()}));
  }

  // The strategy gets the queue of the fixture's threads, so a stub is for use before `TearDown`
  // only.
  std::shared_ptr<TarnwellReadStub> MakeStub(Options const& options) {
    return CreateDefaultTarnwellReadStub(
        internal::CreateAuthenticationStrategy(threads_->cq(), options),
        options);
  }

  // Reads the stream to its end; the row counts and the final status.
  static std::pair<std::vector<std::int64_t>, Status> Drain(
      ReadRowsStream& stream) {
    std::vector<std::int64_t> counts;
    for (;;) {
      storage::ReadRowsResponse response;
      auto status = stream.Read(&response);
      // No value means a response was read; any status, OK included, is the end of the stream.
      if (status) return {counts, *status};
      counts.push_back(response.row_count());
    }
  }

  FakeGrpcCall OnlyCall() const {
    auto calls = server_->Calls();
    EXPECT_EQ(calls.size(), 1U);
    // `EXPECT_EQ` does not stop the test, so an empty list must not be indexed. The blank call
    // lets the caller's own checks fail instead.
    return calls.empty() ? FakeGrpcCall{} : calls[0];
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeTarnwellReadService> service_;
  std::unique_ptr<BackgroundThreads> threads_;
};

// The routing header carries the one request field that names the resource, percent-encoded, and
// it is sent even when that field is empty.
TEST_F(TarnwellReadStubTest, RoutingHeaderPerOperation) {
  auto options = TokenOptions();
  auto stub = MakeStub(options);

  // The calls capture `stub` and `options` by reference, so both are declared before the cases and
  // outlive them.
  struct Case {
    std::string name;
    std::function<void()> call;
    std::string header;
  };
  std::vector<Case> const cases = {
      {"session table encoded",
       [&] {
         grpc::ClientContext context;
         storage::CreateReadSessionRequest r;
         // The slash becomes %2F and the space %20.
         r.mutable_read_session()->set_table("a/b c");
         ASSERT_TRUE(stub->CreateReadSession(context, options, r).ok());
       },
       "read_session.table=a%2Fb%20c"},
      {"no read_session",
       [&] {
         grpc::ClientContext context;
         // An unset submessage reads as its default instance, so the key is sent with nothing
         // after the equals sign.
         ASSERT_TRUE(stub->CreateReadSession(context, options, {}).ok());
       },
       "read_session.table="},
      {"empty read_stream",
       [&] {
         auto stream = stub->ReadRows(std::make_shared<grpc::ClientContext>(),
                                      options, {});
         // Reading to the end makes sure that the server has seen the call before its headers are
         // checked.
         EXPECT_TRUE(Drain(*stream).second.ok());
       },
       "read_stream="},
      {"split name",
       [&] {
         grpc::ClientContext context;
         storage::SplitReadStreamRequest r;
         r.set_name("sessions/1/streams/0");
         auto split = stub->SplitReadStream(context, options, r);
         ASSERT_TRUE(split.ok());
         EXPECT_EQ(split->primary_stream().name(), "sessions/1/streams/0/p");
       },
       "name=sessions%2F1%2Fstreams%2F0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // `OnlyCall` expects a single recorded call, so those of the earlier cases have to go.
    server_->ClearCalls();
    c.call();
    auto call = OnlyCall();
    EXPECT_EQ(call.Header("x-korv-request-params"), c.header);
    EXPECT_THAT(call.Header("x-korv-api-client"), HasSubstr(" kvgen/"));
    EXPECT_EQ(call.Header("authorization"), "Bearer secret-token");
  }
}

TEST_F(TarnwellReadStubTest, RowStreamServesTheRows) {
  auto options = TokenOptions().set<AuthorityOption>(
      "tarnwellstorage.korvel.cloud");
  auto stub = MakeStub(options);
  storage::ReadRowsRequest request;
  request.set_read_stream("s");
  request.set_offset(5);
  auto stream =
      stub->ReadRows(std::make_shared<grpc::ClientContext>(), options, request);
  auto drained = Drain(*stream);
  EXPECT_TRUE(drained.second.ok()) << drained.second;
  // 25 of the 30 rows are left after offset 5: rows 5 to 15, 15 to 25 and 25 to 30.
  EXPECT_THAT(drained.first, ElementsAre(10, 10, 5));
  // A single offset shows that the stream was opened once and not resumed.
  EXPECT_THAT(service_->Offsets("s"), ElementsAre(5));
  EXPECT_EQ(OnlyCall().authority, "tarnwellstorage.korvel.cloud");
  // A finished stream keeps answering its final status.
  storage::ReadRowsResponse ignored;
  auto again = stream->Read(&ignored);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->ok());
  auto metadata = stream->GetRequestMetadata();
  EXPECT_THAT(metadata.headers, Contains(testing::Key(":grpc-context-peer")));
}

// Failures before the call: nothing is sent; a stream's first read is the
// status.
TEST_F(TarnwellReadStubTest, FailuresBeforeSendingAreTheResult) {
  struct Case {
    std::string name;
    Options options;
    StatusCode code;
  };
  auto base = TokenOptions();
  // Each case spoils one setting of options that otherwise work: a kind of credentials that the
  // strategy refuses, or a project with a newline, which a metadata value cannot carry.
  std::vector<Case> const cases = {
      {"user account",
       TokenOptions().set<UnifiedCredentialsOption>(
           std::make_shared<internal::AuthorizedUserConfig>("{}", Options{})),
       StatusCode::kUnimplemented},
      {"unsendable user project",
       TokenOptions().set<UserProjectOption>("bad\nproject"),
       StatusCode::kInvalidArgument},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Tracing on: the spans of calls never sent end without a server.
    SpanCatcher catcher;
    // The case is const, so tracing is turned on in a copy.
    auto options = c.options;
    options.set<OpenTelemetryTracingOption>(true);
    auto stub = MakeStub(options);
    grpc::ClientContext context;
    EXPECT_EQ(stub->CreateReadSession(context, options, {}).status().code(),
              c.code);
    auto stream = stub->ReadRows(std::make_shared<grpc::ClientContext>(),
                                 options, {});
    // The stream object exists even though the call failed, which is why it can be drained without
    // a null check.
    auto drained = Drain(*stream);
    EXPECT_THAT(drained.first, IsEmpty());
    EXPECT_EQ(drained.second.code(), c.code);
    EXPECT_THAT(stream->GetRequestMetadata().trailers, IsEmpty());
    EXPECT_THAT(server_->Calls(), IsEmpty());
    // One span for the session call and one for the stream. `stream` is still alive here, so its
    // span ended with the final status and not with the object.
    EXPECT_THAT(catcher.GetSpans(), SizeIs(2));
  }
}

TEST_F(TarnwellReadStubTest, LoggingOfUnaryCallsAndStreams) {
  struct Case {
    std::set<std::string> components;
    bool calls_logged;
    bool reads_logged;
  };
  // The last case shows that "rpc-streams" alone adds no logging at all.
  std::vector<Case> const cases = {
      {{"rpc"}, true, false},
      {{"rpc", "rpc-streams"}, true, true},
      {{"rpc-streams"}, false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.components));
    // A fresh capture per case, so that lines of one case cannot satisfy or break the checks of
    // the next.
    ScopedLog log;
    auto options = TokenOptions().set<LoggingComponentsOption>(c.components);
    auto stub = MakeStub(options);
    grpc::ClientContext context;
    ASSERT_TRUE(stub->CreateReadSession(context, options, {}).ok());
    storage::ReadRowsRequest request;
    request.set_read_stream("logged");
    auto stream = stub->ReadRows(std::make_shared<grpc::ClientContext>(),
                                 options, request);
    ASSERT_TRUE(Drain(*stream).second.ok());
    (void)stream->GetRequestMetadata();
    // The stream is already at its end; this call is made for the log line it leaves, like the
    // metadata call before it.
    stream->Cancel();
    auto lines = log.ExtractLines();
    if (c.calls_logged) {
      EXPECT_THAT(lines, Contains("Enabled logging for gRPC calls"));
      EXPECT_THAT(lines, Contains(StartsWith("CreateReadSession() << ")));
      EXPECT_THAT(lines, Contains(StartsWith("CreateReadSession() >> response=")));
      EXPECT_THAT(lines, Contains(AllOf(StartsWith("ReadRows() << "),
                                        HasSubstr("logged"))));
      EXPECT_THAT(lines, Contains("ReadRows() >> not null"));
    } else {
      EXPECT_THAT(lines, Not(Contains(HasSubstr("CreateReadSession"))));
    }
    if (c.reads_logged) {
      EXPECT_THAT(lines, Contains(AllOf(StartsWith("Read("),
                                        HasSubstr(")() << (void)"))));
      // The request sets no offset, so the first batch starts at row 0 and ends before row 10.
      EXPECT_THAT(lines, Contains(AllOf(StartsWith("Read("),
                                        HasSubstr("ReadRowsResponse"),
                                        HasSubstr("rows 0-10"))));
      EXPECT_THAT(lines, Contains(AllOf(StartsWith("Read("),
                                        HasSubstr(")() >> OK"))));
      EXPECT_THAT(lines, Contains(StartsWith("GetRequestMetadata() >> metadata={")));
      EXPECT_THAT(lines, Contains(AllOf(StartsWith("Cancel("),
                                        HasSubstr(")() >> (void)"))));
    } else {
      EXPECT_THAT(lines, Not(Contains(StartsWith("Read("))));
      EXPECT_THAT(lines, Not(Contains(StartsWith("Cancel("))));
    }
    // Checked in every case, with the authentication layer in the stack and the token sent on each
    // call.
    for (auto const& line : lines) {
      EXPECT_THAT(line, Not(HasSubstr("secret-token")));
    }
  }
}

TEST_F(TarnwellReadStubTest, SpanPerCallWithMessageEvents) {
  SpanCatcher catcher;
  auto options = TokenOptions().set<OpenTelemetryTracingOption>(true);
  auto stub = MakeStub(options);
  storage::ReadRowsRequest request;
  request.set_read_stream("traced");
  auto stream =
      stub->ReadRows(std::make_shared<grpc::ClientContext>(), options, request);
  ASSERT_TRUE(Drain(*stream).second.ok());
  // Dropped before the next call starts, so the stream's span is over first and the order of the
  // spans below is fixed.
  stream.reset();
  grpc::ClientContext context;
  ASSERT_TRUE(stub->SplitReadStream(context, options, {}).ok());
  auto spans = catcher.GetSpans();
  ASSERT_THAT(
      spans,
      ElementsAre(
          SpanNamed("korvel.cloud.tarnwell.storage.v1.TarnwellRead/ReadRows"),
          SpanNamed(
              "korvel.cloud.tarnwell.storage.v1.TarnwellRead/SplitReadStream")));
  // 30 rows in batches of 10 make three responses; the read that returns the final status adds no
  // event.
  ASSERT_EQ(spans[0].events.size(), 3U);
  for (std::size_t i = 0; i != spans[0].events.size(); ++i) {
    auto const& event = spans[0].events[i];
    EXPECT_EQ(event.name, "message");
    EXPECT_EQ(event.attributes.at("message.type"),
              testing_util::RecordedValue(std::string("RECEIVED")));
    // Message ids count from 1, so the event at index 0 has id 1. The cast matches the integer
    // type in which the value was recorded.
    EXPECT_EQ(event.attributes.at("message.id"),
              testing_util::RecordedValue(static_cast<std::int64_t>(i + 1)));
  }
  // The trace context travels with the call.
  EXPECT_TRUE(server_->Calls()[0].HasHeader("traceparent"));
}

// A stream dropped before its end is cancelled without a WARNING; an
// error nobody read is reported at WARNING when the stream goes.
TEST_F(TarnwellReadStubTest, DroppedStreams) {
  auto options = TokenOptions();
  auto stub = MakeStub(options);
  service_->Script("held", {{{100, 100}, grpc::StatusCode::OK, "", true}});
  {
    ScopedLog log;
    storage::ReadRowsRequest request;
    request.set_read_stream("held");
    auto stream = stub->ReadRows(std::make_shared<grpc::ClientContext>(),
                                 options, request);
    storage::ReadRowsResponse response;
    // A response and no status: the stream is still open when it is dropped below.
    ASSERT_FALSE(stream->Read(&response).has_value());
    stream.reset();
    // The cancellation reaches the server asynchronously, hence the wait. It also shows that
    // dropping the object is enough to end the call.
    ASSERT_TRUE(server_->WaitForCancelled(kReadRows, 1));
    EXPECT_THAT(log.ExtractLines(), Not(Contains(HasSubstr("unhandled error"))));
  }
  {
    ScopedLog log;
    // A deadline already passed ends the call before anything is read.
    auto context = std::make_shared<grpc::ClientContext>();
    context->set_deadline(std::chrono::system_clock::now() -
                          std::chrono::seconds(1));
    auto stream = stub->ReadRows(context, options, {});
    // No read has taken the status, so the destructor is the one place left to report it.
    stream.reset();
    EXPECT_THAT(
        log.ExtractLines(),
        Contains(AllOf(
            StartsWith("unhandled error for StreamingReadRpcImpl< "
                       "korvel.cloud.tarnwell.storage.v1.ReadRowsResponse > - "
                       "status="),
            HasSubstr("DEADLINE_EXCEEDED"))));
  }
}

// Without per-call configuration the chain has no authentication layer:
// insecure credentials reach the plain port with no authorization.
TEST_F(TarnwellReadStubTest, NoAuthenticationLayerWhenNotNeeded) {
  // The later `set` calls replace the TLS endpoint and the token that `TokenOptions` put in.
  auto options = TokenOptions()
                     .set<EndpointOption>(server_->plain_address())
                     .set<UnifiedCredentialsOption>(
                         MakeInsecureCredentials());
  auto stub = MakeStub(options);
  grpc::ClientContext context;
  ASSERT_TRUE(stub->CreateReadSession(context, options, {}).ok());
  // The counterpart of RoutingHeaderPerOperation, where the same call does carry the header.
  EXPECT_FALSE(OnlyCall().HasHeader("authorization"));
}

}  // namespace
}  // namespace tarnwell_storage_v1_internal
}  // namespace cloud
}  // namespace korvel
