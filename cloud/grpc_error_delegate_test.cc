/*
 * Checks the conversion of failed gRPC calls and `korvel.rpc.Status` messages into `Status`. Two
 * parameterized suites carry the bulk of it: one feeds whole calls through
 * `MakeStatusFromRpcError` and compares code and message, the other feeds detail lists through
 * `MakeStatusFromProto` and compares error info and retry delay. Small builders make the messages,
 * and single tests cover the payload, the unpacking of error info and the plain code mapping. One
 * test points file descriptor 2 at a temporary file while a conversion runs, so that output
 * written beneath the C++ streams is seen too.
 */
#include "cloud/grpc_error_delegate.h"

#include "korvel/rpc/error_details.pb.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdio>
#include <limits>

namespace korvel {
namespace cloud {
namespace {

using ::testing::Optional;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// The domain and the one metadata entry are fixed so that callers vary just the reason;
// `CopiesAllFields` compares against these exact values.
korvel::rpc::ErrorInfo MakeErrorInfo(std::string reason) {
  korvel::rpc::ErrorInfo info;
  info.set_reason(std::move(reason));
  info.set_domain("example.korvel.cloud");
  (*info.mutable_metadata())["key"] = "value";
  return info;
}

korvel::rpc::Status MakeProto(int code, std::string message) {
  korvel::rpc::Status proto;
  proto.set_code(code);
  proto.set_message(std::move(message));
  return proto;
}

// `name` becomes the suffix of the generated test's name, so it must be unique in the table and
// made of letters and digits.
struct RpcCase {
  std::string name;
  grpc::Status input;
  StatusCode code;
  std::string message;
};

class RpcErrorTest : public ::testing::TestWithParam<RpcCase> {};

TEST_P(RpcErrorTest, CodeAndMessage) {
  auto const& c = GetParam();
  auto status = MakeStatusFromRpcError(c.input);
  EXPECT_EQ(status.code(), c.code);
  EXPECT_EQ(status.message(), c.message);
}

// In "Ok" the details are junk, but a successful call returns before they are read.
// "InvalidDetails" ends in the middle of a varint, so parsing fails and the note is appended to
// the call's message. 99 and -1 lie outside 1 to 16, so the call's INTERNAL and "outer" stay.
// "GrpcCode17" has no details and reaches the range check directly: 17 is above 16, hence UNKNOWN
// with the message kept.
INSTANTIATE_TEST_SUITE_P(
    Table, RpcErrorTest,
    ::testing::Values(
        RpcCase{"Ok", grpc::Status(grpc::StatusCode::OK, "ignored", "junk"),
                StatusCode::kOk, ""},
        RpcCase{"NoDetails", grpc::Status(grpc::StatusCode::UNAVAILABLE, "M"),
                StatusCode::kUnavailable, "M"},
        RpcCase{"InvalidDetails",
                grpc::Status(grpc::StatusCode::UNAVAILABLE, "M", "\xff\xff\xff"),
                StatusCode::kUnavailable, "M (discarded invalid error_details)"},
        RpcCase{"DetailsDecide",
                grpc::Status(grpc::StatusCode::UNAVAILABLE, "outer",
                             MakeProto(5, "inner").SerializeAsString()),
                StatusCode::kNotFound, "inner"},
        // A failed call is never a success; a code the details cannot name
        // leaves the call's own code and message.
        RpcCase{"DetailsWithOkCode",
                grpc::Status(grpc::StatusCode::INTERNAL, "outer",
                             MakeProto(0, "inner").SerializeAsString()),
                StatusCode::kInternal, "outer"},
        RpcCase{"DetailsWithCode99",
                grpc::Status(grpc::StatusCode::INTERNAL, "outer",
                             MakeProto(99, "inner").SerializeAsString()),
                StatusCode::kInternal, "outer"},
        RpcCase{"DetailsWithNegativeCode",
                grpc::Status(grpc::StatusCode::INTERNAL, "outer",
                             MakeProto(-1, "inner").SerializeAsString()),
                StatusCode::kInternal, "outer"},
        RpcCase{"GrpcCode17",
                grpc::Status(static_cast<grpc::StatusCode>(17), "odd"),
                StatusCode::kUnknown, "odd"},
        RpcCase{"GrpcCode16",
                grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "who"),
                StatusCode::kUnauthenticated, "who"}),
    [](auto const& info) { return info.param.name; });

// Without binary details the status is built from code and message alone, so none of the three
// extras may appear.
TEST(RpcErrorTest, PlainErrorHasNoDetailsRetryInfoOrPayload) {
  auto status =
      MakeStatusFromRpcError(grpc::Status(grpc::StatusCode::UNAVAILABLE, "M"));
  EXPECT_TRUE(status.error_info().empty());
  EXPECT_FALSE(internal::GetRetryInfo(status).has_value());
  EXPECT_FALSE(
      internal::GetPayload(status, internal::kStatusPayloadGrpcProto).has_value());
}

TEST(RpcErrorTest, DetailsAreKeptAsPayload) {
  auto proto = MakeProto(14, "busy");
  proto.add_details()->PackFrom(MakeErrorInfo("OVERLOADED"));
  auto serialized = proto.SerializeAsString();
  auto status = MakeStatusFromRpcError(
      grpc::Status(grpc::StatusCode::UNAVAILABLE, "busy", serialized));
  auto payload = internal::GetPayload(status, internal::kStatusPayloadGrpcProto);
  ASSERT_TRUE(payload.has_value());
  korvel::rpc::Status round_trip;
  ASSERT_TRUE(round_trip.ParseFromString(*payload));
  EXPECT_EQ(round_trip.SerializeAsString(), serialized);
}

// Details whose code says OK still travel with the call's error.
TEST(RpcErrorTest, DetailsWithOkCodeKeepTheirContents) {
  // Code 0 fails the 1 to 16 test, which sends the conversion down the branch that takes code and
  // message from the call and the rest from these details.
  auto proto = MakeProto(0, "claims success");
  proto.add_details()->PackFrom(MakeErrorInfo("ODD"));
  korvel::rpc::RetryInfo retry;
  retry.mutable_retry_delay()->set_seconds(2);
  proto.add_details()->PackFrom(retry);
  auto serialized = proto.SerializeAsString();
  auto status = MakeStatusFromRpcError(
      grpc::Status(grpc::StatusCode::UNKNOWN, "call failed", serialized));
  EXPECT_EQ(status.code(), StatusCode::kUnknown);
  EXPECT_EQ(status.message(), "call failed");
  EXPECT_EQ(status.error_info().reason(), "ODD");
  EXPECT_THAT(internal::GetRetryInfo(status),
              Optional(internal::RetryInfo(std::chrono::seconds(2))));
  EXPECT_THAT(internal::GetPayload(status, internal::kStatusPayloadGrpcProto),
              Optional(serialized));
}

// Writes to stderr (file descriptor 2) while alive go to a temporary file.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()) {
    // Text buffered before the capture must go to the real stderr, so it is flushed before
    // descriptor 2 is redirected.
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  ~CapturedStderr() { Restore(); }
  // Ends the capture: anything written to stderr after this call goes to the real one again.
  std::string Text() {
    Restore();
    std::string text;
    // The redirected descriptor shares its file offset with `file_`, so the position is at the end
    // of what was written.
    std::rewind(file_);
    // `c` is an int so that a 0xff byte in the captured text is not mistaken for EOF.
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
      text.push_back(static_cast<char>(c));
    }
    return text;
  }

 private:
  // Runs once: `saved_` turns to -1 afterwards, so the destructor does nothing after `Text`.
  void Restore() {
    if (saved_ < 0) return;
    // Pending text belongs to the capture and must be flushed while descriptor 2 still points at
    // the file.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

// Strings the server sends that are not UTF-8 make protobuf complain; none
// of it may reach the application's stderr.
TEST(RpcErrorTest, InvalidUtf8InDetailsWritesNothingToStderr) {
  std::string const bad = "bad \xff\xfe text";
  korvel::rpc::ErrorInfo info;
  info.set_reason("R");
  (*info.mutable_metadata())["k"] = "v";
  // The one-letter reason comes first and takes three bytes (tag, length 1, "R"); `substr(3)`
  // drops them and keeps the metadata. `bad` is 11 bytes long, so its length fits the single byte
  // written for it.
  auto packed_info = info.SerializeAsString();
  // Field 1 (reason) of the packed ErrorInfo rewritten with invalid UTF-8.
  std::string bad_info = std::string("\x0a") + static_cast<char>(bad.size()) +
                         bad + packed_info.substr(3);
  struct Case {
    std::string name;
    std::string details;
  };
  auto message_proto = MakeProto(14, "x");
  // The first two bytes are the code field, tag and 14; they are kept and the message after them
  // is replaced.
  std::string bad_message = message_proto.SerializeAsString();
  // Field 2 (message) rewritten with invalid UTF-8.
  bad_message = bad_message.substr(0, 2) + "\x12" +
                static_cast<char>(bad.size()) + bad;
  // Here the outer message is valid and the bad string sits inside the detail's bytes, so protobuf
  // meets it later, when the error info is unpacked.
  korvel::rpc::Status with_bad_info = MakeProto(14, "busy");
  auto* detail = with_bad_info.add_details();
  detail->set_type_url("type.googleapis.com/korvel.rpc.ErrorInfo");
  detail->set_value(bad_info);
  Case const cases[] = {
      {"message", bad_message},
      {"error info", with_bad_info.SerializeAsString()},
  };
  for (auto const& c : cases) {
    CapturedStderr captured;
    auto status = MakeStatusFromRpcError(
        grpc::Status(grpc::StatusCode::UNAVAILABLE, "M", c.details));
    // The call and the details both carry code 14, so this holds whether protobuf rejects the bad
    // string or accepts it.
    EXPECT_EQ(status.code(), StatusCode::kUnavailable) << c.name;
    EXPECT_EQ(captured.Text(), "") << c.name;
  }
}

// `details` doesn't own its messages; they are namespace-scope constants that outlive the tests.
// An empty `expected_delay` means no retry info at all, which differs from a delay of zero.
struct DetailsCase {
  std::string name;
  std::vector<google::protobuf::Message const*> details;
  std::string expected_reason;
  std::optional<std::chrono::nanoseconds> expected_delay;
};

class ProtoDetailsTest : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(ProtoDetailsTest, ErrorInfoAndRetryInfo) {
  auto const& c = GetParam();
  auto proto = MakeProto(8, "quota");
  // `PackFrom` takes the type name from the message's dynamic type, so a base reference still
  // yields the right type URL.
  for (auto const* d : c.details) proto.add_details()->PackFrom(*d);
  auto status = MakeStatusFromProto(proto);
  EXPECT_EQ(status.code(), StatusCode::kResourceExhausted);
  EXPECT_EQ(status.error_info().reason(), c.expected_reason);
  auto retry = internal::GetRetryInfo(status);
  if (c.expected_delay) {
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(retry->retry_delay(), *c.expected_delay);
  } else {
    EXPECT_FALSE(retry.has_value());
  }
  EXPECT_TRUE(
      internal::GetPayload(status, internal::kStatusPayloadGrpcProto).has_value());
}

korvel::rpc::RetryInfo MakeRetryInfo(std::int64_t seconds, std::int32_t nanos) {
  korvel::rpc::RetryInfo retry;
  retry.mutable_retry_delay()->set_seconds(seconds);
  retry.mutable_retry_delay()->set_nanos(nanos);
  return retry;
}

auto const kFirstInfo = MakeErrorInfo("FIRST");
auto const kSecondInfo = MakeErrorInfo("SECOND");
auto const kDebugInfo = [] {
  korvel::rpc::DebugInfo d;
  d.set_detail("stack");
  return d;
}();
auto const kRetry = MakeRetryInfo(1, 500000000);
auto const kLaterRetry = MakeRetryInfo(7, 0);
// A retry detail without a delay still counts as present; its unset duration reads as zero.
auto const kUnsetRetry = korvel::rpc::RetryInfo{};
// With 64-bit nanoseconds the maximum is 9223372036 whole seconds, so the seconds are clamped to
// 9223372033. The three seconds of margin leave room to add the 999999999 nanoseconds without
// overflow.
auto const kHugeRetry =
    MakeRetryInfo(std::numeric_limits<std::int64_t>::max(), 999999999);

INSTANTIATE_TEST_SUITE_P(
    Table, ProtoDetailsTest,
    ::testing::Values(
        DetailsCase{"None", {}, "", std::nullopt},
        DetailsCase{"OtherTypeFirst", {&kDebugInfo, &kFirstInfo}, "FIRST",
                    std::nullopt},
        DetailsCase{"FirstErrorInfoWins", {&kFirstInfo, &kSecondInfo}, "FIRST",
                    std::nullopt},
        DetailsCase{"RetryDelay", {&kRetry}, "",
                    std::chrono::nanoseconds(1500000000)},
        DetailsCase{"FirstRetryWins", {&kDebugInfo, &kRetry, &kLaterRetry}, "",
                    std::chrono::nanoseconds(1500000000)},
        DetailsCase{"UnsetDelayIsZero", {&kUnsetRetry}, "",
                    std::chrono::nanoseconds(0)},
        DetailsCase{"HugeDelaySaturates", {&kHugeRetry}, "",
                    std::chrono::seconds(std::chrono::duration_cast<
                                             std::chrono::seconds>(
                                             std::chrono::nanoseconds::max())
                                             .count() -
                                         3) +
                        std::chrono::nanoseconds(999999999)}),
    [](auto const& info) { return info.param.name; });

TEST(ErrorInfoFromProtoTest, CopiesAllFields) {
  auto proto = MakeProto(3, "bad");
  auto info = MakeErrorInfo("BAD_FIELD");
  (*info.mutable_metadata())["other"] = "x";
  proto.add_details()->PackFrom(info);
  auto converted = internal::ErrorInfoFromProto(proto);
  EXPECT_EQ(converted.reason(), "BAD_FIELD");
  EXPECT_EQ(converted.domain(), "example.korvel.cloud");
  EXPECT_THAT(converted.metadata(),
              UnorderedElementsAre(Pair("key", "value"), Pair("other", "x")));
}

// The bytes remain a valid `ErrorInfo`, but unpacking compares the name after the last slash of
// the type URL, so the detail is skipped and the result is empty.
TEST(ErrorInfoFromProtoTest, TypeUrlMustNameTheMessage) {
  auto proto = MakeProto(3, "bad");
  auto* any = proto.add_details();
  any->PackFrom(MakeErrorInfo("HIDDEN"));
  any->set_type_url("type.korvel.cloud/korvel.rpc.NotErrorInfo");
  EXPECT_TRUE(internal::ErrorInfoFromProto(proto).empty());
}

// The conversion casts the number straight across, so both enums must agree on each value up to
// 16, the last one accepted.
TEST(MapGrpcStatusCodeTest, CodesMapOneToOne) {
  for (int code = 1; code <= 16; ++code) {
    auto status = internal::MapGrpcStatusCode(
        static_cast<grpc::StatusCode>(code), "m");
    EXPECT_EQ(static_cast<int>(status.code()), code);
    EXPECT_TRUE(status.error_info().empty());
  }
  EXPECT_TRUE(internal::MapGrpcStatusCode(grpc::StatusCode::OK, "m").ok());
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
