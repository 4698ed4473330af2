#include "cloud/internal/oauth2_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cloud/internal/make_status.h"
#include "cloud/internal/oauth2_universe_domain.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Return;
using rest_internal::HttpHeader;

class MockCredentials : public Credentials {
 public:
  MOCK_METHOD(StatusOr<AccessToken>, GetToken, (TimePoint), (override));
  MOCK_METHOD(StatusOr<HttpHeader>, AllowedLocationsHeader,
              (TimePoint, absl::string_view), (override));
};

// Replaces only GetToken and keeps every default.
class TokenOnly : public Credentials {
 public:
  StatusOr<AccessToken> GetToken(TimePoint) override {
    return AccessToken{"t", {}};
  }
};

class DomainOnly : public TokenOnly {
 public:
  StatusOr<std::string> universe_domain() const override { return "u.test"; }
};

TEST(Credentials, Defaults) {
  TokenOnly c;
  auto sign = c.SignBlob(std::nullopt, "x");
  EXPECT_EQ(sign.status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(sign.status().message(),
            "The current credentials cannot sign blobs locally");
  EXPECT_EQ(sign.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "SignBlob");
  EXPECT_THAT(c.AccountEmail(), IsEmpty());
  EXPECT_THAT(c.KeyId(), IsEmpty());
  EXPECT_EQ(c.universe_domain().value(), DefaultUniverseDomain());
  EXPECT_EQ(c.universe_domain(Options{}).value(), DefaultUniverseDomain());
  DomainOnly const domain_only;
  Credentials const& base = domain_only;
  EXPECT_EQ(base.universe_domain(Options{}).value(), "u.test");
  auto project = c.project_id(Options{});
  EXPECT_EQ(project.status().code(), StatusCode::kUnimplemented);
  EXPECT_EQ(project.status().message(), "unimplemented");
  EXPECT_EQ(project.status().error_info().metadata().at(
                "kvtool-cpp.source.function"),
            "project_id");
  auto locations = c.AllowedLocationsHeader({}, "e");
  EXPECT_EQ(locations.status(), StatusOr<HttpHeader>().status());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      c.AllowedLocationsRequest()));
  EXPECT_EQ(c.AuthenticationHeader({}).value(),
            HttpHeader("authorization", "Bearer t"));
  EXPECT_FALSE(DefaultUniverseDomain().empty());
}

TEST(AuthenticationHeaders, Cases) {
  auto const error = Status(StatusCode::kUnauthenticated, "no");
  struct Case {
    StatusOr<AccessToken> token;
    StatusOr<HttpHeader> locations;
    StatusOr<std::vector<HttpHeader>> expected;
  };
  Case const cases[] = {
      {AccessToken{"abc", {}}, StatusOr<HttpHeader>(),
       std::vector<HttpHeader>{HttpHeader("authorization", "Bearer abc")}},
      {AccessToken{"", {}}, StatusOr<HttpHeader>(), std::vector<HttpHeader>{}},
      {AccessToken{"abc", {}}, HttpHeader("x-allowed-locations", "l"),
       std::vector<HttpHeader>{HttpHeader("authorization", "Bearer abc"),
                               HttpHeader("x-allowed-locations", "l")}},
      {AccessToken{"abc", {}}, HttpHeader(),
       std::vector<HttpHeader>{HttpHeader("authorization", "Bearer abc")}},
      {error, HttpHeader("x-allowed-locations", "l"), error},
  };
  for (auto const& c : cases) {
    MockCredentials mock;
    auto const now = std::chrono::system_clock::now();
    EXPECT_CALL(mock, GetToken(now)).WillOnce(Return(c.token));
    if (c.token) {
      EXPECT_CALL(mock, AllowedLocationsHeader(now, absl::string_view("ep")))
          .WillOnce(Return(c.locations));
    } else {
      EXPECT_CALL(mock, AllowedLocationsHeader).Times(0);
    }
    auto r = AuthenticationHeaders(mock, now, "ep");
    ASSERT_EQ(r.status(), c.expected.status());
    if (r) {
      EXPECT_EQ(*r, *c.expected);
    }
  }
}

TEST(AccessToken, Printing) {
  auto const tp = std::chrono::system_clock::from_time_t(0);
  std::ostringstream empty;
  empty << AccessToken{"", tp};
  EXPECT_EQ(empty.str().rfind("token=<>, expiration=", 0), 0U) << empty.str();
  std::ostringstream long_token;
  long_token << AccessToken{std::string(32, 'a') + std::string(68, 'b'), tp};
  EXPECT_EQ(long_token.str().rfind("token=<" + std::string(32, 'a') + ">, ", 0),
            0U)
      << long_token.str();
  EXPECT_THAT(long_token.str(), ::testing::Not(::testing::HasSubstr("b")));
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
