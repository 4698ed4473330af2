#include "cloud/internal/make_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::Contains;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

TEST(ErrorInfoBuilderTest, BuildWithoutReasonUsesCodeName) {
  auto const info = ErrorInfoBuilder("file.cc", 42, "Func")
                        .Build(StatusCode::kDeadlineExceeded);
  EXPECT_EQ(info.reason(), "DEADLINE_EXCEEDED");
  EXPECT_EQ(info.domain(), "kvtool-cpp");
  EXPECT_THAT(info.metadata(),
              UnorderedElementsAre(Pair("kvtool-cpp.version", "v3.10.0"),
                                   Pair("kvtool-cpp.source.filename", "file.cc"),
                                   Pair("kvtool-cpp.source.line", "42"),
                                   Pair("kvtool-cpp.source.function", "Func")));
}

TEST(ErrorInfoBuilderTest, MetadataNeverReplacesAndReasonDoes) {
  auto const info = ErrorInfoBuilder("f.cc", -3, "F")
                        .WithMetadata("kvtool-cpp.source.line", "999")
                        .WithMetadata("extra", "1")
                        .WithMetadata("extra", "2")
                        .WithReason("first")
                        .WithReason("second")
                        .Build(StatusCode::kInternal);
  EXPECT_EQ(info.reason(), "second");
  EXPECT_THAT(info.metadata(), Contains(Pair("kvtool-cpp.source.line", "-3")));
  EXPECT_THAT(info.metadata(), Contains(Pair("extra", "1")));
  EXPECT_EQ(info.metadata().size(), 5U);
}

TEST(ErrorInfoBuilderTest, MacroRecordsThisLocation) {
  auto const line = __LINE__ + 1;
  auto const info = KV_ERROR_INFO().Build(StatusCode::kUnknown);
  EXPECT_THAT(info.metadata(),
              Contains(Pair("kvtool-cpp.source.line", std::to_string(line))));
  EXPECT_THAT(info.metadata(),
              Contains(Pair("kvtool-cpp.source.function", "TestBody")));
  EXPECT_THAT(info.metadata(),
              Contains(Pair("kvtool-cpp.source.filename", __FILE__)));
}

TEST(MakeStatusTest, BuilderFactories) {
  struct Case {
    std::function<Status(std::string, ErrorInfoBuilder)> factory;
    StatusCode code;
  } const cases[] = {
      {[](std::string m, ErrorInfoBuilder b) {
         return CancelledError(std::move(m), std::move(b));
       },
       StatusCode::kCancelled},
      {[](std::string m, ErrorInfoBuilder b) {
         return DeadlineExceededError(std::move(m), std::move(b));
       },
       StatusCode::kDeadlineExceeded},
      {[](std::string m, ErrorInfoBuilder b) {
         return InternalError(std::move(m), std::move(b));
       },
       StatusCode::kInternal},
      {[](std::string m, ErrorInfoBuilder b) {
         return InvalidArgumentError(std::move(m), std::move(b));
       },
       StatusCode::kInvalidArgument},
      {[](std::string m, ErrorInfoBuilder b) {
         return UnimplementedError(std::move(m), std::move(b));
       },
       StatusCode::kUnimplemented},
      {[](std::string m, ErrorInfoBuilder b) {
         return UnknownError(std::move(m), std::move(b));
       },
       StatusCode::kUnknown},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(StatusCodeToString(c.code));
    auto const s = c.factory("msg", ErrorInfoBuilder("f.cc", 1, "F"));
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(s.message(), "msg");
    EXPECT_EQ(s.error_info().reason(), StatusCodeToString(c.code));
    EXPECT_EQ(s.error_info().domain(), "kvtool-cpp");
    EXPECT_EQ(s.error_info().metadata().size(), 4U);
  }
}

TEST(MakeStatusTest, ErrorInfoFactoriesKeepGivenInfo) {
  ErrorInfo const info("r", "d", {{"k", "v"}});
  struct Case {
    Status status;
    StatusCode code;
  } const cases[] = {
      {CancelledError("msg", info), StatusCode::kCancelled},
      {InvalidArgumentError("msg", info), StatusCode::kInvalidArgument},
      {NotFoundError("msg", info), StatusCode::kNotFound},
      {UnavailableError("msg", info), StatusCode::kUnavailable},
      {UnknownError("msg", info), StatusCode::kUnknown},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.status, Status(c.code, "msg", info));
  }
  EXPECT_TRUE(NotFoundError("x", {}).error_info().empty());
}

TEST(MakeStatusTest, PrintedBuilderStatus) {
  auto const s =
      InvalidArgumentError("bad value", ErrorInfoBuilder("f.cc", 7, "F"));
  auto const text = StatusToString(s);
  EXPECT_EQ(text.rfind("INVALID_ARGUMENT: bad value error_info={reason="
                       "INVALID_ARGUMENT, domain=kvtool-cpp, metadata={",
                       0),
            0U);
  EXPECT_EQ(text.substr(text.size() - 2), "}}");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
