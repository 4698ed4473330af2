#include "cloud/internal/crypto/parse_service_account_p12_file.h"

#include <openssl/provider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cloud/internal/crypto/sign_using_sha256.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/pki/test_key_forms.h"
#include "testing/pki/test_pki.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {
namespace {

using ::korvel::cloud::internal::kOAuth2TokenEndpoint;
using ::korvel::cloud::internal::SignUsingSha256;


using ::korvel::cloud::testing_util::MakeP12File;
using ::korvel::cloud::testing_util::P12Encryption;
using ::korvel::cloud::testing_util::P12FileSpec;
using ::korvel::cloud::testing_util::TempKeyDir;
using ::korvel::cloud::testing_util::TestPki;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::testing::StartsWith;

std::string FunctionOf(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto it = metadata.find("kvtool-cpp.source.function");
  return it == metadata.end() ? std::string() : it->second;
}

TEST(ParseServiceAccountP12FileTest, LegacyFileLoadsTheLegacyProvider) {
  TempKeyDir dir;
  P12FileSpec recipe;
  recipe.encryption = P12Encryption::kLegacy;
  auto const path = dir.Write("legacy.p12", MakeP12File(recipe));
  // The file is made in a library context of its own, so the process's
  // default context has no legacy provider until the parser loads it.
  // (It runs first in this file; an earlier parse in the process may have
  // loaded the provider already.)
  if (OSSL_PROVIDER_available(nullptr, "legacy") == 1) {
    GTEST_SKIP() << "the legacy provider is already loaded";
  }
  auto info = ParseServiceAccountP12File(path);
  ASSERT_TRUE(info.ok()) << info.status();
  EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "legacy"), 1);
}

TEST(ParseServiceAccountP12FileTest, BothEncryptionsGiveTheRecord) {
  auto const& forms = TestPki::Default().KeyForms();
  for (auto const* path : {&forms.p12_legacy_path, &forms.p12_modern_path}) {
    SCOPED_TRACE(*path);
    auto info = ParseServiceAccountP12File(*path);
    ASSERT_TRUE(info.ok()) << info.status();
    EXPECT_EQ(info->client_email, forms.service_account_id);
    EXPECT_EQ(info->client_email.size(), 21u);
    EXPECT_EQ(info->private_key_id, "--unknown--");
    EXPECT_EQ(info->token_uri, kOAuth2TokenEndpoint);
    EXPECT_FALSE(info->enable_self_signed_jwt);
    EXPECT_FALSE(info->scopes.has_value());
    EXPECT_FALSE(info->subject.has_value());
    EXPECT_FALSE(info->universe_domain.has_value());
    EXPECT_FALSE(info->project_id.has_value());
    EXPECT_THAT(info->private_key, StartsWith("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(info->private_key.back(), '\n');

    // The exported key is the original one: RSA signatures are
    // deterministic, so both sign the same text to the same bytes.
    auto from_p12 = SignUsingSha256("some text", info->private_key);
    auto original = SignUsingSha256("some text", forms.rsa_pkcs8_pem);
    ASSERT_TRUE(from_p12.ok()) << from_p12.status();
    ASSERT_TRUE(original.ok()) << original.status();
    EXPECT_EQ(*from_p12, *original);
  }
}

TEST(ParseServiceAccountP12FileTest, Failures) {
  TempKeyDir dir;
  auto const& forms = TestPki::Default().KeyForms();
  P12FileSpec dash_in_cn;
  dash_in_cn.common_name = "1234-5678";

  struct Case {
    std::string name;
    std::string path;
    std::string prefix;
    std::string function;
  } const cases[] = {
      {"missing file", dir.path() + "/missing.p12", "Cannot open PKCS#12 file (",
       "OpenP12File"},
      {"directory", dir.path(), "Cannot read PKCS#12 file (", "OpenP12File"},
      {"JSON file", dir.Write("key.json", R"({"type": "service_account"})"),
       "Cannot parse PKCS#12 file (", "OpenP12File"},
      {"wrong password", forms.p12_wrong_password_path,
       "Cannot parse PKCS#12 file (", "OpenP12File"},
      {"letter in CN", forms.p12_letter_cn_path, "Invalid PKCS#12 file (",
       "ParseServiceAccountP12File"},
      {"dash in CN", dir.Write("dash.p12", MakeP12File(dash_in_cn)),
       "Invalid PKCS#12 file (", "ParseServiceAccountP12File"},
      {"certificate only", forms.p12_certificate_only_path,
       "No private key found in PKCS#12 file (", "GetCertificatePrivateKey"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = ParseServiceAccountP12File(c.path);
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(info.status().message(), StartsWith(c.prefix + c.path + ")"));
    EXPECT_EQ(FunctionOf(info.status()), c.function);
  }
}

TEST(ParseServiceAccountP12FileTest, IdMessageKeepsItsWording) {
  TempKeyDir dir;
  P12FileSpec recipe;
  recipe.common_name = "abc";
  auto const path = dir.Write("key.p12", MakeP12File(recipe));
  auto info = ParseServiceAccountP12File(path);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.status().message(),
            "Invalid PKCS#12 file (" + path +
                "): service account id missing or not not formatted "
                "correctly");
}

TEST(ParseServiceAccountP12FileTest, OtherPasswords) {
  TempKeyDir dir;
  P12FileSpec recipe;
  recipe.password = "another password";
  auto const path = dir.Write("key.p12", MakeP12File(recipe));
  EXPECT_TRUE(ParseServiceAccountP12File(path, "another password").ok());
  EXPECT_FALSE(ParseServiceAccountP12File(path).ok());
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
