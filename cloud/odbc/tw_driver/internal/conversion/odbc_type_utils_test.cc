/*
 * Tests the output-buffer routines by filling a buffer with a marker character, declaring a length
 * shorter than its real size, and checking what was written and what was not. Tables of cases
 * drive the narrow and wide routines; one narrow table runs through two integer widths, and the
 * two wide tables share one checking function. Separate tests cover null buffers, length limits,
 * exact messages and integers, and a last table calls the UTF-8 prefix function directly.
 */
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The marker does not occur in the test values, so finding it means that the position was not
// written.
constexpr char kFill = '#';
constexpr char16_t kWideFill = u'#';

// Each row runs with both SQLSMALLINT and SQLINTEGER lengths, so its numbers must fit the smaller
// type.
struct NarrowCase {
  const char* name;
  std::string value;
  int buffer_length;
  std::string expected_buffer;  // bytes before the terminator; "" + no
                                // terminator when `untouched`
  bool untouched;
  // The length of the whole value, not of the part that was kept: "abcdef" cut to "abc" still
  // expects 6.
  int expected_length;
  const char* expected_state;  // "" for success
};

// Both parameterized tests use this fixture, so that the short and long forms are held to the same
// buffer contents.
class StringOutputTest : public ::testing::TestWithParam<NarrowCase> {
 protected:
  // Checks the bytes written and that nothing lies past the buffer.
  void CheckBuffer(const std::vector<char>& buffer) {
    const auto& c = GetParam();
    // Here the spare bytes and the declared ones alike must still hold the marker.
    if (c.untouched) {
      for (char b : buffer) EXPECT_EQ(b, kFill);
      return;
    }
    // Guards the indexing below: the expected text and its terminator must lie inside the declared
    // length. A row with length 0 that is not marked untouched fails here.
    ASSERT_LT(c.expected_buffer.size(), static_cast<size_t>(c.buffer_length));
    EXPECT_EQ(std::string(buffer.data(), c.expected_buffer.size()),
              c.expected_buffer);
    EXPECT_EQ(buffer[c.expected_buffer.size()], '\0');
    // Starts at the declared length; the bytes between the terminator and that point are not
    // checked.
    for (size_t i = c.buffer_length; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], kFill) << "written past the buffer at " << i;
    }
  }
};

TEST_P(StringOutputTest, ShortForm) {
  const auto& c = GetParam();
  // Allocates eight bytes more than declared, so a write slightly too far lands in memory the test
  // owns and can inspect. The max keeps a negative length from reducing that spare room.
  std::vector<char> buffer(std::max(c.buffer_length, 0) + 8, kFill);
  // A start value that no row expects, which shows that the length is stored even when the call
  // returns "HY090".
  SQLSMALLINT length = -99;
  auto record = StringValueToOutputBufferResponse(
      c.value.data(), c.value.size(), buffer.data(),
      static_cast<SQLSMALLINT>(c.buffer_length), &length);
  EXPECT_EQ(record.sql_state, c.expected_state);
  EXPECT_EQ(length, c.expected_length);
  CheckBuffer(buffer);
}

TEST_P(StringOutputTest, LongForm) {
  const auto& c = GetParam();
  std::vector<char> buffer(std::max(c.buffer_length, 0) + 8, kFill);
  SQLINTEGER length = -99;
  auto record = StringValueToOutputBufferResponse(
      c.value.data(), c.value.size(), buffer.data(),
      static_cast<SQLINTEGER>(c.buffer_length), &length);
  EXPECT_EQ(record.sql_state, c.expected_state);
  EXPECT_EQ(length, c.expected_length);
  CheckBuffer(buffer);
}

// One character of three bytes, a lead and two continuation bytes, used to place a cut inside or
// just after it.
const char kEuro[] = "\xE2\x82\xAC";

// A buffer of 4 leaves three bytes for text, which is "x" and two thirds of the next character, so
// "x" alone is kept; a buffer of 5 keeps the character whole. The lambda turns each row's name
// into part of the test name, so names must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringOutputTest,
    ::testing::Values(
        NarrowCase{"Fits", "abc", 10, "abc", false, 3, ""},
        NarrowCase{"ExactFitWithTerminator", "abc", 4, "abc", false, 3, ""},
        NarrowCase{"EqualToValueLength", "abcdef", 6, "abcde", false, 6,
                   "01004"},
        NarrowCase{"Truncated", "abcdef", 4, "abc", false, 6, "01004"},
        NarrowCase{"OneByteBuffer", "abc", 1, "", false, 3, "01004"},
        NarrowCase{"ZeroLengthBuffer", "abc", 0, "", true, 3, "01004"},
        NarrowCase{"EmptyValue", "", 5, "", false, 0, ""},
        NarrowCase{"EmptyValueZeroBuffer", "", 0, "", true, 0, ""},
        NarrowCase{"NegativeBuffer", "abc", -1, "", true, 3, "HY090"},
        NarrowCase{"CutBeforeTwoByteCharacter", "ab\xC3\xA9", 4, "ab", false,
                   4, "01004"},
        NarrowCase{"CutInsideThreeByteCharacter",
                   std::string("x") + kEuro + "y", 4, "x", false, 5, "01004"},
        NarrowCase{"CutAfterThreeByteCharacter",
                   std::string("x") + kEuro + "y", 5, std::string("x") + kEuro,
                   false, 5, "01004"},
        NarrowCase{"CutInsideFourByteCharacter", "\xF0\x9F\x98\x80z", 4, "",
                   false, 5, "01004"},
        NarrowCase{"IllFormedBytesCutBytewise", "\x80\x80\x80\x80\x80", 3,
                   "\x80\x80", false, 5, "01004"}),
    [](const auto& info) { return std::string(info.param.name); });

// The declared length of 2 is too small for six bytes, yet the call succeeds, because a null
// buffer returns before sizes are compared.
TEST(StringOutputTest, NullBufferReportsFullLength) {
  SQLSMALLINT short_length = 0;
  EXPECT_TRUE(StringValueToOutputBufferResponse("abcdef", 6, nullptr,
                                                SQLSMALLINT{2}, &short_length)
                  .IsEmpty());
  EXPECT_EQ(short_length, 6);
  SQLINTEGER long_length = 0;
  EXPECT_TRUE(StringValueToOutputBufferResponse("abcdef", 6, nullptr,
                                                SQLINTEGER{2}, &long_length)
                  .IsEmpty());
  EXPECT_EQ(long_length, 6);
}

// 70000 does not fit an SQLSMALLINT and must be reported as 32767; a plain cast to 16 bits would
// give 4464. The SQLINTEGER form holds the true length.
TEST(StringOutputTest, LengthSaturatesAtOutputWidth) {
  std::string value(70000, 'x');
  std::vector<char> buffer(16, kFill);
  SQLSMALLINT short_length = 0;
  auto record = StringValueToOutputBufferResponse(
      value.data(), value.size(), buffer.data(), SQLSMALLINT{16},
      &short_length);
  EXPECT_EQ(record.sql_state, "01004");
  EXPECT_EQ(short_length, 32767);
  SQLINTEGER long_length = 0;
  StringValueToOutputBufferResponse(value.data(), value.size(), buffer.data(),
                                    SQLINTEGER{16}, &long_length);
  EXPECT_EQ(long_length, 70000);
}

TEST(StringOutputTest, MessagesAreExact) {
  char buffer[4];
  SQLSMALLINT length;
  EXPECT_EQ(StringValueToOutputBufferResponse("abcdef", 6, buffer,
                                              SQLSMALLINT{4}, &length)
                .message,
            "String data, right truncated");
  EXPECT_EQ(StringValueToOutputBufferResponse("abcdef", 6, buffer,
                                              SQLSMALLINT{-5}, &length)
                .message,
            "Buffer length is negative");
}

// The buffer and minimum lengths count characters while the expected length counts bytes, so
// "abcde" expects 10.
struct WideCase {
  const char* name;
  std::u16string value;
  int buffer_length;
  int minimum_length;
  std::u16string expected_buffer;
  bool untouched;
  SQLLEN expected_length;  // -99: not written
  const char* expected_state;
};

// Selects the routine under test, so both tables go through the same checks.
enum class WideRoutine { kPlain, kInterval };

// The value length passed is the full size of the text. The length starts at -99 and must keep
// that value in the "22003" rows, as a refusal stores nothing.
void RunWideCase(WideRoutine routine, const WideCase& c) {
  // Four spare characters past the declared length catch a write beyond the end.
  std::vector<char16_t> buffer(std::max(c.buffer_length, 0) + 4, kWideFill);
  SQLLEN length = -99;
  const auto n = static_cast<SQLINTEGER>(c.value.size());
  auto record =
      routine == WideRoutine::kPlain
          ? WStrToOutputBufferResponse(c.value, buffer.data(), c.buffer_length,
                                       n, c.minimum_length, &length)
          : WStrIntervalBufferResponse(c.value, buffer.data(), c.buffer_length,
                                       n, c.minimum_length, &length);
  EXPECT_EQ(record.sql_state, c.expected_state);
  EXPECT_EQ(length, c.expected_length);
  if (c.untouched) {
    for (char16_t u : buffer) EXPECT_EQ(u, kWideFill);
    return;
  }
  // As in the narrow check, ends the function before an index could leave the declared buffer.
  ASSERT_LT(c.expected_buffer.size(), static_cast<size_t>(c.buffer_length));
  EXPECT_EQ(std::u16string(buffer.data(), c.expected_buffer.size()),
            c.expected_buffer);
  EXPECT_EQ(buffer[c.expected_buffer.size()], 0);
  for (size_t i = c.buffer_length; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], kWideFill) << "written past the buffer at " << i;
  }
}

// The wide tests need no shared members, but each table needs its own suite name, since the two
// routines expect different results for similar input.
class WideOutputTest : public ::testing::TestWithParam<WideCase> {};
TEST_P(WideOutputTest, Plain) { RunWideCase(WideRoutine::kPlain, GetParam()); }

// With a buffer of 3, two characters are left for text and the second would be half of a surrogate
// pair, so "a" alone remains and the length is 6 bytes. A buffer of 4 has room for the pair. The
// empty value passes with a minimum of 1 because emptiness is tested first.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideOutputTest,
    ::testing::Values(
        WideCase{"Fits", u"abcde", 6, 6, u"abcde", false, 10, ""},
        WideCase{"BelowMinimum", u"abcde", 5, 6, u"", true, -99, "22003"},
        WideCase{"TruncatedAtMinimum", u"abcde", 5, 5, u"abcd", false, 10,
                 "01004"},
        WideCase{"TruncatedWithoutMinimum", u"abcde", 3, 0, u"ab", false, 10,
                 "01004"},
        WideCase{"EmptyValue", u"", 4, 1, u"", false, 0, ""},
        WideCase{"EmptyValueZeroBuffer", u"", 0, 1, u"", true, 0, ""},
        WideCase{"ZeroBufferNoMinimum", u"ab", 0, 0, u"", true, 4, "01004"},
        WideCase{"NeverSplitsPair", u"a\U0001F600", 3, 0, u"a", false, 6,
                 "01004"},
        WideCase{"KeepsWholePair", u"a\U0001F600b", 4, 0, u"a\U0001F600",
                 false, 8, "01004"}),
    [](const auto& info) { return std::string(info.param.name); });

class WideIntervalTest : public ::testing::TestWithParam<WideCase> {};
TEST_P(WideIntervalTest, Interval) {
  RunWideCase(WideRoutine::kInterval, GetParam());
}

// An empty value has no special case here: with a buffer of 1 it fits as a lone terminator, but
// with a buffer of 0 it is refused and the length stays unwritten.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideIntervalTest,
    ::testing::Values(
        WideCase{"Fits", u"abcde", 6, 6, u"abcde", false, 10, ""},
        // Where the plain routine truncates, the interval one refuses.
        WideCase{"MinimumEqualToBuffer", u"abcde", 5, 5, u"", true, -99,
                 "22003"},
        WideCase{"MinimumBelowBuffer", u"abcde", 5, 4, u"abcd", false, 10,
                 "01004"},
        WideCase{"EmptyValueFits", u"", 1, 1, u"", false, 0, ""},
        WideCase{"EmptyValueZeroBuffer", u"", 0, 0, u"", true, -99, "22003"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list holds function pointers of one type, so this compiles as long as both routines keep the
// same signature. With a real buffer of 2, the minimum of 6 would give "22003"; the null buffer
// takes precedence.
TEST(WideOutputTest, NullBufferReportsFullLength) {
  for (auto routine : {WStrToOutputBufferResponse, WStrIntervalBufferResponse}) {
    SQLLEN length = 0;
    EXPECT_TRUE(routine(u"abcde", nullptr, 2, 5, 6, &length).IsEmpty());
    EXPECT_EQ(length, 10);
  }
}

// 40000 characters are 80000 bytes, more than 16 bits can hold. The minimum of 0 makes the call
// cut the text instead of refusing it.
TEST(WideOutputTest, LengthOutputIsFullWidth) {
  static_assert(sizeof(SQLLEN) == 8, "x86-64 SQLLEN");
  std::u16string value(40000, u'x');
  SQLLEN length = 0;
  std::vector<char16_t> buffer(4);
  WStrToOutputBufferResponse(value, buffer.data(), 4, 40000, 0, &length);
  EXPECT_EQ(length, 80000);
}

// The minimum alone decides the message: 6 is above the buffer length of 3 and is refused, 0
// allows the cut. Both calls also pass a null length output.
TEST(WideOutputTest, MessagesAreExact) {
  char16_t buffer[3];
  EXPECT_EQ(WStrToOutputBufferResponse(u"abcde", buffer, 3, 5, 6, nullptr)
                .message,
            "Buffer length is insufficient");
  EXPECT_EQ(WStrToOutputBufferResponse(u"abcde", buffer, 3, 5, 0, nullptr)
                .message,
            "Data truncated");
}

// The last call passes nullptr for both outputs and so selects the std::nullptr_t overload, which
// must accept a missing value output too.
TEST(IntOutputTest, StoresValueAndFourWhenGiven) {
  SQLINTEGER value = 0;
  SQLSMALLINT short_length = 0;
  EXPECT_EQ(IntValueToOutputBufferResponse(-7, &value, &short_length),
            SQL_SUCCESS);
  EXPECT_EQ(value, -7);
  EXPECT_EQ(short_length, 4);
  SQLINTEGER long_length = 0;
  EXPECT_EQ(IntValueToOutputBufferResponse(9, &value, &long_length),
            SQL_SUCCESS);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(long_length, 4);
  EXPECT_EQ(IntValueToOutputBufferResponse(9, nullptr, nullptr), SQL_SUCCESS);
}

// Here limit is the number of bytes allowed for text, with no terminator to reserve.
struct PrefixCase {
  const char* name;
  std::string value;
  size_t limit;
  size_t expected;
};

class Utf8PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8PrefixTest, EndsOnCharacterBoundary) {
  EXPECT_EQ(Utf8PrefixLength(GetParam().value, GetParam().limit),
            GetParam().expected);
}

// "\xC3" and "A" are separate literals because A is a hex digit and would otherwise be read as
// part of the escape. In that row the lead byte has no continuation after it, so it is kept as one
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8PrefixTest,
    ::testing::Values(PrefixCase{"LimitPastEnd", "abc", 10, 3},
                      PrefixCase{"Ascii", "abc", 2, 2},
                      PrefixCase{"Zero", "\xC3\xA9", 0, 0},
                      PrefixCase{"InsideTwoByte", "\xC3\xA9", 1, 0},
                      PrefixCase{"AfterFourByte", "\xF0\x9F\x98\x80z", 4, 4},
                      PrefixCase{"InsideFourByte", "\xF0\x9F\x98\x80z", 3, 0},
                      PrefixCase{"TruncatedInput", "\xC3" "A", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
