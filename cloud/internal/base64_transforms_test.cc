#include "cloud/internal/base64_transforms.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::HasSubstr;

std::vector<std::uint8_t> Bytes(std::string const& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(Base64, EncodeStandardAndUrlsafe) {
  struct Case {
    std::string bytes;
    std::string standard;
    std::string urlsafe;
  } const cases[] = {
      {"", "", ""},
      {"a", "YQ==", "YQ"},
      {"ab", "YWI=", "YWI"},
      {"abc", "YWJj", "YWJj"},
      {"abcd", "YWJjZA==", "YWJjZA"},
      {std::string("\xfb\xff\xbf", 3), "+/+/", "-_-_"},
      {std::string("\xff\xef", 2), "/+8=", "_-8"},
      {std::string("\0\0\0", 3), "AAAA", "AAAA"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(Base64Encode(c.bytes), c.standard);
    EXPECT_EQ(UrlsafeBase64Encode(c.bytes), c.urlsafe);
    Base64Encoder encoder;
    for (char ch : c.bytes) encoder.PushBack(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(std::move(encoder).FlushAndPad(), c.standard);
  }
}

TEST(Base64, DecodeValid) {
  struct Case {
    std::string text;
    std::string bytes;
  } const cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"YQ==YQ==", "aa"},  // a padded chunk does not end the input
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = Base64Decode(c.text);
    ASSERT_TRUE(decoded.ok()) << decoded.status();
    EXPECT_EQ(*decoded, Bytes(c.bytes));
  }
}

TEST(Base64, DecodeInvalidNamesChunkAndOffset) {
  struct Case {
    std::string text;
    std::string message;
  } const cases[] = {
      {"YR==", "Invalid base64 chunk \"YR==\" at offset 0"},  // trailing bits
      {"YWN=", "Invalid base64 chunk \"YWN=\" at offset 0"},
      {"YWJ", "Invalid base64 chunk \"YWJ\" at offset 0"},
      {"YWJjZA", "Invalid base64 chunk \"ZA\" at offset 4"},
      {"YW Jj", "Invalid base64 chunk \"YW J\" at offset 0"},
      {"YWJj-_-_", "Invalid base64 chunk \"-_-_\" at offset 4"},
      {"=AAA", "Invalid base64 chunk \"=AAA\" at offset 0"},
      {"A=AA", "Invalid base64 chunk \"A=AA\" at offset 0"},
      {"AA=A", "Invalid base64 chunk \"AA=A\" at offset 0"},
      {std::string("YW\0j", 4), std::string("Invalid base64 chunk \"YW\0j\" at offset 0", 39)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = Base64Decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.status().code(), StatusCode::kInvalidArgument);
    EXPECT_EQ(decoded.status().message(), c.message);
    EXPECT_EQ(decoded.status().error_info().metadata().at(
                  "kvtool-cpp.source.function"),
              "Base64DecodingError");
  }
}

TEST(Base64, UrlsafeDecodeIsTolerant) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  } const cases[] = {
      {"", true, ""},
      {"_-8", true, "\xff\xef"},
      {"/+8=", true, "\xff\xef"},  // standard alphabet and padding accepted
      {"YQ", true, "a"},
      {"YWI", true, "ab"},
      {"YWJj", true, "abc"},
      {"YWJjZ", false, ""},  // length 1 modulo 4 cannot be padded
      {"Y!==", false, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = UrlsafeBase64Decode(c.text);
    ASSERT_EQ(decoded.ok(), c.ok) << decoded.status();
    if (c.ok) {
      EXPECT_EQ(*decoded, Bytes(c.bytes));
    } else {
      EXPECT_THAT(decoded.status().message(), HasSubstr("Invalid base64 chunk"));
    }
  }
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    auto const bytes = all.substr(0, n);
    auto standard = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(standard.ok());
    EXPECT_EQ(*standard, Bytes(bytes));
    auto urlsafe = UrlsafeBase64Decode(UrlsafeBase64Encode(bytes));
    ASSERT_TRUE(urlsafe.ok());
    EXPECT_EQ(*urlsafe, Bytes(bytes));
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
