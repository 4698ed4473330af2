// Future forms log from the thread that satisfies the future; CI also runs
// this under ThreadSanitizer.
#include "cloud/internal/log_wrapper.h"

#include "korvel/rpc/error_details.pb.h"
#include "korvel/rpc/status.pb.h"
#include "korvel/testing/test_service.pb.h"

#include <gmock/gmock.h>

#include <mutex>
#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::testing::DebugSample;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Collects log records in memory for the tests to compare. The mutex is needed because a future's
// continuation may log from another thread while the test reads.
class CaptureBackend : public LogBackend {
 public:
  void Process(LogRecord const& r) override {
    std::lock_guard<std::mutex> lk(mu_);
    lines_.push_back(r.message);
    severities_.push_back(r.severity);
  }
  // Both ways of delivering a record end in Process, so the captured lines do not depend on which
  // one the sink uses.
  void ProcessWithOwnership(LogRecord r) override { Process(r); }
  void Flush() override {}
  // Returns a copy made under the lock, so a matcher can walk it while more records arrive.
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lk(mu_);
    return lines_;
  }
  std::vector<Severity> severities() {
    std::lock_guard<std::mutex> lk(mu_);
    return severities_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
  // Filled together with `lines_`: the same index in both belongs to the same record.
  std::vector<Severity> severities_;
};

// Attaches a fresh capture backend to the process-wide LogSink for each test. TearDown has to
// detach it, or the sink would keep sending it the lines of later tests.
class LogWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_shared<CaptureBackend>();
    id_ = LogSink::Instance().AddBackend(backend_);
  }
  void TearDown() override { LogSink::Instance().RemoveBackend(id_); }

  std::shared_ptr<CaptureBackend> backend_;
  std::int32_t id_ = 0;
};

// Relies on single-line layout being the default of TracingOptions; the expected texts below are
// written for it.
TracingOptions SingleLine() { return TracingOptions{}; }
TracingOptions MultiLine() {
  return TracingOptions{}.Apply("single_line_mode=off");
}

TEST_F(LogWrapperTest, OkStatusLine) {
  auto status = LogResponse(Status{}, "Get", "7", SingleLine());
  EXPECT_TRUE(status.ok());
  EXPECT_THAT(backend_->lines(), ElementsAre("Get(7) >> status=OK"));
}

TEST_F(LogWrapperTest, RequestAndPointerLines) {
  LogRequest("ReadRows", "", "korvel.testing.EchoRequest { }");
  LogResponsePtr(true, "ReadRows", "", SingleLine());
  LogResponsePtr(false, "ReadRows", "", SingleLine());
  EXPECT_THAT(backend_->lines(),
              ElementsAre("ReadRows() << korvel.testing.EchoRequest { }",
                          "ReadRows() >> not null", "ReadRows() >> null"));
}

TEST_F(LogWrapperTest, StatusOrLinesAndValueUnchanged) {
  korvel::testing::EchoResponse echo;
  echo.set_message("hi");
  auto ok = LogResponse(StatusOr<korvel::testing::EchoResponse>(echo), "Echo",
                        "", SingleLine());
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->message(), "hi");
  // A failed StatusOr is logged as a status line, with no response text, and comes back with its
  // code intact.
  auto bad = LogResponse(StatusOr<korvel::testing::EchoResponse>(
                             Status(StatusCode::kNotFound, "gone")),
                         "Echo", "", SingleLine());
  EXPECT_EQ(bad.status().code(), StatusCode::kNotFound);
  EXPECT_THAT(backend_->lines(),
              ElementsAre("Echo() >> response=korvel.testing.EchoResponse { "
                          "message: \"hi\" }",
                          "Echo() >> status=NOT_FOUND: gone"));
}

// The state line comes first even for a ready future, because it is written before the
// continuation is attached.
TEST_F(LogWrapperTest, ReadyFutureLogsStateThenValue) {
  auto f = LogResponse(make_ready_future(Status(StatusCode::kAborted, "x")),
                       "Cancel", "3", SingleLine());
  EXPECT_EQ(f.get().code(), StatusCode::kAborted);
  EXPECT_THAT(backend_->lines(),
              ElementsAre("Cancel(3) >> future_status=ready",
                          "Cancel(3) >> status=ABORTED: x"));
}

TEST_F(LogWrapperTest, PendingFutureLogsValueOnSatisfyingThread) {
  promise<StatusOr<korvel::testing::EchoResponse>> p;
  auto f = LogResponse(p.get_future(), "Echo", "9", SingleLine());
  // A zero wait on an unsatisfied future reports a timeout. The check runs before the thread
  // starts, so the response line cannot be there yet.
  EXPECT_THAT(backend_->lines(), ElementsAre("Echo(9) >> future_status=timeout"));
  std::thread t([&p] {
    korvel::testing::EchoResponse echo;
    echo.set_message("late");
    p.set_value(echo);
  });
  // The continuation logs before it returns the value, so once get() returns the response line has
  // been captured.
  auto value = f.get();
  // The thread must be joined before a failing ASSERT can leave the test, since destroying a
  // joinable std::thread ends the program.
  t.join();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->message(), "late");
  EXPECT_THAT(backend_->lines(),
              ElementsAre("Echo(9) >> future_status=timeout",
                          HasSubstr("Echo(9) >> response=")));
}

TEST_F(LogWrapperTest, BrokenPromiseReachesTheCaller) {
  future<Status> f;
  {
    // The promise dies at the end of this block without a value. Inside the continuation f.get()
    // then throws before LogResponse is reached, so the exception moves on to the returned future
    // and no second line is logged.
    promise<Status> p;
    f = LogResponse(p.get_future(), "Op", "", SingleLine());
  }
  EXPECT_ANY_THROW(f.get());
  EXPECT_THAT(backend_->lines(), ElementsAre("Op() >> future_status=timeout"));
}

TEST_F(LogWrapperTest, SyncWrapperLogsRequestAndResponse) {
  grpc::ClientContext context;
  korvel::testing::EchoRequest request;
  request.set_message("ping");
  // The lambda's parameters select the synchronous LogWrapper overload. It returns the request
  // text as the status message, so "ping" in the result proves that the request reached the call
  // and that the status came back unchanged.
  auto result = LogWrapper(
      [](grpc::ClientContext&, Options const&,
         korvel::testing::EchoRequest const& r) {
        return Status(StatusCode::kUnavailable, r.message());
      },
      context, Options{}, request, "Echo", SingleLine());
  EXPECT_EQ(result.message(), "ping");
  EXPECT_THAT(backend_->lines(),
              ElementsAre("Echo() << korvel.testing.EchoRequest { message: "
                          "\"ping\" }",
                          "Echo() >> status=UNAVAILABLE: ping"));
}

TEST_F(LogWrapperTest, UnhandledStreamError) {
  // Three reports but one expected line: OK and CANCELLED must stay silent. The severities are
  // compared as a whole list too, so an extra record of another level would fail the test.
  StreamingReadRpcReportUnhandledError(Status{}, "Row");
  StreamingReadRpcReportUnhandledError(Status(StatusCode::kCancelled, "c"),
                                       "Row");
  StreamingReadRpcReportUnhandledError(Status(StatusCode::kDataLoss, "lost"),
                                       "Row");
  EXPECT_THAT(backend_->lines(),
              ElementsAre("unhandled error for StreamingReadRpcImpl< Row > - "
                          "status=DATA_LOSS: lost"));
  EXPECT_THAT(backend_->severities(), ElementsAre(Severity::kWarning));
}

TEST(StreamingReadRpcMetadataTest, Format) {
  RpcMetadata md;
  // "b" is inserted before "a", but the multimap sorts by key, hence the order in the expected
  // text.
  md.headers = {{"b", "2"}, {"a", "1"}};
  md.trailers = {{"t", "x"}};
  EXPECT_EQ(StreamingReadRpcMetadata(md),
            "headers={{a: 1}, {b: 2}}, trailers={{t: x}}");
  EXPECT_EQ(StreamingReadRpcMetadata(RpcMetadata{}), "headers={}, trailers={}");
}

// A status carrying serialized details, as the gRPC conversion makes it.
Status WithDetails(StatusCode code,
                   std::vector<google::protobuf::Message const*> details) {
  korvel::rpc::Status proto;
  proto.set_code(static_cast<int>(code));
  proto.set_message("m");
  // PackFrom records the type name next to the bytes, which is what lets the formatter tell the
  // details apart. The order of `details` is kept.
  for (auto const* d : details) proto.add_details()->PackFrom(*d);
  Status status(code, "m");
  SetPayload(status, kStatusPayloadGrpcProto, proto.SerializeAsString());
  return status;
}

// These lambdas are called at once, which allows a const message to be filled in. Each message
// sets a single field to keep the expected texts short.
auto const kBadRequest = [] {
  korvel::rpc::BadRequest m;
  m.add_field_violations()->set_field("f");
  return m;
}();
auto const kDebugInfo = [] {
  korvel::rpc::DebugInfo m;
  m.set_detail("trace");
  return m;
}();
auto const kResourceInfo = [] {
  korvel::rpc::ResourceInfo m;
  m.set_resource_name("t1");
  return m;
}();

// One row of the table below. `name` becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct DetailsCase {
  std::string name;
  Status status;
  std::string expected;
};

class FormatStatusWithDetailsTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(FormatStatusWithDetailsTest, Text) {
  EXPECT_EQ(FormatStatusWithDetails(GetParam().status, SingleLine()),
            GetParam().expected);
}

Status WithBadPayload() {
  Status s(StatusCode::kInternal, "m");
  // Both bytes have the continuation bit of a varint set, so the first field tag never ends and
  // parsing fails.
  SetPayload(s, kStatusPayloadGrpcProto, "\xff\xff");
  return s;
}

// The two rows with a mixed pair put the wanted detail second, so picking simply the first would
// fail: UNAVAILABLE skips BadRequest for DebugInfo, and INVALID_ARGUMENT does the reverse. The
// other rows cover the ways to end up with the plain status text: no payload, unparsable bytes, a
// code without a preferred detail, and no detail of the wanted type.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatStatusWithDetailsTest,
    ::testing::Values(
        DetailsCase{"Ok", Status{}, "OK"},
        DetailsCase{"NoPayload", Status(StatusCode::kInternal, "m"),
                    "INTERNAL: m"},
        DetailsCase{"BadPayload", WithBadPayload(), "INTERNAL: m"},
        DetailsCase{"CodeChoosesDebugInfo",
                    WithDetails(StatusCode::kUnavailable,
                                {&kBadRequest, &kDebugInfo}),
                    "UNAVAILABLE: m + korvel.rpc.DebugInfo { detail: \"trace\" }"},
        DetailsCase{"CodeChoosesBadRequest",
                    WithDetails(StatusCode::kInvalidArgument,
                                {&kDebugInfo, &kBadRequest}),
                    "INVALID_ARGUMENT: m + korvel.rpc.BadRequest { "
                    "field_violations { field: \"f\" } }"},
        DetailsCase{"NotFoundChoosesResourceInfo",
                    WithDetails(StatusCode::kNotFound, {&kResourceInfo}),
                    "NOT_FOUND: m + korvel.rpc.ResourceInfo { resource_name: "
                    "\"t1\" }"},
        DetailsCase{"CodeNotInTable",
                    WithDetails(StatusCode::kPermissionDenied,
                                {&kDebugInfo, &kBadRequest}),
                    "PERMISSION_DENIED: m"},
        DetailsCase{"NoMatchingDetail",
                    WithDetails(StatusCode::kUnavailable, {&kBadRequest}),
                    "UNAVAILABLE: m"}),
    [](auto const& info) { return info.param.name; });

TEST(DebugStringTest, WellKnownTypes) {
  DebugSample m;
  m.mutable_timeout()->set_seconds(90);
  // Calling the mutable accessor is enough to mark the field as present, so a timestamp with
  // nothing set prints as the epoch.
  m.mutable_created();  // the epoch
  EXPECT_EQ(DebugString(m, SingleLine()),
            "korvel.testing.DebugSample { timeout { \"1m30s\" } created { "
            "\"1970-01-01T00:00:00Z\" } }");
  // 3723 seconds are 3600 + 2 * 60 + 3, and the nanos add the half second: "1h2m3.5s".
  m.mutable_timeout()->set_seconds(3723);
  m.mutable_timeout()->set_nanos(500000000);
  m.mutable_created()->set_seconds(1);
  // Negative nanos are subtracted: 1 s - 0.5 s lies half a second after the epoch.
  m.mutable_created()->set_nanos(-500000000);
  EXPECT_EQ(DebugString(m, SingleLine()),
            "korvel.testing.DebugSample { timeout { \"1h2m3.5s\" } created { "
            "\"1970-01-01T00:00:00.5Z\" } }");
}

TEST(DebugStringTest, Layouts) {
  DebugSample m;
  m.set_name("n");
  m.add_values(1);
  m.add_values(2);
  EXPECT_EQ(DebugString(m, SingleLine()),
            "korvel.testing.DebugSample { name: \"n\" values: [1, 2] }");
  // Multi-line text starts at indent level 1, so the fields sit two spaces in and the closing
  // brace stands at the margin.
  EXPECT_EQ(DebugString(m, MultiLine()),
            "korvel.testing.DebugSample {\n  name: \"n\"\n  values: [1, 2]\n}");
  EXPECT_EQ(DebugString(m, TracingOptions{}.Apply(
                               "use_short_repeated_primitives=off")),
            "korvel.testing.DebugSample { name: \"n\" values: 1 values: 2 }");
}

TEST(DebugStringTest, TruncatesLongStrings) {
  DebugSample m;
  m.set_name(std::string(20, 'x'));
  auto text = DebugString(
      m, TracingOptions{}.Apply("truncate_string_field_longer_than=8"));
  // Of 20 equal characters exactly 8 in a row may remain. Whatever the printer adds to mark the
  // cut is left open.
  EXPECT_THAT(text, Not(HasSubstr(std::string(9, 'x'))));
  EXPECT_THAT(text, HasSubstr(std::string(8, 'x')));
}

// Covers the paths through the masking: singular and repeated fields, a sub-message, and a message
// packed in an `Any`. Every hidden value contains "secret", so one substring check covers them
// all, while a paging cursor and ordinary names must stay visible.
TEST(DebugStringTest, MasksCredentialFields) {
  DebugSample m;
  m.set_name("visible");
  m.set_access_token("secret-token-1");
  m.set_password("secret-pw");
  m.set_signed_blob("secret-blob");
  m.add_tokens("secret-token-2");
  m.set_next_page_token("cursor-1");
  m.mutable_child()->set_access_token("secret-token-3");
  DebugSample packed;
  packed.set_password("secret-pw-2");
  packed.set_name("inside");
  m.mutable_extra()->PackFrom(packed);
  // Serialized before the call and compared afterwards, to show that the masking worked on a copy.
  auto const copy = m.SerializeAsString();

  auto text = DebugString(m, SingleLine());
  EXPECT_THAT(text, Not(HasSubstr("secret")));
  EXPECT_THAT(text, AllOf(HasSubstr("visible"), HasSubstr("inside"),
                          HasSubstr("cursor-1"), HasSubstr("[censored]")));
  // The caller's message is not touched.
  EXPECT_EQ(m.SerializeAsString(), copy);
}

// A map entry keyed by a credential name hides its value, also inside a
// packed message; other entries stay readable.
TEST(DebugStringTest, MasksMapValuesKeyedByCredentialNames) {
#if defined(__SANITIZE_THREAD__) || defined(THREAD_SANITIZER)
  // Under ThreadSanitizer protobuf's map fields take a different layout in
  // our code than in the installed (uninstrumented) protobuf library, and
  // any map access through reflection crashes; the other builds run this.
  GTEST_SKIP() << "protobuf map fields are not usable in this build";
#endif
  // The keys are spelled like request headers, one with capitals and dashes. "region" is the
  // counterexample whose value must survive. Substring checks are used because the order of map
  // entries is not fixed.
  DebugSample m;
  (*m.mutable_labels())["authorization"] = "Bearer secret-1";
  (*m.mutable_labels())["X-Refresh-Token"] = "secret-2";
  (*m.mutable_labels())["region"] = "eu-west";
  DebugSample packed;
  (*packed.mutable_labels())["password"] = "secret-3";
  m.mutable_extra()->PackFrom(packed);
  auto text = DebugString(m, SingleLine());
  EXPECT_THAT(text, Not(HasSubstr("secret")));
  EXPECT_THAT(text, AllOf(HasSubstr("authorization"), HasSubstr("eu-west"),
                          HasSubstr("[censored]")));
}

TEST(RemoveDebugStringMarkerTest, Cases) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The rows follow the branches in order: a line break, several blanks, a tab, blanks with
  // nothing after them, a marker with no end, a text too short to hold the prefix, and a text with
  // no marker.
  Case const cases[] = {
      {"goo.gle/abc\nname: \"x\"\n", "name: \"x\"\n"},
      {"goo.gle/abc   name: \"x\"", "name: \"x\""},
      {"goo.gle/abc\tname", "name"},
      {"goo.gle/abc   ", ""},
      {"goo.gle/abc", "goo.gle/abc"},
      {"goo.gle", "goo.gle"},  // 7 characters: never searched
      {"name: \"plain\"", "name: \"plain\""},
  };
  for (auto const& c : cases) {
    // The input is streamed into the failure message, because a loop does not otherwise show which
    // row failed.
    EXPECT_EQ(RemoveDebugStringMarker(c.text), c.expected) << c.text;
  }
}

TEST(DebugStringTest, MasksAnyOfUnknownType) {
  DebugSample m;
  // No such type is linked in, so the value is replaced whole. The type URL may still be printed:
  // its "Secret" has a capital S and does not match the lower-case search.
  m.mutable_extra()->set_type_url("type.korvel.cloud/korvel.unknown.Secret");
  m.mutable_extra()->set_value("secret-bytes");
  EXPECT_THAT(DebugString(m, SingleLine()), Not(HasSubstr("secret")));
}

TEST(DebugStringTest, DeeplyNestedAnyIsCutOff) {
  DebugSample inner;
  inner.set_password("secret-deep");
  // Each round packs the previous message into a new one. A layer takes two levels of depth, one
  // for the `Any` and one for its content, so the password ends up near depth 1000, far below the
  // cut at 64.
  for (int i = 0; i != 500; ++i) {
    DebugSample outer;
    outer.mutable_extra()->PackFrom(inner);
    inner = std::move(outer);
  }
  auto text = DebugString(inner, SingleLine());
  EXPECT_THAT(text, Not(HasSubstr("secret")));
  // The outer layers must still be printed, so dropping the whole message would not pass.
  EXPECT_THAT(text, StartsWith("korvel.testing.DebugSample { extra {"));
}

struct NameCase {
  std::string name;
  bool sensitive;
};

class SensitiveNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SensitiveNameTest, Classifies) {
  // The rows have no names of their own, so the field name is streamed to identify a failing one.
  EXPECT_EQ(IsSensitiveFieldName(GetParam().name), GetParam().sensitive)
      << GetParam().name;
}

// The negative rows guard against matching too much: "page_token" ends in a sensitive word and
// "key_algorithm" contains "key", yet neither holds a credential. Names such as "access_token"
// match neither the bare tokens nor the suffixes, so those rows depend on IsCredentialName.
INSTANTIATE_TEST_SUITE_P(
    Table, SensitiveNameTest,
    ::testing::Values(NameCase{"access_token", true},
                      NameCase{"refresh_token", true},
                      NameCase{"id_token", true}, NameCase{"private_key", true},
                      NameCase{"client_secret", true},
                      NameCase{"password", true}, NameCase{"token", true},
                      NameCase{"signed_blob", true},
                      NameCase{"signed_jwt", true}, NameCase{"name", false},
                      NameCase{"page_token", false},
                      NameCase{"next_page_token", false},
                      NameCase{"key_algorithm", false}));

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
