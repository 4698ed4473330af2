#include "cloud/internal/oauth2_token_uri.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::testing::HasSubstr;

TEST(TokenUriTest, HttpsOrLoopbackHttp) {
  struct Case {
    std::string uri;
    bool ok;
  } const cases[] = {
      {"https://oauth2.example.test/token", true},
      {"HTTPS://oauth2.example.test/token", true},
      {"https://203.0.113.7:8443/token", true},
      {"http://127.0.0.1:8080/token", true},
      {"http://127.1.2.3/token", true},
      {"http://localhost:1234/token", true},
      {"http://LOCALHOST/token", true},
      {"http://[::1]:9000/token", true},
      {"", false},
      {"/token", false},
      {"oauth2.example.test/token", false},
      {"http://oauth2.example.test/token", false},
      {"http://128.0.0.1/token", false},
      {"http://localhost.example.test/token", false},
      {"http://127.0.0.1.example.test/token", false},
      {"http://[::2]/token", false},
      {"ftp://127.0.0.1/token", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"not a url at all", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.uri);
    auto status = ValidateTokenUri(c.uri, "token_uri");
    EXPECT_EQ(status.ok(), c.ok) << status;
    if (!c.ok) {
      EXPECT_EQ(status.code(), StatusCode::kInvalidArgument);
      EXPECT_THAT(status.message(), HasSubstr("`token_uri`"));
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
