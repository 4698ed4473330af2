// The refresh under the lock is also run under ThreadSanitizer.
#include "cloud/internal/oauth2_cached_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "testing/client/mock_credentials.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::MockCredentials;
using ::testing::_;
using ::testing::Return;
using std::chrono::seconds;

auto const kStart = std::chrono::system_clock::time_point(seconds(1000000));

Status Unavailable() { return Status(StatusCode::kUnavailable, "try again"); }

TEST(CachedCredentialsTest, ReusesTheTokenUntilTheMargin) {
  auto mock = std::make_shared<MockCredentials>();
  AccessToken const first{"first", kStart + seconds(3600)};
  AccessToken const second{"second", kStart + seconds(7200)};
  EXPECT_CALL(*mock, GetToken(kStart)).WillOnce(Return(first));
  EXPECT_CALL(*mock, GetToken(kStart + seconds(3300)))
      .WillOnce(Return(second));
  CachedCredentials cache(mock);

  struct Step {
    std::chrono::system_clock::time_point now;
    std::string token;
  } const steps[] = {
      {kStart, "first"},  // the first call always fetches
      {kStart + seconds(1), "first"},
      {kStart + seconds(3299), "first"},
      {kStart + seconds(3300), "second"},  // exactly 300 s left: refresh
      {kStart + seconds(3301), "second"},
  };
  for (auto const& s : steps) {
    auto token = cache.GetToken(s.now);
    ASSERT_TRUE(token.ok()) << token.status();
    EXPECT_EQ(token->token, s.token);
  }
}

TEST(CachedCredentialsTest, FailedRefreshes) {
  auto mock = std::make_shared<MockCredentials>();
  CachedCredentials cache(mock);
  // The first call fails: the empty cache has long expired.
  EXPECT_CALL(*mock, GetToken(kStart)).WillOnce(Return(Unavailable()));
  EXPECT_EQ(cache.GetToken(kStart).status(), Unavailable());

  AccessToken const token{"t", kStart + seconds(3600)};
  EXPECT_CALL(*mock, GetToken(kStart + seconds(1))).WillOnce(Return(token));
  EXPECT_EQ(*cache.GetToken(kStart + seconds(1)), token);

  // Within the margin a failed refresh returns the still valid token ...
  EXPECT_CALL(*mock, GetToken(kStart + seconds(3500)))
      .WillOnce(Return(Unavailable()));
  EXPECT_EQ(*cache.GetToken(kStart + seconds(3500)), token);
  // ... and from its expiration on the failure.
  EXPECT_CALL(*mock, GetToken(kStart + seconds(3600)))
      .WillOnce(Return(Unavailable()));
  EXPECT_EQ(cache.GetToken(kStart + seconds(3600)).status(), Unavailable());
}

TEST(CachedCredentialsTest, ShortLivedTokenRefreshesNextTime) {
  auto mock = std::make_shared<MockCredentials>();
  AccessToken const short_lived{"short", kStart + seconds(100)};
  EXPECT_CALL(*mock, GetToken(_))
      .Times(2)
      .WillRepeatedly(Return(short_lived));
  CachedCredentials cache(mock);
  EXPECT_EQ(*cache.GetToken(kStart), short_lived);
  EXPECT_EQ(*cache.GetToken(kStart + seconds(1)), short_lived);
}

TEST(CachedCredentialsTest, ForwardsTheOtherOperations) {
  auto mock = std::make_shared<MockCredentials>();
  EXPECT_CALL(*mock, AccountEmail()).WillOnce(Return("a@b.test"));
  EXPECT_CALL(*mock, KeyId()).WillOnce(Return("kid"));
  EXPECT_CALL(*mock, universe_domain()).WillOnce(Return("u.test"));
  EXPECT_CALL(*mock, universe_domain(_)).WillOnce(Return("uo.test"));
  EXPECT_CALL(*mock, project_id()).WillOnce(Return("p"));
  EXPECT_CALL(*mock, project_id(_)).WillOnce(Return(Unavailable()));
  EXPECT_CALL(*mock, SignBlob(_, "blob"))
      .WillOnce(Return(std::vector<std::uint8_t>{1, 2}));
  EXPECT_CALL(*mock, AllowedLocationsRequest())
      .WillOnce(Return(ServiceAccountAllowedLocationsRequest{"a@b.test"}));
  CachedCredentials cache(mock);
  EXPECT_EQ(cache.AccountEmail(), "a@b.test");
  EXPECT_EQ(cache.KeyId(), "kid");
  EXPECT_EQ(*cache.universe_domain(), "u.test");
  EXPECT_EQ(*cache.universe_domain(Options{}), "uo.test");
  EXPECT_EQ(*cache.project_id(), "p");
  EXPECT_EQ(cache.project_id(Options{}).status(), Unavailable());
  EXPECT_EQ(*cache.SignBlob(std::nullopt, "blob"),
            (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(cache.AllowedLocationsRequest().index(), 1u);
}

TEST(CachedCredentialsTest, ConcurrentCallersShareOneFetch) {
  auto mock = std::make_shared<MockCredentials>();
  AccessToken const token{"t", kStart + seconds(3600)};
  EXPECT_CALL(*mock, GetToken(_)).WillOnce(Return(token));
  CachedCredentials cache(mock);

  constexpr int kThreads = 16;
  std::promise<void> start;
  auto go = start.get_future().share();
  std::vector<std::future<StatusOr<AccessToken>>> results;
  for (int i = 0; i != kThreads; ++i) {
    results.push_back(std::async(std::launch::async, [&cache, go] {
      go.wait();
      return cache.GetToken(kStart);
    }));
  }
  start.set_value();
  for (auto& r : results) {
    auto t = r.get();
    ASSERT_TRUE(t.ok()) << t.status();
    EXPECT_EQ(*t, token);
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
