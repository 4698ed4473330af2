/*
 * Checks the conversion of transport responses into records, using fake responses in place of a
 * network. The cases cover error codes, a null response, successful answers with empty and large
 * bodies, and the redacted debug text.
 */
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/fake_rest_client.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

using ::korvel::cloud::testing_util::FakeRestAnswer;
using ::korvel::cloud::testing_util::MakeFakeRestResponse;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// Wraps one scripted answer in a fake response and runs the conversion on it. Headers default to
// none, as the error cases do not need them.
StatusOr<TarnwellHttpResponse> Build(int code, std::string body,
                                     rest_internal::HttpResponseHeaders h = {}) {
  return BuildFromRestResponse(
      MakeFakeRestResponse(FakeRestAnswer{code, std::move(h), std::move(body),
                                          Status()}));
}

TEST(TarnwellHttpResponseTest, Errors) {
  struct Case {
    int http_status;
    std::string body;
    StatusCode code;
    // Compared as a substring, so the empty text of the 304 row matches any message and that row
    // checks only the code.
    std::string message;
  } const cases[] = {
      {404, "", StatusCode::kNotFound, "Received HTTP status code: 404"},
      {304, "", StatusCode::kFailedPrecondition, ""},
      {503, R"({"error": {"message": "busy"}})", StatusCode::kUnavailable,
       "busy"},
      {100, "", StatusCode::kUnknown, "Unexpected HTTP status code: 100"},
      {199, "x", StatusCode::kUnknown, "Unexpected HTTP status code: 199"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.http_status);
    auto r = Build(c.http_status, c.body);
    // ASSERT leaves the test on an unexpected success, since the checks that follow make sense
    // only for an error.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), c.code);
    EXPECT_THAT(r.status().message(), HasSubstr(c.message));
  }
  // Null is tested outside the table because the helper above always builds a response.
  auto null = BuildFromRestResponse(nullptr);
  EXPECT_EQ(null.status().code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(null.status().message(), "RestResponse argument passed in is null");
  // The metadata carries the name of the function that made the error, so renaming
  // BuildFromRestResponse means changing this text.
  EXPECT_EQ(null.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "BuildFromRestResponse");
}

TEST(TarnwellHttpResponseTest, SuccessKeepsStatusHeadersAndWholeBody) {
  // The headers go in as b, a, a. A multimap sorts by key and keeps equal keys in insertion order,
  // so the expected sequence is a:1, a:3, b:2; the repeated header must not be merged or dropped.
  auto r = Build(204, "", {{"b", "2"}, {"a", "1"}, {"a", "3"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->http_status_code, 204);
  EXPECT_THAT(r->http_headers,
              ElementsAre(Pair("a", "1"), Pair("a", "3"), Pair("b", "2")));
  EXPECT_EQ(r->payload, "");

  // Larger than the 1 MiB read chunk.
  std::string big(2 * 1024 * 1024 + 17, 'x');
  // The body is 2097169 bytes: two full chunks and a remainder of 17. A reader that stopped after
  // the first chunk or lost the short last one would fail the comparison.
  auto large = Build(200, big);
  ASSERT_TRUE(large.ok());
  EXPECT_EQ(large->payload, big);
}

TEST(TarnwellHttpResponseTest, DebugStringRedactsThePayload) {
  TarnwellHttpResponse r;
  r.http_status_code = 200;
  r.http_headers = {{"content-type", "application/json"}};
  r.payload = "secret body";
  TracingOptions options;
  auto text = r.DebugString("resp", options);
  // The whole text is compared, so this also fixes the one-line layout that default options give
  // and the order of the fields.
  EXPECT_EQ(text,
            R"(resp { status_code: 200 http_headers { key: "content-type" )"
            R"(value: "application/json" } payload: "REDACTED" })");
  // States the privacy rule on its own, so it still holds the line if the expected layout above is
  // edited.
  EXPECT_THAT(text, Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
