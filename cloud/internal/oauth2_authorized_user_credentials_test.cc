#include "cloud/internal/oauth2_authorized_user_credentials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "cloud/internal/oauth2_universe_domain.h"
#include "testing/client/handler_rest_client.h"
#include "testing/fake_service/auth/token_endpoint.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::testing_util::FakeTokenEndpoint;
using ::korvel::cloud::testing_util::HttpTestRequest;
using ::korvel::cloud::testing_util::MakeHandlerClientFactory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using json = nlohmann::json;
using std::chrono::seconds;

auto const kNow = std::chrono::system_clock::time_point(seconds(1000000));
constexpr char kDefaultUri[] = "https://default.example.test/token";

json BaseDocument() {
  return json{{"type", "authorized_user"},
              {"client_id", "the-client"},
              {"client_secret", "the-secret"},
              {"refresh_token", "the-refresh-token"}};
}

TEST(ParseAuthorizedUserCredentialsTest, BaseDocument) {
  auto info = ParseAuthorizedUserCredentials(BaseDocument().dump(), "test",
                                             kDefaultUri);
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->client_id, "the-client");
  EXPECT_EQ(info->client_secret, "the-secret");
  EXPECT_EQ(info->refresh_token, "the-refresh-token");
  EXPECT_EQ(info->token_uri, kDefaultUri);
  EXPECT_EQ(info->universe_domain, DefaultUniverseDomain());

  auto doc = BaseDocument();
  doc["token_uri"] = "https://other.example.test/token";
  doc["universe_domain"] = "universe.test";
  info = ParseAuthorizedUserCredentials(doc.dump(), "test", kDefaultUri);
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->token_uri, "https://other.example.test/token");
  EXPECT_EQ(info->universe_domain, "universe.test");
}

TEST(ParseAuthorizedUserCredentialsTest, Mutations) {
  std::string const prefix = "Invalid AuthorizedUserCredentials, the ";
  auto missing = [&](std::string const& k) {
    return prefix + k + " field is missing on data loaded from src";
  };
  auto empty = [&](std::string const& k) {
    return prefix + k + " field is empty on data loaded from src";
  };
  auto not_string = [&](std::string const& k) {
    return prefix + k + " field is not a string on data loaded from src";
  };
  struct Case {
    std::string name;
    std::string document;  // empty: BaseDocument() with `mutate` applied
    std::function<void(json&)> mutate;
    std::string message;
  };
  std::vector<Case> cases = {
      {"not JSON", "{\"client_id\":", nullptr,
       "Invalid AuthorizedUserCredentials, parsing failed on data from src"},
      {"array", "[]", nullptr, missing("client_id")},
      {"string", R"("text")", nullptr, missing("client_id")},
      {"secret empty and refresh token missing", "",
       [](json& j) {
         j["client_secret"] = "";
         j.erase("refresh_token");
       },
       empty("client_secret")},
      {"universe_domain number", "", [](json& j) { j["universe_domain"] = 42; },
       "Invalid type for universe_domain field in credentials; expected "
       "string"},
      {"universe_domain empty", "", [](json& j) { j["universe_domain"] = ""; },
       "universe_domain field in credentials file cannot be empty"},
  };
  for (auto const* name : {"client_id", "client_secret", "refresh_token"}) {
    std::string n = name;
    cases.push_back({n + " missing", "", [n](json& j) { j.erase(n); },
                     missing(n)});
    cases.push_back({n + " empty", "", [n](json& j) { j[n] = ""; }, empty(n)});
  }
  for (auto const* name :
       {"client_id", "client_secret", "refresh_token", "token_uri"}) {
    std::string n = name;
    for (auto const& value :
         {json(12), json(nullptr), json::array(), json::object(), json(1.5)}) {
      cases.push_back({n + " of type " + value.type_name(), "",
                       [n, value](json& j) { j[n] = value; }, not_string(n)});
    }
  }
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string document = c.document;
    if (document.empty()) {
      auto doc = BaseDocument();
      c.mutate(doc);
      document = doc.dump();
    }
    auto info = ParseAuthorizedUserCredentials(document, "src", kDefaultUri);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(info.status().message(), c.message);
  }
}

class AuthorizedUserCredentialsTest : public ::testing::Test {
 protected:
  AuthorizedUserCredentialsTest() {
    endpoint_.AddUserAccount(
        {"the-client", "the-secret", "the-refresh-token"});
  }

  AuthorizedUserCredentials Make(std::string token_uri) {
    auto info = ParseAuthorizedUserCredentials(BaseDocument().dump(), "test",
                                               kDefaultUri);
    EXPECT_TRUE(info.ok());
    info->token_uri = std::move(token_uri);
    return AuthorizedUserCredentials(
        *info, Options{},
        MakeHandlerClientFactory(
            [this](HttpTestRequest const& r) {
              targets_.push_back(r.target);
              return endpoint_.Handle(r);
            },
            clients_));
  }

  FakeTokenEndpoint endpoint_;
  std::vector<std::string> targets_;
  std::shared_ptr<std::atomic<int>> clients_ =
      std::make_shared<std::atomic<int>>(0);
};

TEST_F(AuthorizedUserCredentialsTest, RefreshGrant) {
  auto creds = Make("https://oauth2.example.test/token");
  auto token = creds.GetToken(kNow);
  ASSERT_TRUE(token.ok()) << token.status();
  EXPECT_EQ(token->token, FakeTokenEndpoint::TokenText(1));
  EXPECT_EQ(token->expiration, kNow + seconds(3600));
  EXPECT_THAT(targets_, ElementsAre("https://oauth2.example.test/token"));

  auto const requests = endpoint_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rejection, "");
  EXPECT_EQ(requests[0].content_type, "application/x-www-form-urlencoded");
  EXPECT_THAT(requests[0].form,
              ElementsAre(Pair("grant_type", "refresh_token"),
                          Pair("client_id", "the-client"),
                          Pair("client_secret", "the-secret"),
                          Pair("refresh_token", "the-refresh-token")));

  // No caching here: each call is a new grant with a client of its own.
  EXPECT_EQ(creds.GetToken(kNow)->token, FakeTokenEndpoint::TokenText(2));
  EXPECT_EQ(clients_->load(), 2);
}

TEST_F(AuthorizedUserCredentialsTest, ScriptedAnswers) {
  constexpr char kFixed[] =
      "Could not find all required fields in response (access_token, "
      "expires_in, token_type) while trying to obtain an access token for "
      "service account credentials.";
  struct Case {
    FakeTokenEndpoint::Answer answer;
    StatusCode code;
    std::string message;  // exact for the fixed text, else a substring
  } const cases[] = {
      {FakeTokenEndpoint::Answer::kNoTokenType, StatusCode::kInvalidArgument,
       kFixed},
      {FakeTokenEndpoint::Answer::kExpiresInString,
       StatusCode::kInvalidArgument, kFixed},
      {FakeTokenEndpoint::Answer::kExpiresInFraction,
       StatusCode::kInvalidArgument, kFixed},
      {FakeTokenEndpoint::Answer::kExpiresInHuge, StatusCode::kInvalidArgument,
       kFixed},
      {FakeTokenEndpoint::Answer::kExpiresInNegative,
       StatusCode::kInvalidArgument, kFixed},
      {FakeTokenEndpoint::Answer::kBadRequest, StatusCode::kInvalidArgument,
       "the grant was refused as scripted"},
      {FakeTokenEndpoint::Answer::kBadGateway, StatusCode::kUnavailable,
       "502"},
  };
  auto creds = Make("https://oauth2.example.test/token");
  for (auto const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    endpoint_.SetAnswer(c.answer);
    auto token = creds.GetToken(kNow);
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.status().code(), c.code) << token.status();
    if (c.message == kFixed) {
      EXPECT_EQ(token.status().message(), c.message);
    } else {
      EXPECT_THAT(token.status().message(), HasSubstr(c.message));
      EXPECT_THAT(token.status().message(), Not(HasSubstr(kFixed)));
    }
  }
}

TEST_F(AuthorizedUserCredentialsTest, TokenUriRule) {
  struct Case {
    std::string uri;
    bool sent;
  } const cases[] = {
      {"http://127.0.0.1:9/token", true},
      {"http://localhost:9/token", true},
      {"http://oauth2.example.test/token", false},
      {"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.uri);
    targets_.clear();
    auto token = Make(c.uri).GetToken(kNow);
    EXPECT_EQ(token.ok(), c.sent) << token.status();
    EXPECT_EQ(targets_.size(), c.sent ? 1u : 0u);
    if (!c.sent) {
      EXPECT_EQ(token.status().code(), StatusCode::kInvalidArgument);
      EXPECT_THAT(token.status().message(), HasSubstr("`token_uri`"));
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
