/*
 * Exercises the copy into the caller's buffer at the sizes where its behaviour changes: exact fit,
 * one short, one byte, zero and negative. Buffers and lengths are filled with marker values
 * beforehand, so the tests can tell a written result from an untouched one.
 */
#include "cloud/odbc/tw_driver/internal/text/output_connection_string.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

struct Case {
  std::string text;
  SQLSMALLINT buffer_length;
  std::string written;  // buffer contents up to the zero
  SQLSMALLINT reported;
  std::string sql_state;  // empty: success
};

TEST(PopulateOutputConnectionStringTest, CopiesTerminatesAndReports) {
  // With its added ";" the text "DSN=abcdef" is 11 long. Length 12 fits it with the zero; 11 loses
  // only the ";", yet still counts as truncated. Length 1 holds just the zero. At length 0 even an
  // empty text is truncated, since its zero has no room.
  const Case kCases[] = {
      {"DSN=abcdef", 10, "DSN=abcde", 11, "01004"},
      {"DSN=abcdef", 11, "DSN=abcdef", 11, "01004"},
      {"DSN=abcdef", 12, "DSN=abcdef;", 11, ""},
      {"DSN=abcdef;", 12, "DSN=abcdef;", 11, ""},
      {"", 5, "", 0, ""},
      {"", 0, "<untouched>", 0, "01004"},
      {"DSN=x", 1, "", 6, "01004"},
      {"DSN=x", -3, "<untouched>", 6, "01004"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("text '" + c.text + "' length " +
                 std::to_string(c.buffer_length));
    std::vector<SQLCHAR> buffer(32, 'Z');
    // Twelve bytes take in the terminating zero, so an untouched buffer reads back as this very
    // string.
    std::memcpy(buffer.data(), "<untouched>", 12);
    // Kept to compare the bytes past the given length afterwards.
    const std::vector<SQLCHAR> original = buffer;
    SQLSMALLINT reported = -1;
    auto record = PopulateOutputConnectionString(
        buffer.data(), c.buffer_length, &reported, c.text, false);
    EXPECT_EQ(record.sql_state, c.sql_state);
    EXPECT_EQ(reinterpret_cast<const char*>(buffer.data()), c.written);
    EXPECT_EQ(reported, c.reported);
    // Nothing at or beyond the given length is touched.
    for (int i = c.buffer_length > 0 ? c.buffer_length : 0; i < 32; ++i) {
      EXPECT_EQ(buffer[i], original[i]) << "byte " << i;
    }
  }
}

TEST(PopulateOutputConnectionStringTest, NullBufferStillReportsLength) {
  SQLSMALLINT reported = -1;
  // Without a buffer the length still decides between success and truncation: 100 holds the 8
  // characters of "DSN=abc;", 3 does not.
  auto fits = PopulateOutputConnectionString(nullptr, 100, &reported,
                                             "DSN=abc", false);
  EXPECT_TRUE(fits.IsEmpty());
  EXPECT_EQ(reported, 8);
  reported = -1;
  auto truncated =
      PopulateOutputConnectionString(nullptr, 3, &reported, "DSN=abc", false);
  EXPECT_EQ(truncated.sql_state, "01004");
  EXPECT_EQ(reported, 8);
  // Both outputs may be null at once.
  EXPECT_TRUE(
      PopulateOutputConnectionString(nullptr, 100, nullptr, "DSN=abc", false)
          .IsEmpty());
}

TEST(PopulateOutputConnectionStringTest, EmptyTextRefusedWhenRequired) {
  SQLCHAR buffer[8] = "keep";
  SQLSMALLINT reported = -1;
  auto record =
      PopulateOutputConnectionString(buffer, 8, &reported, "", true);
  EXPECT_EQ(record.sql_state, "HY000");
  EXPECT_EQ(record.message, "Invalid Connection String");
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "keep");
  // Still the marker: the refusal reports no length, not even 0.
  EXPECT_EQ(reported, -1);
}

TEST(PopulateOutputConnectionStringTest, HugeTextReportsTheLargestCount) {
  // With the ";" this is 40001 characters, more than SQLSMALLINT can count, so the report stops at
  // 32767.
  std::string text(40000, 'a');
  SQLSMALLINT reported = 0;
  std::vector<SQLCHAR> buffer(16);
  auto record = PopulateOutputConnectionString(buffer.data(), 16, &reported,
                                               text, false);
  EXPECT_EQ(record.sql_state, "01004");
  EXPECT_EQ(reported, 32767);
  // Sixteen bytes hold 15 characters and the zero.
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(buffer.data())), 15u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
