#include "cloud/internal/make_jwt_assertion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "absl/strings/str_split.h"
#include "cloud/internal/base64_transforms.h"
#include "testing/pki/test_key_forms.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::CorruptPem;
using ::korvel::cloud::testing_util::TestEcP256Key;
using ::korvel::cloud::testing_util::TestRsaKey;
using ::korvel::cloud::testing_util::VerifySha256Signature;
using ::testing::StartsWith;

std::string Decode(std::string const& part) {
  auto bytes = UrlsafeBase64Decode(part);
  EXPECT_TRUE(bytes.ok()) << bytes.status();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(MakeJWTAssertionTest, CompactFormVerifies) {
  std::string const header = R"({"alg":"RS256","typ":"JWT"})";
  std::string const payload = R"({"iss":"a@b.test","n":"é"})";
  struct Key {
    JwtSigningAlgorithm algorithm;
    std::string const* private_pem;
    std::string const* public_pem;
  } const keys[] = {
      {JwtSigningAlgorithm::kRs256, &TestRsaKey().private_pem,
       &TestRsaKey().public_pem},
      {JwtSigningAlgorithm::kEs256, &TestEcP256Key().private_pem,
       &TestEcP256Key().public_pem},
  };
  for (auto const& k : keys) {
    auto jwt = MakeJWTAssertionNoThrow(header, payload, *k.private_pem,
                                       k.algorithm);
    ASSERT_TRUE(jwt.ok()) << jwt.status();
    EXPECT_EQ(std::count(jwt->begin(), jwt->end(), '.'), 2);
    EXPECT_EQ(jwt->find('='), std::string::npos);
    std::vector<std::string> parts = absl::StrSplit(*jwt, '.');
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(Decode(parts[0]), header);
    EXPECT_EQ(Decode(parts[1]), payload);
    EXPECT_TRUE(VerifySha256Signature(*k.public_pem,
                                      parts[0] + "." + parts[1],
                                      Decode(parts[2])));
  }
}

TEST(MakeJWTAssertionTest, SigningFailurePassesThrough) {
  auto jwt = MakeJWTAssertionNoThrow("{}", "{}", CorruptPem());
  ASSERT_FALSE(jwt.ok());
  EXPECT_EQ(jwt.status().code(), StatusCode::kInvalidArgument);
  EXPECT_THAT(jwt.status().message(),
              StartsWith("Invalid ServiceAccountCredentials - could not parse "
                         "PEM to get private key: "));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
