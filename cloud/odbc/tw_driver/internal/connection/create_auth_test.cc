/*
 * Checks CreateAuth from plain DsnConfiguration records: how mechanism text is parsed and logged,
 * when the default roots path steps in, and that the other fields arrive unchanged. No connection
 * is opened and no credential file is needed.
 */
#include "cloud/odbc/tw_driver/internal/connection/create_auth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "testing/driver/driver_log_capture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::testing::StartsWith;

TEST(CreateAuthTest, Mechanism) {
  struct Case {
    std::string text;
    std::int32_t mechanism;
    bool logged;
  };
  // The cases sit on both sides of each rule: 2147483647 is the largest accepted value and
  // 2147483648 the first refused, "4abc" stops at the first letter, and the last case overflows
  // even 64 bits.
  const Case kCases[] = {
      {"3", 3, false},        {" 4", 4, false},
      {"4abc", 4, false},     {"+1", 1, false},
      {"-1", -1, false},      {"abc", 0, true},
      {"", 0, true},          {"2147483647", 2147483647, false},
      {"2147483648", 0, true}, {"-2147483649", 0, true},
      {"99999999999999999999999", 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // A new capture for each case keeps an error logged by one text from being counted for the
    // next.
    DriverLogCapture log;
    DsnConfiguration configuration;
    configuration.OAuthMechanism = c.text;
    EXPECT_EQ(CreateAuth(configuration).OAuthMechanism, c.mechanism);
    const auto errors = log.Texts(twlog::LogSeverity::kError);
    if (c.logged) {
      // ASSERT stops here on a wrong count, since errors[0] below needs an element.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_THAT(errors[0], StartsWith("CreateAuth:: "));
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}

TEST(CreateAuthTest, TrustedCerts) {
  DsnConfiguration configuration;
  EXPECT_EQ(CreateAuth(configuration).TrustedCerts,
            GetDefaultTrustedCertsPath());
  // The path names no real file, which shows that CreateAuth passes a given path on without
  // checking it.
  configuration.TrustedCerts = "/no/such/roots.pem";
  EXPECT_EQ(CreateAuth(configuration).TrustedCerts, "/no/such/roots.pem");
}

TEST(CreateAuthTest, CopiesEverythingElse) {
  // The texts all differ, so two swapped fields would show, and the flags are set to true because
  // false is their default. A field added to CreateAuth has to be added here by hand, in both
  // halves.
  DsnConfiguration c;
  c.KeyFilePath = "k";
  c.ByoidAudienceUrl = "a";
  c.ByoidCredentialSource = "{}";
  c.ByoidPoolUserProject = "pu";
  c.ByoidSubjectTokenType = "st";
  c.ByoidTokenUrl = "tu";
  c.QuotaProjectId = "q";
  c.UseSystemTrustStore = true;
  c.Proxy = {"h", "8080", "u", "p"};
  c.KMSKeyName = "kms";
  c.PrivateEndpointLinkUris = "TARNWELL=x";
  c.EnableKIR = true;
  c.UniverseDomain = "u.example";
  c.ServiceAccountImpersonationEmail = "sa@x";
  c.PartnerToken = "(KPN:x)";
  c.RefreshToken = "rt";
  const auto s = CreateAuth(c);
  EXPECT_EQ(s.KeyFilePath, "k");
  EXPECT_EQ(s.ByoidAudienceUrl, "a");
  EXPECT_EQ(s.ByoidCredentialSource, "{}");
  EXPECT_EQ(s.ByoidPoolUserProject, "pu");
  EXPECT_EQ(s.ByoidSubjectTokenType, "st");
  EXPECT_EQ(s.ByoidTokenUrl, "tu");
  EXPECT_EQ(s.QuotaProjectId, "q");
  EXPECT_TRUE(s.UseSystemTrustStore);
  EXPECT_TRUE(s.Proxy == c.Proxy);
  EXPECT_EQ(s.KMSKeyName, "kms");
  EXPECT_EQ(s.PrivateEndpointLinkUris, "TARNWELL=x");
  EXPECT_TRUE(s.EnableKIR);
  EXPECT_EQ(s.UniverseDomain, "u.example");
  EXPECT_EQ(s.ServiceAccountImpersonationEmail, "sa@x");
  EXPECT_EQ(s.PartnerToken, "(KPN:x)");
  EXPECT_EQ(s.RefreshToken, "rt");
}

TEST(CreateAuthTest, ExternalAccountDefaults) {
  // These values come from the member initializers of DsnConfiguration; CreateAuth only carries
  // them over.
  const auto s = CreateAuth(DsnConfiguration{});
  EXPECT_EQ(s.ByoidSubjectTokenType,
            "urn:ietf:params:oauth:token-type:id_token");
  EXPECT_EQ(s.ByoidTokenUrl, "https://sts.korvel.cloud/v1/token");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
