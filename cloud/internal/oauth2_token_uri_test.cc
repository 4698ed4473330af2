/*
 * Table tests for the two URL validators. The first table covers the strict rule and the error it
 * reports; the second runs each URL through both validators, so that a row shows where they agree
 * and where only the link-local allowance makes the difference.
 */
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
    // A refusal must name the field it was given, so that the user can find the bad value.
    if (!c.ok) {
      EXPECT_EQ(status.code(), StatusCode::kInvalidArgument);
      EXPECT_THAT(status.message(), HasSubstr("`token_uri`"));
    }
  }
}

TEST(TokenUriTest, SubjectTokenUrlsMayAlsoBeLinkLocal) {
  struct Case {
    std::string uri;
    bool token_uri;    // ValidateTokenUri
    bool subject_uri;  // ValidateSubjectTokenUri
  } const cases[] = {
      {"https://sts.example.test/token", true, true},
      {"http://127.0.0.1:8080/token", true, true},
      {"http://169.254.169.254/latest/meta-data", false, true},
      {"http://169.254.0.1/x", false, true},
      {"http://169.255.0.1/x", false, false},
      {"http://[fe80::1]/x", false, true},
      {"http://[febf::1]/x", false, true},
      {"http://[fec0::1]/x", false, false},
      {"http://metadata.example.test/x", false, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ValidateTokenUri(c.uri, "f").ok(), c.token_uri);
    auto status = ValidateSubjectTokenUri(c.uri, "credential_source.url");
    EXPECT_EQ(status.ok(), c.subject_uri) << status;
    if (!status.ok()) {
      EXPECT_THAT(status.message(), HasSubstr("`credential_source.url`"));
    }
  }
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
