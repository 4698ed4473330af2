/*
 * Puts a mock behind LoggingCredentials and compares the captured log with the text expected for
 * each call. The mock's answers also show that results pass through unchanged. Message wording is
 * part of what is tested, so a change to a log line has to be made here too.
 */
#include "cloud/internal/oauth2_logging_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/mock_credentials.h"
#include "testing/client/scoped_log.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::MockCredentials;
using ::korvel::cloud::testing_util::ScopedLog;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Return;
using ::testing::StartsWith;
using std::chrono::seconds;

// A fixed time keeps the logged durations exact; with the real clock, "5s ago" would depend on
// when the test runs.
auto const kNow = std::chrono::system_clock::time_point(seconds(1000000));

TEST(LoggingCredentialsTest, GetTokenLines) {
  auto mock = std::make_shared<MockCredentials>();
  std::string const long_token(100, 'x');
  // The answers are used up in order, one for each GetToken call: a valid token, one that expired
  // 5 s ago and an error. Matching on kNow also proves that the caller's time is passed on as it
  // is.
  EXPECT_CALL(*mock, GetToken(kNow))
      .WillOnce(Return(AccessToken{long_token, kNow + seconds(3600)}))
      .WillOnce(Return(AccessToken{"old", kNow - seconds(5)}))
      .WillOnce(Return(Status(StatusCode::kUnavailable, "try again")));
  LoggingCredentials creds("refresh", TracingOptions{}, mock);
  ScopedLog log;

  auto t1 = creds.GetToken(kNow);
  ASSERT_TRUE(t1.ok());
  // The caller gets all 100 characters, although the log line checked below shows 32.
  EXPECT_EQ(t1->token, long_token);
  EXPECT_TRUE(creds.GetToken(kNow).ok());
  EXPECT_EQ(creds.GetToken(kNow).status().code(), StatusCode::kUnavailable);

  auto const records = log.ExtractRecords();
  ASSERT_EQ(records.size(), 3u);
  for (auto const& r : records) {
    EXPECT_EQ(r.severity, Severity::kDebug);
    EXPECT_EQ(r.function, "GetToken");
  }
  // "token=" appears twice because the log line writes it once and the printed AccessToken begins
  // with it again.
  EXPECT_THAT(records[0].message,
              StartsWith("GetToken(refresh), token=token=<" +
                         std::string(32, 'x') + ">, expiration="));
  EXPECT_THAT(records[0].message, HasSubstr(", token will expire in 1h"));
  EXPECT_THAT(records[1].message, StartsWith("GetToken(refresh), token=token=<old>"));
  EXPECT_THAT(records[1].message, HasSubstr(", token expired 5s ago"));
  // Compared whole, so a failed call is shown to log its status and nothing about a token.
  EXPECT_EQ(records[2].message,
            "GetToken(refresh) failed UNAVAILABLE: try again");
}

// Both overloads of universe_domain and project_id have their own expectation, met by exactly one
// call, so forwarding one overload to the other would fail the test. SignBlob is called twice,
// with and without an account, and therefore uses WillRepeatedly.
TEST(LoggingCredentialsTest, SignBlobAndForwardedOperations) {
  auto mock = std::make_shared<MockCredentials>();
  EXPECT_CALL(*mock, SignBlob(_, _))
      .WillRepeatedly(Return(std::vector<std::uint8_t>{7}));
  EXPECT_CALL(*mock, AccountEmail()).WillOnce(Return("a@b.test"));
  EXPECT_CALL(*mock, KeyId()).WillOnce(Return("kid"));
  EXPECT_CALL(*mock, universe_domain()).WillOnce(Return("u.test"));
  EXPECT_CALL(*mock, universe_domain(_)).WillOnce(Return("u.test"));
  EXPECT_CALL(*mock, project_id()).WillOnce(Return("p"));
  EXPECT_CALL(*mock, project_id(_)).WillOnce(Return("p"));
  EXPECT_CALL(*mock, AllowedLocationsRequest())
      .WillOnce(Return(AllowedLocationsRequest{}));
  LoggingCredentials creds("cached", TracingOptions{}, mock);
  ScopedLog log;

  std::string const blob(200, 'b');
  EXPECT_EQ(*creds.SignBlob(std::nullopt, blob), std::vector<std::uint8_t>{7});
  EXPECT_TRUE(creds.SignBlob(std::string("sa@x.test"), "short").ok());
  EXPECT_EQ(creds.AccountEmail(), "a@b.test");
  EXPECT_EQ(creds.KeyId(), "kid");
  EXPECT_EQ(*creds.universe_domain(), "u.test");
  EXPECT_EQ(*creds.universe_domain(Options{}), "u.test");
  EXPECT_EQ(*creds.project_id(), "p");
  EXPECT_EQ(*creds.project_id(Options{}), "p");
  EXPECT_EQ(creds.AllowedLocationsRequest().index(), 0u);

  // ElementsAre demands these nine lines and no others, in call order. The 200-character blob is
  // cut to 128 characters plus a marker, while "short" is logged whole and without one.
  EXPECT_THAT(
      log.ExtractLines(),
      ElementsAre("SignBlob(cached), signing_service_account=<not set>, "
                  "string_to_sign=" +
                      std::string(128, 'b') + "...<truncated>...",
                  "SignBlob(cached), signing_service_account=sa@x.test, "
                  "string_to_sign=short",
                  "AccountEmail(cached)", "KeyId(cached)",
                  "universe_domain(cached)", "universe_domain(cached)",
                  "project_id(cached)", "project_id(cached)",
                  "AllowedLocationsRequest(cached)"));
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
