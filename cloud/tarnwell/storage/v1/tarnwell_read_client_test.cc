// The storage read connection and client against the fake storage read
// service on the fake gRPC server's TLS port: resumable row streams over
// scripted failures, the unary calls' retry rules, tracing, the factory and
// the defaults.
#include "cloud/tarnwell/storage/v1/tarnwell_read_client.h"

#include <gmock/gmock.h>

#include <atomic>
#include <limits>
#include <optional>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/grpc_options.h"
#include "cloud/internal/credentials_impl.h"
#include "cloud/internal/transport_failure.h"
#include "cloud/internal/universe_domain_options.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/proxy_config.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_connection_impl.h"
#include "cloud/tarnwell/storage/v1/internal/tarnwell_read_option_defaults.h"
#include "testing/client/counting_retry_policy.h"
#include "testing/client/opentelemetry_matchers.h"
#include "testing/client/scoped_environment.h"
#include "testing/client/scoped_log.h"
#include "testing/fake_service/grpc/fake_grpc_server.h"
#include "testing/fake_service/grpc/fake_tarnwell_read_service.h"

namespace korvel {
namespace cloud {
namespace tarnwell_storage_v1 {
namespace {

namespace storage = ::korvel::cloud::tarnwell::storage::v1;

using ::korvel::cloud::testing_util::CountingRetryPolicy;
using ::korvel::cloud::testing_util::FakeGrpcReply;
using ::korvel::cloud::testing_util::FakeGrpcServer;
using ::korvel::cloud::testing_util::FakeTarnwellReadService;
using ::korvel::cloud::testing_util::kTarnwellReadService;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::korvel::cloud::testing_util::ScopedLog;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using Opening = FakeTarnwellReadService::Opening;
std::string const kService = kTarnwellReadService;

// Retries UNAVAILABLE a fixed number of times.
class CountingReadRetryPolicy : public TarnwellReadRetryPolicy {
 public:
  explicit CountingReadRetryPolicy(int max_failures)
      : max_failures_(max_failures), impl_(max_failures) {}
  bool OnFailure(Status const& status) override {
    return impl_.OnFailure(status);
  }
  bool IsExhausted() const override { return impl_.IsExhausted(); }
  bool IsPermanentFailure(Status const& status) const override {
    return impl_.IsPermanentFailure(status);
  }
  // A clone starts with the full limit, whatever this object has already counted: with a limit of
  // 2, a clone made after one failure still has 2 to spend.
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<CountingReadRetryPolicy>(max_failures_);
  }

 private:
  int max_failures_;
  CountingRetryPolicy impl_;
};

// No delay; counts the delays asked for across all clones.
class CountingBackoff : public internal::BackoffPolicy {
 public:
  explicit CountingBackoff(std::shared_ptr<std::atomic<int>> count)
      : count_(std::move(count)) {}
  // The clone gets the same counter, not a copy of its value. The connection works on clones of
  // the policy in its options, so a counter of their own would leave the test's total at 0.
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<CountingBackoff>(count_);
  }
  std::chrono::milliseconds OnCompletion() override {
    ++*count_;
    return std::chrono::milliseconds(0);
  }

 private:
  std::shared_ptr<std::atomic<int>> count_;
};

struct Walk {
  std::vector<std::int64_t> row_counts;
  std::vector<std::string> payloads;
  Status status;  // the error element, OK when the range ended normally
};

// Takes the range by value and drops it on return. The walk stops at the first error, and the
// responses received before it stay in the result, so a test sees both the rows delivered and the
// failure after them.
Walk WalkRange(StreamRange<storage::ReadRowsResponse> range) {
  Walk walk;
  for (auto& element : range) {
    if (!element) {
      walk.status = element.status();
      break;
    }
    walk.row_counts.push_back(element->row_count());
    walk.payloads.push_back(
        element->arrow_record_batch().serialized_record_batch());
  }
  return walk;
}

// GoogleTest builds a new fixture for each test, so the server, scripts, recorded calls and
// backoff count start afresh; within one test they carry over from one case or call to the next.
class TarnwellReadClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = FakeGrpcServer::Start();
    // A fatal failure in SetUp keeps the test body from running, so the bodies use server_ without
    // checking it.
    ASSERT_NE(server_, nullptr);
    service_ = FakeTarnwellReadService::Install(*server_, 0);
  }

  // Options for a connection to the fake server: its TLS address, the CA file to verify it with,
  // and policies that count. max_failures is the number of failures that are retried; one more
  // ends the operation, so 2 allows three attempts.
  Options BaseOptions(int max_failures = 2) const {
    grpc::ChannelArguments args;
    // Without this, proxy settings in the environment could route the channel for the local server
    // through a proxy.
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    return Options{}
        .set<EndpointOption>(server_->tls_address())
        .set<CARootsFilePathOption>(server_->ca_path())
        .set<GrpcChannelArgumentsNativeOption>(args)
        .set<UnifiedCredentialsOption>(
            std::make_shared<internal::AccessTokenConfig>(AccessToken{
                "secret-token", std::chrono::system_clock::now()}))
        .set<TarnwellReadRetryPolicyOption>(
            std::make_shared<CountingReadRetryPolicy>(max_failures))
        .set<TarnwellReadBackoffPolicyOption>(
            std::make_shared<CountingBackoff>(backoffs_));
  }

  static storage::ReadRowsRequest Request(std::string stream,
                                          std::int64_t offset = 0) {
    storage::ReadRowsRequest request;
    request.set_read_stream(std::move(stream));
    request.set_offset(offset);
    return request;
  }

  std::unique_ptr<FakeGrpcServer> server_;
  std::shared_ptr<FakeTarnwellReadService> service_;
  std::shared_ptr<std::atomic<int>> backoffs_ =
      std::make_shared<std::atomic<int>>(0);
};

TEST_F(TarnwellReadClientTest, ResumptionTable) {
  auto const kUnavailable = grpc::StatusCode::UNAVAILABLE;
  auto const kDenied = grpc::StatusCode::PERMISSION_DENIED;
  // One row of the table: openings scripts the successive ReadRows calls on the stream, and
  // offsets lists the offset each of these calls asked for, so its length is also the number of
  // calls.
  struct Case {
    std::string name;
    std::vector<Opening> openings;
    // Includes responses of 0 rows: they are handed to the caller, though they neither move the
    // offset nor count as progress.
    std::vector<std::int64_t> row_counts;
    // What the walk ends with. A permanent error after data does not end it at once: the stream is
    // reopened one time, and the result of that opening decides.
    StatusCode code;
    std::vector<std::int64_t> offsets;
    int backoffs;
  };
  // With a limit of 2, the second case runs so: 100 rows arrive, so failure "a" is not counted and
  // the stream reopens at 100. Failures "b" and "c" count as 1 and 2 and are retried; "d" is the
  // third and ends the range. That makes four openings and three delays, as no delay follows the
  // last failure.
  std::vector<Case> const cases = {
      {"failure after data: one uncounted reopen at the offset",
       {{{100, 100, 100}, kUnavailable, "flaky"}, {{}, grpc::StatusCode::OK}},
       {100, 100, 100}, StatusCode::kOk, {0, 300}, 1},
      {"reopens failing before data are counted until the budget is spent",
       {{{100}, kUnavailable, "a"},
        {{}, kUnavailable, "b"},
        {{}, kUnavailable, "c"},
        {{}, kUnavailable, "d"}},
       {100}, StatusCode::kUnavailable, {0, 100, 100, 100}, 3},
      {"permanent error before data: no reopen, no sleep",
       {{{}, kDenied, "no"}}, {}, StatusCode::kPermissionDenied, {0}, 0},
      {"permanent error after data: one reopen",
       {{{100}, kDenied, "no"}, {{}, kDenied, "still no"}},
       {100}, StatusCode::kPermissionDenied, {0, 100}, 1},
      {"a reopen that ends at once ends the range",
       {{{50}, kUnavailable, "x"}, {{}, grpc::StatusCode::OK}},
       {50}, StatusCode::kOk, {0, 50}, 1},
      {"empty responses are no progress",
       {{{0}, kUnavailable, "a"},
        {{0}, kUnavailable, "b"},
        {{0}, kUnavailable, "c"}},
       {0, 0, 0}, StatusCode::kUnavailable, {0, 0, 0}, 2},
      {"a negative row count ends the range",
       {{{10, -1, 10}, grpc::StatusCode::OK}},
       {10}, StatusCode::kInternal, {0}, 0},
  };
  auto connection = MakeTarnwellReadConnection(BaseOptions(2));
  TarnwellReadClient client(connection);
  // The cases share one client and connection, so the delay count is reset for each. The case name
  // doubles as the stream name, which keeps the scripts and recorded offsets of the cases apart.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    *backoffs_ = 0;
    service_->Script(c.name, c.openings);
    auto walk = WalkRange(client.ReadRows(Request(c.name)));
    EXPECT_EQ(walk.row_counts, c.row_counts);
    EXPECT_EQ(walk.status.code(), c.code) << walk.status;
    EXPECT_EQ(service_->Offsets(c.name), c.offsets);
    EXPECT_EQ(backoffs_->load(), c.backoffs);
  }
}

// A stream that gets no response within its stall time-out is ended and
// resumed at its offset like one that failed with UNAVAILABLE: not counted
// after progress, counted until the budget is spent before any. The last
// stall is UNAVAILABLE, marked as not reaching the service.
TEST_F(TarnwellReadClientTest, StallsAreResumedUnderTheRetryPolicy) {
  // With the last field true, the stream goes silent after its responses instead of ending, so it
  // is the client that has to give up on it.
  auto const kHang = [](std::vector<std::int64_t> rows) {
    return Opening(std::move(rows), grpc::StatusCode::OK, "", true);
  };
  struct Case {
    std::string name;
    std::vector<Opening> openings;
    std::vector<std::int64_t> row_counts;
    StatusCode code;
    std::vector<std::int64_t> offsets;
  };
  // The first stream delivers 100 + 100 rows before it falls silent, so it is reopened at 200 and
  // yields 50 more. The second makes no progress: with a limit of 2, the third silent opening is
  // the last, and the offset stays 0.
  std::vector<Case> const cases = {
      {"a stall after data: one uncounted reopen at the offset",
       {kHang({100, 100}), {{50}, grpc::StatusCode::OK}},
       {100, 100, 50}, StatusCode::kOk, {0, 200}},
      {"stalls before data: counted until the budget is spent",
       {kHang({}), kHang({}), kHang({})}, {}, StatusCode::kUnavailable, {0, 0, 0}},
  };
  auto options = BaseOptions(2);
  // The error text checked below contains this time as "1 s", so the two change together. The
  // table holds four stalls, so the test takes about four seconds.
  options.set<TarnwellReadStreamStallTimeoutOption>(std::chrono::milliseconds(1000));
  TarnwellReadClient client(MakeTarnwellReadConnection(std::move(options)));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    service_->Script(c.name, c.openings);
    auto walk = WalkRange(client.ReadRows(Request(c.name)));
    EXPECT_EQ(walk.row_counts, c.row_counts);
    EXPECT_EQ(walk.status.code(), c.code) << walk.status;
    EXPECT_EQ(service_->Offsets(c.name), c.offsets);
    if (c.code == StatusCode::kOk) continue;
    EXPECT_THAT(walk.status.message(),
                HasSubstr("sent nothing on the stream for 1 s"));
    EXPECT_TRUE(internal::IsServiceUnreachable(walk.status));
  }
}

// The payloads pass through as bytes; a reopened stream answers from its
// offset.
TEST_F(TarnwellReadClientTest, PayloadsAcrossAReopen) {
  service_->Script("s", {{{3, 4}, grpc::StatusCode::UNAVAILABLE, "x"},
                         {{5}, grpc::StatusCode::OK}});
  TarnwellReadClient client(MakeTarnwellReadConnection(BaseOptions()));
  // Starting at 10, the responses of 3 and 4 rows cover 10 up to 13 and 13 up to 17, the end
  // excluded, so the reopening asks for 17 and its 5 rows end at 22. Reopening at a wrong offset
  // would show in the last payload as well as in the offsets.
  auto walk = WalkRange(client.ReadRows(Request("s", 10)));
  EXPECT_TRUE(walk.status.ok()) << walk.status;
  EXPECT_THAT(walk.payloads, ElementsAre("rows 10-13", "rows 13-17", "rows 17-22"));
  EXPECT_THAT(service_->Offsets("s"), ElementsAre(10, 17));
}

TEST_F(TarnwellReadClientTest, OffsetOverflowEndsTheRange) {
  // Five below the largest value, so the 10 rows of the first response would carry the next offset
  // past the end of the 64-bit range.
  auto const near_max = std::numeric_limits<std::int64_t>::max() - 5;
  service_->Script("big", {{{10}, grpc::StatusCode::OK}});
  TarnwellReadClient client(MakeTarnwellReadConnection(BaseOptions()));
  auto walk = WalkRange(client.ReadRows(Request("big", near_max)));
  // The response is withheld: its row count is checked against the offset before it is handed to
  // the caller.
  EXPECT_THAT(walk.row_counts, IsEmpty());
  EXPECT_EQ(walk.status.code(), StatusCode::kInternal);
  EXPECT_THAT(walk.status.message(), HasSubstr("overflows"));
}

// A range dropped before its end cancels its call; CANCELLED is not worth
// a WARNING.
TEST_F(TarnwellReadClientTest, DroppedRangeCancelsQuietly) {
  // Two responses, then silence without an end: the call is still open when the range is dropped
  // after its first element.
  service_->Script("held", {{{100, 100}, grpc::StatusCode::OK, "", true}});
  TarnwellReadClient client(MakeTarnwellReadConnection(BaseOptions()));
  ScopedLog log;
  {
    // The inner block ends the life of the range and its iterator before the wait below; held any
    // longer, they would keep the call open and the cancellation would not come.
    auto range = client.ReadRows(Request("held"));
    auto it = range.begin();
    ASSERT_NE(it, range.end());
    ASSERT_TRUE(it->ok());
  }
  ASSERT_TRUE(server_->WaitForCancelled(kService + "ReadRows", 1));
  EXPECT_THAT(log.ExtractLines(), Not(Contains(HasSubstr("unhandled error"))));
}

TEST_F(TarnwellReadClientTest, UnaryRetryRules) {
  TarnwellReadClient client(MakeTarnwellReadConnection(BaseOptions(2)));
  // One queued error is enough, because creation is non-idempotent and is not sent again: the
  // failure comes back after a single call even though UNAVAILABLE is a retryable code.
  server_->Queue(kService + "CreateReadSession",
                 FakeGrpcReply::Error(grpc::StatusCode::UNAVAILABLE, "busy"));
  storage::CreateReadSessionRequest create;
  create.mutable_read_session()->set_table("t");
  auto session = client.CreateReadSession(create);
  EXPECT_EQ(session.status().code(), StatusCode::kUnavailable);
  EXPECT_THAT(session.status().message(),
              HasSubstr("Error in non-idempotent operation"));
  EXPECT_EQ(server_->Calls(kService + "CreateReadSession").size(), 1U);

  // The handler answers every call with the error, so the retries run until the limit of 2 is
  // spent: the first call plus two repeats make three.
  server_->SetHandler(kService + "SplitReadStream", [](auto const&) {
    return FakeGrpcReply::Error(grpc::StatusCode::UNAVAILABLE, "busy");
  });
  auto split = client.SplitReadStream({});
  EXPECT_EQ(split.status().code(), StatusCode::kUnavailable);
  EXPECT_THAT(split.status().message(), HasSubstr("Retry policy exhausted"));
  EXPECT_EQ(server_->Calls(kService + "SplitReadStream").size(), 3U);
  // Both delays belong to the split; the failed creation asked for none.
  EXPECT_EQ(backoffs_->load(), 2);
}

// The client creates a session, reads its rows and splits a stream; the
// client's and the call's options reach the calls.
TEST_F(TarnwellReadClientTest, SessionRowsAndSplit) {
  // Replaces the service from SetUp on the same server. With 25, the unscripted stream read below
  // gives 25 rows, in responses of 10, 10 and 5.
  auto fake = FakeTarnwellReadService::Install(*server_, 25);
  TarnwellReadClient client(MakeTarnwellReadConnection(BaseOptions()),
                            Options{}.set<UserProjectOption>("client-project"));
  storage::CreateReadSessionRequest create;
  create.mutable_read_session()->set_table("projects/p/datasets/d/tables/t");
  create.set_max_stream_count(2);
  auto session = client.CreateReadSession(create);
  ASSERT_TRUE(session.ok()) << session.status();
  ASSERT_EQ(session->streams_size(), 2);
  EXPECT_EQ(session->table(), "projects/p/datasets/d/tables/t");

  auto walk = WalkRange(client.ReadRows(Request(session->streams(0).name())));
  EXPECT_TRUE(walk.status.ok()) << walk.status;
  EXPECT_THAT(walk.row_counts, ElementsAre(10, 10, 5));

  storage::SplitReadStreamRequest split_request;
  split_request.set_name(session->streams(1).name());
  split_request.set_fraction(0.5);
  auto split = client.SplitReadStream(
      split_request, Options{}.set<UserProjectOption>("call-project"));
  ASSERT_TRUE(split.ok()) << split.status();
  EXPECT_EQ(split->remainder_stream().name(), session->streams(1).name() + "/r");

  auto calls = server_->Calls();
  // Calls are recorded in the order made: creation, row stream, split. Three in all shows that
  // nothing was retried or reopened.
  ASSERT_EQ(calls.size(), 3U);
  EXPECT_EQ(calls[0].Header("x-korv-user-project"), "client-project");
  EXPECT_EQ(calls[1].Header("x-korv-user-project"), "client-project");
  EXPECT_EQ(calls[2].Header("x-korv-user-project"), "call-project");
}

// Called directly, without options installed, the connection uses its own
// policies.
TEST_F(TarnwellReadClientTest, ConnectionWithoutCurrentOptions) {
  auto connection = MakeTarnwellReadConnection(BaseOptions(2));
  server_->SetHandler(kService + "SplitReadStream", [](auto const&) {
    return FakeGrpcReply::Error(grpc::StatusCode::UNAVAILABLE, "busy");
  });
  // No client is involved, so no options are current on this thread. The three calls come from the
  // limit of 2 in the connection's own options; the default policy is limited by time, not by
  // count.
  EXPECT_EQ(connection->SplitReadStream({}).status().code(),
            StatusCode::kUnavailable);
  EXPECT_EQ(server_->Calls(kService + "SplitReadStream").size(), 3U);
}

TEST_F(TarnwellReadClientTest, TracingSpans) {
  SpanCatcher catcher;
  service_->Script("t", {{{100, 100, 100}, grpc::StatusCode::UNAVAILABLE, "x"},
                         {{7}, grpc::StatusCode::OK}});
  auto connection = MakeTarnwellReadConnection(
      BaseOptions().set<OpenTelemetryTracingOption>(true));
  TarnwellReadClient client(connection);
  auto walk = WalkRange(client.ReadRows(Request("t")));
  ASSERT_TRUE(walk.status.ok()) << walk.status;
  // Spans are listed in the order in which they end: the two stream spans first, one for each
  // opening, and the connection's span last, as it covers the whole range. The indexes below rest
  // on this.
  auto spans = catcher.GetSpans();
  auto const grpc_span = "korvel.cloud.tarnwell.storage.v1.TarnwellRead/ReadRows";
  // (A backoff of zero gets no span of its own.)
  ASSERT_THAT(spans,
              ElementsAre(SpanNamed(grpc_span), SpanNamed(grpc_span),
                          SpanNamed("tarnwell_storage_v1::TarnwellReadConnection::"
                                    "ReadRows")));
  // One event for each response: three of 100 rows in the first opening, one of 7 in the reopened
  // stream.
  EXPECT_EQ(spans[0].events.size(), 3U);
  EXPECT_EQ(spans[1].events.size(), 1U);
  // The stream spans are children of the connection's span.
  EXPECT_EQ(spans[0].parent.span_id(), spans[2].span_context.span_id());
  EXPECT_EQ(spans[1].parent.span_id(), spans[2].span_context.span_id());

  auto session = client.CreateReadSession({});
  ASSERT_TRUE(session.ok());
  EXPECT_THAT(catcher.GetSpans(),
              Contains(SpanNamed(
                  "tarnwell_storage_v1::TarnwellReadConnection::CreateReadSession")));
}

TEST_F(TarnwellReadClientTest, FactoryChecksOptionsAndWrapsForTracing) {
  {
    ScopedLog log;
    // Neither of the two options added here is in the lists the factory checks against, while
    // those from BaseOptions are, hence exactly two warnings.
    auto connection = MakeTarnwellReadConnection(
        BaseOptions()
            .set<internal::UniverseDomainOption>("korvel.cloud")
            .set<ProxyOption>(ProxyConfig{}));
    auto warnings = 0;
    for (auto const& line : log.ExtractLines()) {
      if (line.rfind("MakeTarnwellReadConnection: Unexpected option "
                     "(mangled name): ",
                     0) == 0) {
        ++warnings;
      }
    }
    EXPECT_EQ(warnings, 2);
    // The options stay in effect.
    EXPECT_TRUE(connection->options().has<internal::UniverseDomainOption>());
    EXPECT_NE(std::dynamic_pointer_cast<
                  tarnwell_storage_v1_internal::TarnwellReadConnectionImpl>(
                  connection),
              nullptr);
  }
  auto traced = MakeTarnwellReadConnection(
      BaseOptions().set<UserProjectOption>("p").set<OpenTelemetryTracingOption>(
          true));
  EXPECT_NE(std::dynamic_pointer_cast<
                tarnwell_storage_v1_internal::TarnwellReadTracingConnection>(
                traced),
            nullptr);
  EXPECT_EQ(traced->options().get<UserProjectOption>(), "p");
}

// The caller's native channel arguments (the driver's keepalive settings and
// user-agent prefix) reach the channel.
TEST_F(TarnwellReadClientTest, NativeChannelArgumentsReachTheChannel) {
  grpc::ChannelArguments args;
  // Setting the native arguments below replaces those of BaseOptions as a whole, so the proxy has
  // to be turned off again here.
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  args.SetUserAgentPrefix("driver-product/1.0");
  args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 30000);
  args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
  args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  auto connection = MakeTarnwellReadConnection(
      BaseOptions().set<GrpcChannelArgumentsNativeOption>(args));
  // The keepalive settings leave no trace in a short call, so they are checked in the arguments
  // computed from the connection's options; the user agent is checked in what the server received.
  auto channel_args =
      internal::MakeChannelArguments(connection->options());
  ASSERT_TRUE(channel_args.ok());
  EXPECT_EQ(internal::GetIntChannelArgument(*channel_args,
                                            GRPC_ARG_KEEPALIVE_TIME_MS),
            30000);
  EXPECT_EQ(internal::GetIntChannelArgument(*channel_args,
                                            GRPC_ARG_KEEPALIVE_TIMEOUT_MS),
            10000);
  TarnwellReadClient client(connection);
  ASSERT_TRUE(client.CreateReadSession({}).ok());
  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 1U);
  // gRPC puts its own product text after the prefix, so only a part of the header is compared.
  EXPECT_THAT(calls[0].Header("user-agent"), HasSubstr("driver-product/1.0"));
}

TEST(TarnwellReadDefaultOptionsTest, EndpointAndAuthority) {
  struct Case {
    std::string name;
    Options options;
    std::optional<std::string> endpoint_variable;
    std::optional<std::string> authority_variable;
    std::string endpoint;
    std::string authority;
  };
  // The default host keeps its first label and takes the universe domain as the rest. An endpoint
  // given as a URI loses its scheme and gains port 443. The environment variables take precedence
  // over the options.
  std::vector<Case> const cases = {
      {"defaults", Options{}, std::nullopt, std::nullopt,
       "tarnwellstorage.korvel.cloud", "tarnwellstorage.korvel.cloud"},
      {"universe domain",
       Options{}.set<internal::UniverseDomainOption>("example.net"),
       std::nullopt, std::nullopt, "tarnwellstorage.example.net",
       "tarnwellstorage.example.net"},
      {"private READ_API endpoint as a URI",
       Options{}
           .set<EndpointOption>("https://read.private.example")
           .set<AuthorityOption>("https://read.private.example"),
       std::nullopt, std::nullopt, "read.private.example:443",
       "read.private.example:443"},
      {"variables win",
       Options{}
           .set<EndpointOption>("https://read.private.example")
           .set<AuthorityOption>("https://read.private.example"),
       "127.0.0.1:9", "local.test", "127.0.0.1:9", "local.test"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment endpoint(
        tarnwell_storage_v1_internal::kTarnwellReadEndpointVariable,
        c.endpoint_variable);
    ScopedEnvironment authority(
        tarnwell_storage_v1_internal::kTarnwellReadAuthorityVariable,
        c.authority_variable);
    // Cleared so that a value set on the machine running the tests cannot change the expected
    // hosts.
    ScopedEnvironment universe("KORVEL_CLOUD_UNIVERSE_DOMAIN", std::nullopt);
    auto options =
        tarnwell_storage_v1_internal::TarnwellReadDefaultOptions(c.options);
    EXPECT_EQ(options.get<EndpointOption>(), c.endpoint);
    EXPECT_EQ(options.get<AuthorityOption>(), c.authority);
  }
}

TEST(TarnwellReadDefaultOptionsTest, Policies) {
  auto defaults = tarnwell_storage_v1_internal::TarnwellReadDefaultOptions({});
  auto retry = std::dynamic_pointer_cast<TarnwellReadLimitedTimeRetryPolicy>(
      defaults.get<TarnwellReadRetryPolicyOption>());
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->maximum_duration(), std::chrono::minutes(10));
  EXPECT_NE(defaults.get<TarnwellReadBackoffPolicyOption>(), nullptr);
  auto idempotency = defaults.get<TarnwellReadConnectionIdempotencyPolicyOption>();
  ASSERT_NE(idempotency, nullptr);
  EXPECT_EQ(idempotency->CreateReadSession({}), Idempotency::kNonIdempotent);
  EXPECT_EQ(idempotency->SplitReadStream({}), Idempotency::kIdempotent);
  EXPECT_TRUE(defaults.has<UnifiedCredentialsOption>());

  // Only UNAVAILABLE is retried.
  TarnwellReadLimitedTimeRetryPolicy policy(std::chrono::minutes(1));
  EXPECT_FALSE(policy.IsPermanentFailure(Status()));
  EXPECT_FALSE(policy.IsPermanentFailure(Status(StatusCode::kUnavailable, "")));
  EXPECT_TRUE(policy.IsPermanentFailure(Status(StatusCode::kAborted, "")));

  // The caller's policies stay.
  auto mine = std::make_shared<CountingReadRetryPolicy>(1);
  auto kept = tarnwell_storage_v1_internal::TarnwellReadDefaultOptions(
      Options{}.set<TarnwellReadRetryPolicyOption>(mine));
  // Compares pointers: the caller's object itself is kept, not a clone.
  EXPECT_EQ(kept.get<TarnwellReadRetryPolicyOption>(), mine);
}

// The test-only variables shorten the stall time-out and the retry time;
// they cannot lengthen them, and other values are ignored.
TEST(TarnwellReadDefaultOptionsTest, TestOnlyShortenings) {
  using tarnwell_storage_v1_internal::TarnwellReadDefaultOptions;
  using ms = std::chrono::milliseconds;
  // The same text goes into both variables, but the limits differ: the stall time-out accepts up
  // to 120000 ms, two minutes, while the retry time may go up to its default of ten minutes. So
  // 120001 is ignored for the stall yet used for the retry time, and 600001 is ignored for both.
  // Zero, negative numbers and a number with a unit are ignored too.
  struct Case {
    const char* value;
    std::optional<ms> stall;  // taken as the stall time-out
    ms retry;                 // the default policy's retry time
  } const cases[] = {
      {"300", ms(300), ms(300)},
      {"120000", ms(120000), ms(120000)},
      {"120001", std::nullopt, ms(120001)},
      {"600001", std::nullopt, std::chrono::minutes(10)},
      {"0", std::nullopt, std::chrono::minutes(10)},
      {"-5", std::nullopt, std::chrono::minutes(10)},
      {"3s", std::nullopt, std::chrono::minutes(10)},
      {"", std::nullopt, std::chrono::minutes(10)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value);
    ScopedEnvironment stall(
        tarnwell_storage_v1_internal::kTarnwellReadTestStallTimeoutVariable, c.value);
    ScopedEnvironment retry(
        tarnwell_storage_v1_internal::kTarnwellReadTestRetryTimeVariable, c.value);
    auto defaults = TarnwellReadDefaultOptions({});
    // An ignored value leaves the option absent instead of storing the default, so presence has to
    // be checked apart from the value.
    EXPECT_EQ(defaults.has<TarnwellReadStreamStallTimeoutOption>(), c.stall.has_value());
    if (c.stall) {
      EXPECT_EQ(defaults.get<TarnwellReadStreamStallTimeoutOption>(), *c.stall);
    }
    auto policy = std::dynamic_pointer_cast<TarnwellReadLimitedTimeRetryPolicy>(
        defaults.get<TarnwellReadRetryPolicyOption>());
    ASSERT_NE(policy, nullptr);
    EXPECT_EQ(policy->maximum_duration(), c.retry);
  }
}

TEST(TarnwellReadConnectionTest, BaseClassIsUnimplemented) {
  // It overrides nothing, yet can be instantiated: the base's only pure virtual function is its
  // destructor, and the implicit destructor here overrides that.
  class Bare : public TarnwellReadConnection {};
  Bare bare;
  EXPECT_TRUE(bare.options().empty());
  EXPECT_EQ(bare.CreateReadSession({}).status().code(),
            StatusCode::kUnimplemented);
  EXPECT_EQ(bare.SplitReadStream({}).status().message(), "not implemented");
  // The failing range is not empty: it yields one error element, which is where the walk gets its
  // status.
  auto walk = WalkRange(bare.ReadRows({}));
  EXPECT_THAT(walk.row_counts, IsEmpty());
  EXPECT_EQ(walk.status.code(), StatusCode::kUnimplemented);
}

}  // namespace
}  // namespace tarnwell_storage_v1
}  // namespace cloud
}  // namespace korvel
