/*
 * Checks how a finished `Operation` turns into a message or an error status. The helpers each
 * start from `Named()` and add an error, a packed response or a corrupt one. The table feeds them
 * through `ExtractOperationResult<EchoResponse>` and compares code and full text. Separate tests
 * cover type URL matching, a successful unpack and the metadata of internal errors.
 */
#include "cloud/internal/extract_long_running_result.h"

#include "korvel/testing/test_service.pb.h"

#include <gmock/gmock.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::longrunning::Operation;
using ::korvel::testing::EchoResponse;
using ::testing::HasSubstr;

// Sets neither error nor response, so used unchanged it is the input for the "Neither" case.
Operation Named() {
  Operation op;
  op.set_name("operations/42");
  op.set_done(true);
  return op;
}

struct ErrorCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  std::string name;
  StatusOr<Operation> input;
  StatusCode code;
  std::string message;
};

class ExtractErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExtractErrorTest, Errors) {
  auto const& c = GetParam();
  auto result = ExtractOperationResult<EchoResponse>(c.input, "Loc");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.status().code(), c.code);
  // Compares the whole text, which shows where the location goes: "Loc" becomes the prefix "Loc()"
  // on errors made during extraction, while "down" and "server said no" come through without it.
  EXPECT_EQ(result.status().message(), c.message);
}

StatusOr<Operation> WithError(int code) {
  auto op = Named();
  // Calling `mutable_error()` makes the error present even when `code` is 0. That case must give
  // `kInternal`, since a status with code 0 would read as success; 7 maps to `kPermissionDenied`.
  op.mutable_error()->set_code(code);
  op.mutable_error()->set_message("server said no");
  return op;
}

StatusOr<Operation> WithResponse(google::protobuf::Message const& m) {
  auto op = Named();
  op.mutable_response()->PackFrom(m);
  return op;
}

StatusOr<Operation> WithCorruptResponse() {
  auto op = Named();
  op.mutable_response()->PackFrom(EchoResponse{});
  // Replaces only the payload. The type URL written by `PackFrom` still names `EchoResponse`, so
  // the type check passes and parsing fails: each 0xff byte announces another one, and the input
  // ends inside the first tag.
  op.mutable_response()->set_value("\xff\xff\xff");
  return op;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractErrorTest,
    ::testing::Values(
        ErrorCase{"InputError",
                  StatusOr<Operation>(Status(StatusCode::kUnavailable, "down")),
                  StatusCode::kUnavailable, "down"},
        ErrorCase{"OperationError", WithError(7), StatusCode::kPermissionDenied,
                  "server said no"},
        ErrorCase{"OperationErrorWithCodeZero", WithError(0),
                  StatusCode::kInternal,
                  "Loc() operation completed with an error result of code 0, "
                  "name=operations/42"},
        ErrorCase{"WrongType", WithResponse(korvel::testing::EchoRequest{}),
                  StatusCode::kInternal,
                  "Loc() operation completed with an invalid response type, "
                  "name=operations/42"},
        ErrorCase{"Corrupt", WithCorruptResponse(), StatusCode::kInternal,
                  "Loc() failed to unpack operation response, "
                  "name=operations/42"},
        ErrorCase{"Neither", StatusOr<Operation>(Named()), StatusCode::kInternal,
                  "Loc() cannot extract value from operation without error or "
                  "response, name=operations/42"}),
    [](auto const& info) { return info.param.name; });

// The name has 39 characters. The URL ending in "Projec" has 40, so it passes the length condition
// and is rejected by the suffix comparison; the bare name fails on length alone.
TEST(TypeUrlNamesTest, Table) {
  std::string const name = "korvel.cloud.resourcemanager.v3.Project";
  struct Case {
    std::string url;
    bool names;
  } const cases[] = {
      {"type.korvelapis.com/korvel.cloud.resourcemanager.v3.Project", true},
      {"any.host/with/path/korvel.cloud.resourcemanager.v3.Project", true},
      {"/korvel.cloud.resourcemanager.v3.Project", true},
      {"korvel.cloud.resourcemanager.v3.Project", false},
      {"", false},
      {"x/other.korvel.cloud.resourcemanager.v3.Project", false},
      {"x.korvel.cloud.resourcemanager.v3.Project", false},
      {"x/korvel.cloud.resourcemanager.v3.ProjectX", false},
      {"x/korvel.cloud.resourcemanager.v3.Projec", false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(TypeUrlNames(c.url, name), c.names) << c.url;
  }
}

TEST(ExtractLongRunningResultTest, UnpacksResponse) {
  EchoResponse echo;
  echo.set_message("done");
  auto result = ExtractOperationResult<EchoResponse>(
      WithResponse(echo), "Loc");
  ASSERT_TRUE(result.ok()) << result.status();
  EXPECT_EQ(result->message(), "done");
}

TEST(ExtractLongRunningResultTest, InternalErrorsNameTheFunction) {
  // Calls the non-template function directly with an operation that has no response, so the
  // accepting lambda cannot turn it into a success. The temporary message lives until the end of
  // this full expression, long enough for the call.
  auto status = ExtractOperationResultResponseImpl(
      Named(), *std::make_unique<EchoResponse>(),
      [](google::protobuf::Any const&) { return true; }, "Loc");
  EXPECT_EQ(status.error_info().metadata().at("kvtool-cpp.source.function"),
            "ExtractOperationResultResponseImpl");
  EXPECT_THAT(status.message(), HasSubstr("name=operations/42"));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
