/*
 * Checks credentials that hold a fixed answer: a given access token, no identity at all, an API
 * key or a stored error. The tests build them directly and compare GetToken with
 * AuthenticationHeader, since the two can differ: the API key shows up in the header while its
 * token stays empty. The fixed kNow stands in for the clock, so expirations compare exactly.
 */
#include "cloud/internal/oauth2_error_credentials.h"

#include <gtest/gtest.h>

#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "cloud/internal/oauth2_anonymous_credentials.h"
#include "cloud/internal/oauth2_api_key_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using std::chrono::seconds;
auto const kNow = std::chrono::system_clock::time_point(seconds(1000000));

// The four kinds that never talk to a server.
TEST(FixedCredentialsTest, AccessTokenIsReturnedEvenWhenExpired) {
  // The token ended 3600 seconds before kNow, yet both calls still hand it out: the expiration is
  // data here, not a condition.
  AccessToken const expired{"token", kNow - seconds(3600)};
  AccessTokenCredentials creds(expired);
  EXPECT_EQ(*creds.GetToken(kNow), expired);
  auto header = creds.AuthenticationHeader(kNow);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->name().name(), "authorization");
  EXPECT_EQ(header->values(), std::vector<std::string>{"Bearer token"});
}

TEST(FixedCredentialsTest, AnonymousAndApiKey) {
  AnonymousCredentials anonymous;
  // With no expiration of its own to report, the empty token takes the time passed in.
  EXPECT_EQ(*anonymous.GetToken(kNow), (AccessToken{"", kNow}));
  auto none = anonymous.AuthenticationHeader(kNow);
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  ApiKeyCredentials api_key("the-key");
  EXPECT_EQ(*api_key.GetToken(kNow), (AccessToken{"", kNow}));
  auto header = api_key.AuthenticationHeader(kNow);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->name().name(), "x-korv-api-key");
  EXPECT_EQ(header->values(), std::vector<std::string>{"the-key"});
}

TEST(FixedCredentialsTest, ErrorReportsItsStatusEverywhere) {
  auto const status =
      internal::InvalidArgumentError("bad key", KV_ERROR_INFO());
  ErrorCredentials creds(status);
  EXPECT_EQ(creds.GetToken(kNow).status(), status);
  EXPECT_EQ(creds.universe_domain().status(), status);
  EXPECT_EQ(creds.universe_domain(Options{}).status(), status);
  EXPECT_EQ(creds.AuthenticationHeader(kNow).status(), status);
  // ErrorCredentials does not override project_id, so the base class answers and the stored status
  // does not appear.
  EXPECT_EQ(creds.project_id().status().code(), StatusCode::kUnimplemented);

  // An OK status would make every result throw; it becomes an error.
  ErrorCredentials not_an_error{Status()};
  EXPECT_EQ(not_an_error.GetToken(kNow).status().code(), StatusCode::kUnknown);
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
