/*
 * Checks the transcoders with tables of well-formed and ill-formed text, and the ODBC-facing
 * functions for their handling of lengths, terminators and null pointers. Well-formed rows are
 * converted in both directions. Ill-formed rows go one way only, because a replacement character
 * cannot be turned back into the bad input.
 */
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The same text in both encodings; each side serves as input for one direction and as expected
// result for the other.
struct TranscodeCase {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// Well-formed text: both directions must give the other side exactly.
class WellFormedTest : public ::testing::TestWithParam<TranscodeCase> {};

TEST_P(WellFormedTest, RoundTripsExactly) {
  EXPECT_EQ(TranscodeUtf8ToUtf16(GetParam().utf8), GetParam().utf16);
  EXPECT_EQ(TranscodeUtf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// The rows cover each encoded length and its upper edges: U+FFFF is the last single unit, and
// U+10FFFF becomes DBFF DFFF. Texts with an embedded zero are given an explicit size, since a
// string built from a bare literal pointer would stop at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormedTest,
    ::testing::Values(
        TranscodeCase{"Empty", "", u""},
        TranscodeCase{"Ascii", "SELECT 1", u"SELECT 1"},
        TranscodeCase{"EmbeddedZero", std::string("a\0b", 3),
                      std::u16string(u"a\0b", 3)},
        TranscodeCase{"TwoByte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        TranscodeCase{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
        TranscodeCase{"LastBmp", "\xEF\xBF\xBF", u"\uFFFF"},
        TranscodeCase{"SurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        TranscodeCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        TranscodeCase{"Mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
                      u"a\u00E9\u20AC\U0001F600z"}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the UTF-16 side is the repaired result, not an equivalent of the input.
struct IllFormedUtf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

class IllFormedUtf8Test : public ::testing::TestWithParam<IllFormedUtf8Case> {
};

TEST_P(IllFormedUtf8Test, ReplacesMaximalSubparts) {
  EXPECT_EQ(TranscodeUtf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// The number of replacements shows where decoding gave up. In E0 80 AF the 80 is below the A0 that
// E0 demands, so the lead fails alone and the other two bytes are strays: three replacements. E2
// 82 at the end is a valid start that was cut short, so both bytes share one. A byte that breaks a
// sequence is kept, like the "z" after F0 9F 98.
INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormedUtf8Test,
    ::testing::Values(
        IllFormedUtf8Case{"LoneFF", "\xFF", u"\uFFFD"},
        IllFormedUtf8Case{"StrayContinuation", "a\x80z", u"a\uFFFDz"},
        IllFormedUtf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        IllFormedUtf8Case{"OverlongThreeByte", "\xE0\x80\xAF",
                          u"\uFFFD\uFFFD\uFFFD"},
        IllFormedUtf8Case{"OverlongFourByte", "\xF0\x80\x80\xAF",
                          u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        IllFormedUtf8Case{"EncodedSurrogate", "\xED\xA0\x80",
                          u"\uFFFD\uFFFD\uFFFD"},
        IllFormedUtf8Case{"AboveMaximum", "\xF4\x90\x80\x80",
                          u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        IllFormedUtf8Case{"FiveByteLead", "\xF8\x88\x80\x80\x80",
                          u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        IllFormedUtf8Case{"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
        IllFormedUtf8Case{"TruncatedBeforeAscii", "\xF0\x9F\x98z",
                          u"\uFFFDz"},
        IllFormedUtf8Case{"TruncatedBeforeLead", "\xE2\x82\xC3\xA9",
                          u"\uFFFD\u00E9"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IllFormedUtf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

class IllFormedUtf16Test
    : public ::testing::TestWithParam<IllFormedUtf16Case> {};

TEST_P(IllFormedUtf16Test, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(TranscodeUtf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormedUtf16Test,
    ::testing::Values(
        IllFormedUtf16Case{"LoneHigh", std::u16string(1, 0xD800),
                           "\xEF\xBF\xBD"},
        IllFormedUtf16Case{"LoneLow", std::u16string(1, 0xDC00),
                           "\xEF\xBF\xBD"},
        IllFormedUtf16Case{"HighThenAscii", std::u16string{0xD83D, u'a'},
                           "\xEF\xBF\xBD" "a"},
        IllFormedUtf16Case{"ReversedPair", std::u16string{0xDE00, 0xD83D},
                           "\xEF\xBF\xBD\xEF\xBF\xBD"},
        IllFormedUtf16Case{"HighHighLow",
                           std::u16string{0xD83D, 0xD83D, 0xDE00},
                           "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies the text into a buffer of the ODBC character type and adds the terminator that SQL_NTS
// relies on. The vector owns the buffer, so the caller must keep it in a variable while using
// data().
std::vector<SQLWCHAR> Wide(std::u16string_view text) {
  std::vector<SQLWCHAR> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// The length is passed on as it stands, so it may be SQL_NTS or shorter than the text.
struct Utf16ToUtf8Case {
  const char* name;
  std::u16string text;  // the terminator is appended
  SQLINTEGER length;
  std::string expected;
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf16ToUtf8Case> {};

TEST_P(Utf16ToUtf8Test, HonoursLength) {
  auto text = Wide(GetParam().text);
  auto result = Utf16ToUtf8(text.data(), GetParam().length);
  // Stops the test on failure, before the value is read. The second function is held to the same
  // results as the first.
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, GetParam().expected);
  EXPECT_EQ(*TwConvertSQLWCHARToString(text.data(), GetParam().length),
            GetParam().expected);
}

// Lengths count 16-bit units, not characters: the emoji needs 2, and a length of 1 cuts the pair
// and leaves a lone high surrogate to be replaced. An embedded zero ends the text only with
// SQL_NTS.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8Test,
    ::testing::Values(
        Utf16ToUtf8Case{"ZeroIsEmpty", u"ab", 0, ""},
        Utf16ToUtf8Case{"ExplicitLength", u"ab", 1, "a"},
        Utf16ToUtf8Case{"Nts", u"ab", SQL_NTS, "ab"},
        Utf16ToUtf8Case{"NtsStopsAtEmbeddedZero", std::u16string(u"ab\0cd", 5),
                        SQL_NTS, "ab"},
        Utf16ToUtf8Case{"ExplicitLengthKeepsEmbeddedZero",
                        std::u16string(u"ab\0cd", 5), 5,
                        std::string("ab\0cd", 5)},
        Utf16ToUtf8Case{"ExplicitLengthKeepsLeadingZero",
                        std::u16string(u"\0ab", 3), 3, std::string("\0ab", 3)},
        Utf16ToUtf8Case{"PairCountsTwo", u"\U0001F600x", 2,
                        "\xF0\x9F\x98\x80"},
        Utf16ToUtf8Case{"LengthSplitsPair", u"\U0001F600", 1, "\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// SQL_NTS would make the function look for a terminator, so the null check has to come before the
// text is read.
TEST(Utf16ToUtf8Test, NullTextIsAnError) {
  auto result = Utf16ToUtf8(nullptr, SQL_NTS);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY000");
  EXPECT_EQ(result.record()->message, "in_str string is empty/Null");
}

TEST(Utf16ToUtf8Test, NegativeLengthOtherThanNtsIsAnError) {
  auto text = Wide(u"ab");
  // SQL_NTS is -3, so -1 is an ordinary invalid length. The text is valid here, which leaves the
  // length as the only cause of the error.
  auto result = Utf16ToUtf8(text.data(), -1);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY090");
}

TEST(Utf8ToUtf16Test, ConvertsExactlyTheGivenBytes) {
  const char text[] = "a\0b\xFF";
  // The array holds five bytes with its terminator. A count of 4 leaves that one out but takes in
  // the embedded zero and the ill-formed FF.
  auto result = Utf8ToUtf16(text, 4);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, std::u16string(u"a\0b\uFFFD", 4));
  EXPECT_EQ(*Utf8ToUtf16(text, 0), u"");
}

TEST(Utf8ToUtf16Test, NullBytesWithCountAreAnError) {
  // The count must not be zero, as a null pointer with no bytes is accepted as the empty text.
  auto result = Utf8ToUtf16(nullptr, 3);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->sql_state, "HY000");
  EXPECT_EQ(result.record()->message,
            "Error determining buffer size while converting string to wstring");
}

// Unlike a null pointer with a byte count, a null C string counts as the empty text.
TEST(Utf8CStringToUtf16Test, NullIsEmptyAndTextStopsAtTerminator) {
  auto null_result = Utf8CStringToUtf16(nullptr);
  ASSERT_TRUE(null_result.ok());
  EXPECT_EQ(*null_result, u"");
  // A successful result carries no diagnostic record, so the null pointer does not leave a warning
  // either.
  EXPECT_FALSE(null_result.record().has_value());
  EXPECT_EQ(*Utf8CStringToUtf16("h\xC3\xA9"), u"h\u00E9");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
