#include "cloud/internal/oauth2_service_account_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/credentials.h"
#include "cloud/internal/oauth2_universe_domain.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;

json BaseKey() {
  return json{{"type", "service_account"},
              {"client_email", "sa@project.test"},
              {"private_key", "-----BEGIN PRIVATE KEY-----\n..."},
              {"private_key_id", "key-1"},
              {"token_uri", "https://token.test/token"},
              {"universe_domain", "universe.test"},
              {"project_id", "project-1"}};
}

TEST(ParseServiceAccountCredentialsTest, FullKey) {
  auto info = ParseServiceAccountCredentials(BaseKey().dump(), "memory",
                                             "https://default.test/token");
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->client_email, "sa@project.test");
  EXPECT_EQ(info->private_key, "-----BEGIN PRIVATE KEY-----\n...");
  EXPECT_EQ(info->private_key_id, "key-1");
  EXPECT_EQ(info->token_uri, "https://token.test/token");
  EXPECT_EQ(info->universe_domain, "universe.test");
  EXPECT_EQ(info->project_id, "project-1");
  EXPECT_TRUE(info->enable_self_signed_jwt);
  EXPECT_FALSE(info->scopes.has_value());
  EXPECT_FALSE(info->subject.has_value());
}

TEST(ParseServiceAccountCredentialsTest, OptionalMembersAbsent) {
  auto key = BaseKey();
  for (auto const* name :
       {"private_key_id", "token_uri", "universe_domain", "project_id"}) {
    key.erase(name);
  }
  auto info = ParseServiceAccountCredentials(key.dump(), "memory",
                                             "https://default.test/token");
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(info->private_key_id, "");
  EXPECT_EQ(info->token_uri, "https://default.test/token");
  EXPECT_EQ(info->universe_domain, DefaultUniverseDomain());
  EXPECT_FALSE(info->project_id.has_value());
}

TEST(ParseServiceAccountCredentialsTest, Mutations) {
  std::string const prefix = "Invalid ServiceAccountCredentials, the ";
  auto missing = [&](std::string const& n) {
    return prefix + n + " field is missing on data loaded from memory";
  };
  auto empty = [&](std::string const& n) {
    return prefix + n + " field is empty on data loaded from memory";
  };
  auto not_string = [&](std::string const& n) {
    return prefix + n +
           " field is present and is not a string, on data loaded from memory";
  };
  struct Case {
    std::string name;
    std::string document;  // empty: BaseKey() with `mutate` applied
    std::function<void(json&)> mutate;
    std::string message;  // empty: success
  };
  std::vector<Case> cases = {
      {"not JSON", "{", nullptr,
       "Invalid ServiceAccountCredentials, parsing failed on data loaded "
       "from memory"},
      {"array", "[]", nullptr, missing("client_email")},
      {"number", "42", nullptr, missing("client_email")},
      {"string", R"("text")", nullptr, missing("client_email")},
      {"type first", "",
       [](json& j) {
         j["client_email"] = 7;
         j.erase("private_key");
       },
       not_string("client_email")},
      {"private_key_id empty", "", [](json& j) { j["private_key_id"] = ""; },
       ""},
  };
  for (auto const* name : {"client_email", "private_key"}) {
    std::string n = name;
    cases.push_back({n + " missing", "", [n](json& j) { j.erase(n); },
                     missing(n)});
    cases.push_back({n + " empty", "", [n](json& j) { j[n] = ""; }, empty(n)});
  }
  for (auto const* name : {"token_uri", "universe_domain", "project_id"}) {
    std::string n = name;
    cases.push_back({n + " empty", "", [n](json& j) { j[n] = ""; }, empty(n)});
  }
  for (auto const* name : {"client_email", "private_key", "private_key_id",
                           "token_uri", "universe_domain", "project_id"}) {
    std::string n = name;
    for (auto const& value : {json(12), json(nullptr), json::array(),
                              json::object(), json(true)}) {
      cases.push_back({n + " of type " + value.type_name(), "",
                       [n, value](json& j) { j[n] = value; }, not_string(n)});
    }
  }
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string document = c.document;
    if (document.empty()) {
      auto key = BaseKey();
      c.mutate(key);
      document = key.dump();
    }
    auto info = ParseServiceAccountCredentials(document, "memory",
                                               "https://default.test/token");
    if (c.message.empty()) {
      EXPECT_TRUE(info.ok()) << info.status();
      continue;
    }
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(info.status().message(), c.message);
    EXPECT_TRUE(info.status().error_info().domain().empty());
  }
}

TEST(ApplyServiceAccountOptionsTest, ScopesAndSubject) {
  ServiceAccountCredentialsInfo info;
  ApplyServiceAccountOptions(Options{}, info);
  EXPECT_FALSE(info.scopes.has_value());
  EXPECT_FALSE(info.subject.has_value());

  ApplyServiceAccountOptions(
      Options{}
          .set<ScopesOption>({"b", "a", "b"})
          .set<SubjectOption>("user@example.test"),
      info);
  ASSERT_TRUE(info.scopes.has_value());
  EXPECT_THAT(*info.scopes, ElementsAre("a", "b"));
  EXPECT_EQ(info.subject, "user@example.test");

  ApplyServiceAccountOptions(Options{}.set<ScopesOption>({}), info);
  ASSERT_TRUE(info.scopes.has_value());
  EXPECT_THAT(*info.scopes, IsEmpty());
  EXPECT_EQ(info.subject, "user@example.test");
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
