#include "cloud/internal/oauth2_token_response.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/handler_rest_client.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using std::chrono::seconds;

auto const kNow = std::chrono::system_clock::time_point(seconds(1000000));
constexpr char kMessage[] =
    "Could not find all required fields in response (access_token, "
    "expires_in, token_type) while trying to obtain an access token for "
    "service account credentials.";

TEST(TokenResponseTest, Bodies) {
  struct Case {
    std::string body;
    bool ok;
    std::int64_t lifetime;
  } const cases[] = {
      {R"({"access_token":"t","expires_in":3599,"token_type":"Bearer"})", true,
       3599},
      {R"({"access_token":"t","expires_in":0,"token_type":7})", true, 0},
      {R"({"access_token":"t","expires_in":2147483647,"token_type":null})",
       true, 2147483647},
      {R"({"access_token":"t","expires_in":3600})", false, 0},
      {R"({"access_token":"t","token_type":"Bearer"})", false, 0},
      {R"({"expires_in":3600,"token_type":"Bearer"})", false, 0},
      {R"({"access_token":"t","expires_in":"3600","token_type":"B"})", false,
       0},
      {R"({"access_token":"t","expires_in":3599.5,"token_type":"B"})", false,
       0},
      {R"({"access_token":"t","expires_in":1099511627776,"token_type":"B"})",
       false, 0},
      {R"({"access_token":"t","expires_in":2147483648,"token_type":"B"})",
       false, 0},
      {R"({"access_token":"t","expires_in":-1,"token_type":"B"})", false, 0},
      {R"({"access_token":7,"expires_in":3600,"token_type":"B"})", false, 0},
      {R"({"access_token":null,"expires_in":3600,"token_type":"B"})", false,
       0},
      {R"([1,2])", false, 0},
      {R"("secret-text")", false, 0},
      {"<html>not json secret-text</html>", false, 0},
      {"", false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    auto token = ParseServiceAccountRefreshResponseBody(c.body, kNow);
    ASSERT_EQ(token.ok(), c.ok) << token.status();
    if (c.ok) {
      EXPECT_EQ(token->token, "t");
      EXPECT_EQ(token->expiration, kNow + seconds(c.lifetime));
      continue;
    }
    EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
    // The fixed text alone: nothing of the body.
    EXPECT_EQ(token.status().message(), kMessage);
    EXPECT_EQ(token.status().error_info().domain(), "kvtool-cpp");
  }
}

TEST(TokenResponseTest, SharedRoutineTakesKeysMessageAndDetails) {
  char const* const keys[] = {"access_token", "expires_in"};
  auto ok = ParseAccessTokenResponse(R"({"access_token":"t","expires_in":5})",
                                     kNow, keys, "my message",
                                     KV_ERROR_INFO());
  ASSERT_TRUE(ok.ok()) << ok.status();
  EXPECT_EQ(ok->expiration, kNow + seconds(5));
  auto bad = ParseAccessTokenResponse(R"({"access_token":"t"})", kNow, keys,
                                      "my message", KV_ERROR_INFO());
  EXPECT_EQ(bad.status().message(), "my message");
  EXPECT_EQ(bad.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "TestBody");
}

TEST(TokenResponseTest, ResponsesAreReadWithALimit) {
  auto answer = [](std::string body) {
    testing_util::HandlerRestClient client(
        [body](testing_util::HttpTestRequest const&) {
          return testing_util::HttpTestResponse::Json(200, body);
        });
    rest_internal::RestContext context;
    auto response = client.Post(context, rest_internal::RestRequest("/t"),
                                rest_internal::FormData{});
    EXPECT_TRUE(response.ok());
    return ParseServiceAccountRefreshResponse(**response, kNow);
  };
  std::string const valid =
      R"({"access_token":"t","expires_in":3600,"token_type":"B"})";
  EXPECT_TRUE(answer(valid).ok());
  // Padding up to exactly 1 MiB is accepted; one byte more is refused.
  auto padded = valid;
  padded.insert(1, std::string(1024 * 1024 - valid.size(), ' '));
  EXPECT_TRUE(answer(padded).ok());
  auto too_big = answer(padded + " ");
  EXPECT_EQ(too_big.status().code(), StatusCode::kOutOfRange);
  EXPECT_THAT(too_big.status().message(), HasSubstr("the limit of 1048576 bytes"));
}

// A refusal of the token endpoint reads as the endpoint's error and its
// description, not as the JSON it came in; the status code stays the one
// of the HTTP status. Bodies of another form are the message as before.
TEST(TokenResponseTest, RefusalsAreToldInWords) {
  struct Case {
    int http_status;
    std::string body;
    StatusCode code;
    std::string message;
  } const cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"bad signature"})",
       StatusCode::kInvalidArgument, "invalid_grant: bad signature"},
      {401, R"({"error":"unauthorized_client"})", StatusCode::kUnauthenticated,
       "unauthorized_client"},
      {400, R"({"error":"invalid_grant","error_description":""})",
       StatusCode::kInvalidArgument, "invalid_grant"},
      {403, R"({"error":"access_denied","error_description":7})",
       StatusCode::kPermissionDenied, "access_denied"},
      // Not an OAuth2 error body: kept as the endpoint wrote it.
      {400, R"({"error":{"code":400,"message":"m"}})",
       StatusCode::kInvalidArgument, R"({"error":{"code":400,"message":"m"}})"},
      {400, R"({"error":""})", StatusCode::kInvalidArgument, R"({"error":""})"},
      {500, "oops", StatusCode::kUnavailable, "oops"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.body);
    testing_util::HandlerRestClient client(
        [&c](testing_util::HttpTestRequest const&) {
          return testing_util::HttpTestResponse::Json(c.http_status, c.body);
        });
    rest_internal::RestContext context;
    auto response = client.Post(context, rest_internal::RestRequest("/t"),
                                rest_internal::FormData{});
    ASSERT_TRUE(response.ok());
    auto const status = TokenEndpointErrorStatus(*std::move(response));
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), c.message);
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
