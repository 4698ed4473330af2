/*
 * Checks base64 decoding and hex formatting on plain strings, then runs the three cell converters
 * over buffers that are too small, exact or roomy. Each converter row is judged on the SQLSTATE,
 * the reported length, the bytes written and the bytes that must stay untouched.
 */
#include "cloud/odbc/tw_driver/internal/conversion/bytes_text.h"

#include <string>

#include "gtest/gtest.h"
#include "testing/driver/guarded_buffer.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::ExactCell;
using testing::GuardedBuffer;

TEST(BytesTextTest, DecodeAndHex) {
  // Expected strings with an explicit length can hold zero bytes, which a plain literal would end
  // at.
  EXPECT_EQ(DecodeBase64Text("AQI="), std::string("\x01\x02", 2));
  EXPECT_EQ(DecodeBase64Text("AQ\r\nID"), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(DecodeBase64Text(""), "");
  EXPECT_EQ(DecodeBase64Text("A"), "");  // six bits make no byte
  // The values 63, 62 and 60 join to 0xFF 0xEF, covering both non-alphanumeric characters and
  // bytes above 0x7F.
  EXPECT_EQ(DecodeBase64Text("/+8="), std::string("\xff\xef", 2));
  EXPECT_EQ(BytesToHexDigits(std::string("\x0a\xff\x00", 3)), "0AFF00");
}

// (cell text, output, buffer length) -> (bytes, indicator, SQLSTATE).
TEST(BytesTextTest, ThreeOutputs) {
  enum Output { kBinary, kChar, kWide };
  struct Case {
    std::string base64;
    Output output;
    std::size_t buffer_length;
    std::string bytes;  // what the target holds, up to the reported part
    SQLLEN indicator;
    std::string state;
  } const cases[] = {
      {"AQI=", kBinary, 1, "\x01", 2, "01004"},
      {"AQI=", kBinary, 2, std::string("\x01\x02", 2), 2, ""},
      {"AQI=", kBinary, 4, std::string("\x01\x02", 2), 2, ""},
      {"AQI=", kBinary, 0, "", 2, "01004"},
      {"AQID", kChar, 5, std::string("AQID\0", 5), 4, ""},
      {"AQID", kChar, 4, std::string("AQI\0", 4), 4, "01004"},
      {"AQID", kChar, 1, std::string("\0", 1), 4, "01004"},
      {"AQID", kChar, 0, "", 4, "01004"},
      {"AQID", kWide, 10, std::string("A\0Q\0I\0D\0\0\0", 10), 8, ""},
      // Exactly 2n bytes: n - 1 units and a terminator.
      {"AQID", kWide, 8, std::string("A\0Q\0I\0\0\0", 8), 8, "01004"},
      {"AQID", kWide, 3, std::string("\0\0", 2), 8, "01004"},
      {"AQID", kWide, 1, "", 8, "01004"},
  };
  for (const Case& c : cases) {
    GuardedBuffer out(c.buffer_length);
    const DSValue cell = ExactCell(c.base64);
    // The C type is the same for all rows; the row's output field decides which converter runs.
    const ApplicationBuffer buffer = out.Application(SQL_C_BINARY);
    const auto record = c.output == kBinary ? ConvertBytesToBinary(cell, buffer)
                        : c.output == kChar ? ConvertBytesToChar(cell, buffer)
                                            : ConvertBytesToWChar(cell, buffer);
    const std::string label = c.base64 + " into " + std::to_string(c.buffer_length);
    EXPECT_EQ(record.sql_state, c.state) << label;
    EXPECT_EQ(out.length(), c.indicator) << label;
    EXPECT_EQ(out.Prefix(c.bytes.size()), c.bytes) << label;
    // Catches writes past the expected part but still inside the buffer: 3 bytes of wide output
    // hold one terminator, and the third byte must not change.
    EXPECT_TRUE(out.UntouchedFrom(c.bytes.size())) << label;
    EXPECT_TRUE(out.GuardsIntact()) << label;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
