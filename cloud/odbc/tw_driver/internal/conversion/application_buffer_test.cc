// The in-place writers agree with the general ones they stand in for.
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/number_text.h"
#include "cloud/odbc/tw_driver/internal/conversion/short_text.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Everything a write leaves behind: the returned state and message, the stored length and the
// whole byte array. Two writers agree when all four fields match.
struct Written {
  std::string sql_state;
  std::string message;
  SQLLEN length;
  std::vector<unsigned char> bytes;
};

template <typename Write>
Written WriteInto(SQLLEN buffer_length, bool with_target, Write write) {
  Written out;
  // The array is eight bytes longer than the writer is told, and is filled with 0xAB. A write past
  // buffer_length changes those spare bytes and shows up when the arrays are compared.
  out.bytes.assign(static_cast<std::size_t>(buffer_length) + 8, 0xAB);
  // No text here has this length, so an indicator left alone can be told from one that was set.
  out.length = -12345;
  ApplicationBuffer buffer;
  buffer.c_type = SQL_C_WCHAR;
  // Without a target the writer gets null but the same buffer_length, and the array must keep its
  // fill.
  buffer.target = with_target ? out.bytes.data() : nullptr;
  buffer.buffer_length = buffer_length;
  buffer.length_indicator = &out.length;
  const odbc_internal::StatusRecord record = write(buffer);
  out.sql_state = record.sql_state;
  out.message = record.message;
  return out;
}

TEST(WriteAsciiAsWideTest, AgreesWithTheUtf16WriterForEveryBufferLength) {
  // The explicit size 3 keeps the zero byte inside the text; a plain literal would end at it. The
  // 300 characters give a text far longer than the others.
  const std::string texts[] = {"", "a", "hello", std::string("x\0y", 3),
                               std::string(300, 'q')};
  for (const std::string& text : texts) {
    const std::u16string wide = TranscodeUtf8ToUtf16(text);
    const auto n = static_cast<SQLINTEGER>(text.size());
    // Minimum 0 and n + 1 are the two ends tried: for "hello" these are 0 and 6, the second being
    // the whole text with its terminator.
    for (const SQLINTEGER minimum : {SQLINTEGER{0}, n + 1}) {
      // Wide text with its terminator takes 2n + 2 bytes. For "hello" the lengths run from 0 to
      // 15, across the exact fit at 12, and include odd lengths that end in half a unit.
      for (SQLLEN length = 0; length <= 2 * n + 5; ++length) {
        for (const bool with_target : {true, false}) {
          const Written expected =
              WriteInto(length, with_target, [&](const ApplicationBuffer& b) {
                return WriteWideToApplicationBuffer(wide, minimum, b);
              });
          const Written actual =
              WriteInto(length, with_target, [&](const ApplicationBuffer& b) {
                return WriteAsciiAsWide(text, minimum, b);
              });
          const std::string where = "text size " + std::to_string(n) +
                                    " minimum " + std::to_string(minimum) +
                                    " length " + std::to_string(length);
          EXPECT_EQ(actual.sql_state, expected.sql_state) << where;
          EXPECT_EQ(actual.message, expected.message) << where;
          EXPECT_EQ(actual.length, expected.length) << where;
          EXPECT_EQ(actual.bytes, expected.bytes) << where;
        }
      }
    }
  }
}

TEST(IsAsciiTextTest, BytesFrom0x80AreNot) {
  EXPECT_TRUE(IsAsciiText(""));
  // A zero byte and 0x7f, the highest ASCII code, both count as ASCII.
  EXPECT_TRUE(IsAsciiText(std::string("a\0\x7f", 3)));
  EXPECT_FALSE(IsAsciiText("caf\xc3\xa9"));
  EXPECT_FALSE(IsAsciiText("\x80"));
}

TEST(ShortTextTest, ZeroPaddedAgreesWithTheStringForm) {
  // INT64_MIN is here because its magnitude does not fit a signed 64-bit integer, so negating it
  // directly would overflow. The widths fall below, at and above the digit counts.
  const std::int64_t values[] = {0, 7, 42, 999, 2024, 12345, -1, -42, -12345,
                                 INT64_MAX, INT64_MIN};
  for (const std::int64_t value : values) {
    for (const int width : {0, 2, 4, 6}) {
      ShortText text;
      text.AppendZeroPadded(value, width);
      EXPECT_EQ(text.view(), ZeroPadded(value, width)) << value << " " << width;
    }
  }
}

TEST(ShortTextTest, NumbersAsTheStringForms) {
  // Covers both zeros, an exponent form, a repeating fraction and 5e-324, the smallest positive
  // double.
  const double doubles[] = {0.0, -0.0, 0.1, 1e20, -2.5, 1.0 / 3, 5e-324};
  for (const double d : doubles) {
    ShortText text;
    text.AppendNumber(d);
    EXPECT_EQ(text.view(), FormatShortestDouble(d));
  }
  for (const std::int64_t i : {std::int64_t{0}, INT64_MIN, INT64_MAX}) {
    ShortText text;
    text.AppendNumber(i);
    EXPECT_EQ(text.view(), FormatInteger(i));
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
