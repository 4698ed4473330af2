/*
 * Runs one table row through a converter and compares the result, and builds expected byte strings
 * for such rows.
 */
#include "testing/driver/conversion_case.h"

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

void ExpectConversion(ResultConverter convert, const ConversionCase& c) {
  SCOPED_TRACE(c.label);
  // Only the allocation falls back to 8 bytes; the converter still receives the negative length.
  GuardedBuffer out(c.buffer_length < 0 ? 8
                                        : static_cast<std::size_t>(c.buffer_length));
  // Inputs sit in an allocation of exactly their size.
  DSValue cell = ExactCell(c.cell.text());
  // `ExactCell` is given only the text, so the null flag is carried over separately.
  cell.is_null = c.cell.is_null;
  const odbc_internal::StatusRecord record =
      convert(cell, out.Application(c.c_type, c.buffer_length));
  EXPECT_EQ(record.sql_state, c.state) << record.message;
  if (!c.message.empty()) {
    EXPECT_EQ(record.message, c.message);
  }
  EXPECT_EQ(out.length(), c.indicator);
  EXPECT_EQ(out.Prefix(c.bytes.size()), c.bytes);
  EXPECT_TRUE(out.UntouchedFrom(c.bytes.size()));
  EXPECT_TRUE(out.GuardsIntact());
}

// Sizes are in bytes, two per code unit: u"ab" gives 6 bytes with the terminator and 4 without.
std::string Wide(std::u16string_view text, bool terminated) {
  std::string out(text.size() * 2, '\0');
  if (!text.empty()) std::memcpy(&out[0], text.data(), out.size());
  if (terminated) out.append(2, '\0');
  return out;
}

std::string Terminated(absl::string_view text) {
  std::string out(text);
  out.push_back('\0');
  return out;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
