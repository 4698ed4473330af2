#include "cloud/internal/crypto/parse_service_account_p12_file.h"

#include <openssl/provider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cloud/internal/crypto/sign_using_sha256.h"
#include "cloud/internal/deployment_constants.h"
#include "testing/client/test_key_material.h"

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
using ::korvel::cloud::testing_util::TestRsaKey;
using ::testing::StartsWith;

std::string FunctionOf(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto it = metadata.find("kvtool-cpp.source.function");
  return it == metadata.end() ? std::string() : it->second;
}

TEST(ParseServiceAccountP12FileTest, LegacyFileLoadsTheLegacyProvider) {
  TempKeyDir dir;
  P12FileSpec spec;
  spec.encryption = P12Encryption::kLegacy;
  auto const path = dir.Write("legacy.p12", MakeP12File(spec));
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
  TempKeyDir dir;
  for (auto encryption : {P12Encryption::kLegacy, P12Encryption::kModern}) {
    P12FileSpec spec;
    spec.encryption = encryption;
    auto const path = dir.Write("key.p12", MakeP12File(spec));
    auto info = ParseServiceAccountP12File(path);
    ASSERT_TRUE(info.ok()) << info.status();
    EXPECT_EQ(info->client_email, "123456789012345678901");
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
    auto original = SignUsingSha256("some text", TestRsaKey().private_pem);
    ASSERT_TRUE(from_p12.ok()) << from_p12.status();
    ASSERT_TRUE(original.ok()) << original.status();
    EXPECT_EQ(*from_p12, *original);
  }
}

TEST(ParseServiceAccountP12FileTest, Failures) {
  TempKeyDir dir;
  auto const write_p12 = [&](std::string const& name, P12FileSpec spec) {
    return dir.Write(name, MakeP12File(spec));
  };
  P12FileSpec wrong_password;
  wrong_password.password = "not-the-password";
  P12FileSpec letter_in_cn;
  letter_in_cn.common_name = "12345678901234567890a";
  P12FileSpec dash_in_cn;
  dash_in_cn.common_name = "1234-5678";
  P12FileSpec cert_only;
  cert_only.with_key = false;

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
      {"wrong password", write_p12("wrong.p12", wrong_password),
       "Cannot parse PKCS#12 file (", "OpenP12File"},
      {"letter in CN", write_p12("letter.p12", letter_in_cn),
       "Invalid PKCS#12 file (", "ParseServiceAccountP12File"},
      {"dash in CN", write_p12("dash.p12", dash_in_cn),
       "Invalid PKCS#12 file (", "ParseServiceAccountP12File"},
      {"certificate only", write_p12("cert.p12", cert_only),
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
  P12FileSpec spec;
  spec.common_name = "abc";
  auto const path = dir.Write("key.p12", MakeP12File(spec));
  auto info = ParseServiceAccountP12File(path);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.status().message(),
            "Invalid PKCS#12 file (" + path +
                "): service account id missing or not not formatted "
                "correctly");
}

TEST(ParseServiceAccountP12FileTest, OtherPasswords) {
  TempKeyDir dir;
  P12FileSpec spec;
  spec.password = "another password";
  auto const path = dir.Write("key.p12", MakeP12File(spec));
  EXPECT_TRUE(ParseServiceAccountP12File(path, "another password").ok());
  EXPECT_FALSE(ParseServiceAccountP12File(path).ok());
}

}  // namespace
}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
