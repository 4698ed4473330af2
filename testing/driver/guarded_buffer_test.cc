/*
 * Checks the fixture itself by writing on purpose inside, just after and just before a target, and
 * by examining the buffers and cells it builds.
 */
#include "testing/driver/guarded_buffer.h"

#include <cstring>

#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

TEST(GuardedBufferTest, SeesWritesInsideAndOutsideTheTarget) {
  GuardedBuffer out(8);
  EXPECT_TRUE(out.GuardsIntact());
  EXPECT_TRUE(out.Untouched());
  EXPECT_EQ(out.length(), GuardedBuffer::kUnsetLength);

  std::memcpy(out.data(), "ab", 2);
  EXPECT_FALSE(out.Untouched());
  EXPECT_TRUE(out.UntouchedFrom(2));
  EXPECT_EQ(out.Prefix(2), "ab");

  // One byte past the end lands in the trailing guard.
  static_cast<unsigned char*>(out.data())[8] = 0;
  // The stray write stays inside the heap block, at index 40 of 72, so the pattern reveals it and
  // AddressSanitizer has nothing to report.
  EXPECT_FALSE(out.GuardsIntact());

  // A fresh buffer is needed because the first one's guards already fail.
  GuardedBuffer before(4);
  static_cast<unsigned char*>(before.data())[-1] = 0;
  EXPECT_FALSE(before.GuardsIntact());
}

TEST(GuardedBufferTest, ApplicationBufferAndExactCells) {
  GuardedBuffer out(6);
  const ApplicationBuffer a = out.Application(SQL_C_WCHAR);
  EXPECT_EQ(a.c_type, SQL_C_WCHAR);
  EXPECT_EQ(a.target, out.data());
  EXPECT_EQ(a.buffer_length, 6);
  EXPECT_EQ(a.length_indicator, out.length_indicator());
  EXPECT_EQ(out.Application(SQL_C_CHAR, -1).buffer_length, -1);

  // The explicit length 3 keeps the embedded zero, where a plain C string would end.
  const DSValue cell = ExactCell(std::string("a\0b", 3));
  EXPECT_EQ(cell.size(), 3u);
  EXPECT_EQ(cell.bytes.capacity(), 3u);
  EXPECT_FALSE(cell.is_null);
}

}  // namespace
}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
