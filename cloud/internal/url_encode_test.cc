/*
 * Compares both encoders with tables of inputs and expected texts, and runs UrlEncode over each
 * possible single byte as well.
 */
#include "cloud/internal/url_encode.h"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// The input that starts with a zero byte passes its length, 4, because a string built from the
// pointer alone would stop at that byte and be empty. The lone "\xc3" shows that encoding goes by
// byte and needs no valid UTF-8.
TEST(UrlEncode, EncodesReservedAndNonPrintableBytes) {
  struct Case {
    std::string input;
    std::string expected;
  } const cases[] = {
      {"", ""},
      {"a b/c~", "a%20b%2Fc~"},
      {"AZaz09!'()*-._~", "AZaz09!'()*-._~"},
      {"\"#$%&", "%22%23%24%25%26"},
      {"+,/", "%2B%2C%2F"},
      {":;<=>?@", "%3A%3B%3C%3D%3E%3F%40"},
      {"[\\]^`{|}", "%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\xc3", "%C3"},
      {std::string("\0\x1f\x7f\xff", 4), "%00%1F%7F%FF"},
      {"projects/p/datasets/d", "projects%2Fp%2Fdatasets%2Fd"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UrlEncode(c.input), c.expected);
  }
}

TEST(UrlEncode, EveryByteIsKeptOrEncoded) {
  for (int i = 0; i < 256; ++i) {
    std::string const in(1, static_cast<char>(i));
    auto const out = UrlEncode(in);
    // std::isalnum follows the C locale and may accept bytes from 0x80 on, which the encoder never
    // keeps.
    bool const alnum = std::isalnum(i) != 0 && i < 0x80;
    bool const mark = std::string("!'()*-._~").find(static_cast<char>(i)) !=
                          std::string::npos && i != 0;
    if (alnum || mark) {
      EXPECT_EQ(out, in) << i;
    } else {
      // Must hold before the digits are parsed, since std::stoi throws on text without any. For i
      // = 47 the output "%2F" parses back to 47.
      ASSERT_EQ(out.size(), 3u) << i;
      EXPECT_EQ(out[0], '%');
      EXPECT_EQ(std::stoi(out.substr(1), nullptr, 16), i);
    }
  }
}

// "..." and "../x" show that dots are encoded only when they make up the whole value.
TEST(UrlEncodePathSegment, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string input;
    std::string expected;
  } const cases[] = {
      {"", ""},
      {"my-project_1.x~", "my-project_1.x~"},
      {"a/b", "a%2Fb"},
      {"!'()*", "%21%27%28%29%2A"},
      {"a b?c#d%", "a%20b%3Fc%23d%25"},
      {"\xc3\xa9", "%C3%A9"},
      {std::string("\0", 1), "%00"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"../x", "..%2Fx"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(UrlEncodePathSegment(c.input), c.expected);
  }
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
