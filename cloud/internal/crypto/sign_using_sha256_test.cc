#include "cloud/internal/crypto/sign_using_sha256.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::CorruptPem;
using ::korvel::cloud::testing_util::TestEcP256Key;
using ::korvel::cloud::testing_util::TestEcP256KeySec1Pem;
using ::korvel::cloud::testing_util::TestEcP384KeyPkcs8Pem;
using ::korvel::cloud::testing_util::TestEcP384KeySec1Pem;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::korvel::cloud::testing_util::TestRsaKeyPkcs1Pem;
using ::korvel::cloud::testing_util::VerifySha256Signature;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string FunctionOf(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto it = metadata.find("kvtool-cpp.source.function");
  return it == metadata.end() ? std::string() : it->second;
}

TEST(SignUsingSha256Test, Rs256VerifiesAndIsDeterministic) {
  std::string const text = "the text to sign";
  auto first = SignUsingSha256(text, TestRsaKey().private_pem);
  ASSERT_TRUE(first.ok()) << first.status();
  EXPECT_EQ(first->size(), 256u);
  EXPECT_TRUE(VerifySha256Signature(TestRsaKey().public_pem, text, *first));
  EXPECT_FALSE(
      VerifySha256Signature(TestRsaKey().public_pem, text + "x", *first));

  auto second = SignUsingSha256(text, TestRsaKey().private_pem,
                                JwtSigningAlgorithm::kRs256);
  ASSERT_TRUE(second.ok()) << second.status();
  EXPECT_EQ(*first, *second);
}

TEST(SignUsingSha256Test, Es256VerifiesInBothKeyForms) {
  std::string const text = "the text to sign";
  for (auto const* pem : {&TestEcP256Key().private_pem,
                          &TestEcP256KeySec1Pem()}) {
    auto signature = SignUsingSha256(text, *pem, JwtSigningAlgorithm::kEs256);
    ASSERT_TRUE(signature.ok()) << signature.status();
    EXPECT_EQ(signature->size(), 64u);
    EXPECT_TRUE(
        VerifySha256Signature(TestEcP256Key().public_pem, text, *signature));
    EXPECT_FALSE(VerifySha256Signature(TestEcP256Key().public_pem,
                                       text + "x", *signature));
  }
}

TEST(SignUsingSha256Test, RefusedKeys) {
  struct Case {
    std::string name;
    std::string pem;
    JwtSigningAlgorithm algorithm;
    std::string prefix;
    std::string function;
  } const cases[] = {
      {"not PEM", "not a key", JwtSigningAlgorithm::kRs256,
       "Invalid ServiceAccountCredentials - could not parse PEM to get "
       "private key: ",
       "DecodePem"},
      {"corrupt PEM", CorruptPem(), JwtSigningAlgorithm::kRs256,
       "Invalid ServiceAccountCredentials - could not parse PEM to get "
       "private key: ",
       "DecodePem"},
      {"PKCS#1 RSA", TestRsaKeyPkcs1Pem(), JwtSigningAlgorithm::kRs256,
       "Invalid ServiceAccountCredentials - could not parse PKCS#8 to get "
       "private key: ",
       "GetCngPrivateKeyBlobFromPkcsBuffer"},
      {"EC with RS256", TestEcP256Key().private_pem,
       JwtSigningAlgorithm::kRs256,
       "Invalid ServiceAccountCredentials - not an RSA key, algorithm is: "
       "1.2.840.10045.2.1",
       "GetCngPrivateKeyBlobFromPkcsBuffer"},
      {"RSA with ES256", TestRsaKey().private_pem,
       JwtSigningAlgorithm::kEs256,
       "Invalid ServiceAccountCredentials - not a P-256 EC key, algorithm "
       "is: 1.2.840.113549.1.1.1",
       "GetEcP256PrivateKey"},
      {"P-384 PKCS#8 with ES256", TestEcP384KeyPkcs8Pem(),
       JwtSigningAlgorithm::kEs256,
       "Invalid ServiceAccountCredentials - not a P-256 EC key, algorithm "
       "is: 1.3.132.0.34",
       "GetEcP256PrivateKey"},
      {"P-384 SEC1 with ES256", TestEcP384KeySec1Pem(),
       JwtSigningAlgorithm::kEs256,
       "Invalid ServiceAccountCredentials - not a P-256 EC key, algorithm "
       "is: 1.3.132.0.34",
       "GetEcP256PrivateKey"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto signature = SignUsingSha256("text", c.pem, c.algorithm);
    ASSERT_FALSE(signature.ok());
    EXPECT_EQ(signature.status().code(), StatusCode::kInvalidArgument);
    EXPECT_THAT(signature.status().message(), StartsWith(c.prefix));
    EXPECT_EQ(FunctionOf(signature.status()), c.function);
    EXPECT_EQ(signature.status().error_info().domain(), "kvtool-cpp");
    // Validation refuses the key with the very status signing gives.
    auto const validated = ValidateSigningKey(c.pem, c.algorithm);
    EXPECT_EQ(validated, signature.status());
    EXPECT_EQ(FunctionOf(validated), c.function);
  }
}

TEST(SignUsingSha256Test, ValidationLeavesTheRsaBodyToSigning) {
  // A PKCS#8 structure of algorithm rsaEncryption around three bytes that
  // are no RSA key.
  std::string const pem =
      "-----BEGIN PRIVATE KEY-----\n"
      "MBcCAQAwDQYJKoZIhvcNAQEBBQAEAwECAw==\n"
      "-----END PRIVATE KEY-----\n";
  EXPECT_TRUE(ValidateSigningKey(pem).ok());
  auto signature = SignUsingSha256("text", pem);
  ASSERT_FALSE(signature.ok());
  EXPECT_THAT(signature.status().message(),
              StartsWith("Invalid ServiceAccountCredentials - could not "
                         "decode RSA key: "));
}

TEST(SignUsingSha256Test, ValidateSigningKeyAcceptsUsableKeys) {
  EXPECT_TRUE(ValidateSigningKey(TestRsaKey().private_pem).ok());
  for (auto const* pem : {&TestEcP256Key().private_pem,
                          &TestEcP256KeySec1Pem()}) {
    auto const status = ValidateSigningKey(*pem, JwtSigningAlgorithm::kEs256);
    EXPECT_TRUE(status.ok()) << status;
  }
}

TEST(SignUsingSha256Test, CryptoErrorsCarryTheirCode) {
  auto signature = SignUsingSha256("text", TestRsaKeyPkcs1Pem());
  ASSERT_FALSE(signature.ok());
  EXPECT_THAT(signature.status().message(), HasSubstr(" (error code "));
  // The failure leaves nothing behind for the next caller on this thread.
  auto ok = SignUsingSha256("text", TestRsaKey().private_pem);
  EXPECT_TRUE(ok.ok()) << ok.status();
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
