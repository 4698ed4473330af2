#include "cloud/internal/crypto/sha256_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

TEST(Sha256HashTest, PublishedVectors) {
  struct Case {
    std::string input;
    std::string hex;
  } const cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (auto const& c : cases) {
    auto const digest = Sha256Hash(c.input);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(HexEncode(digest), c.hex) << "input=" << c.input;
  }
}

TEST(Sha256HashTest, HmacRfc4231Vectors) {
  // Test case 1 (a byte key) and test case 2 (a text key).
  std::vector<std::uint8_t> const key1(20, 0x0b);
  EXPECT_EQ(
      HexEncode(HmacSha256(key1, "Hi There")),
      "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(
      HexEncode(HmacSha256("Jefe", "what do ya want for nothing?")),
      "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A previous HMAC used as the next key, as request signers chain them.
  auto const first = HmacSha256("Jefe", "what do ya want for nothing?");
  auto const chained = HmacSha256(first, "next");
  EXPECT_EQ(chained.size(), 32u);
  EXPECT_NE(chained, first);
  // An empty key is a valid key.
  EXPECT_EQ(
      HexEncode(HmacSha256("", "")),
      "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(Sha256HashTest, HexEncode) {
  std::vector<std::uint8_t> const bytes = {0x00, 0xAB, 0xFF};
  EXPECT_EQ(HexEncode(bytes), "00abff");
  EXPECT_EQ(HexEncode(std::vector<std::uint8_t>{}), "");
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
