/*
 * Lays a test buffer out as one heap block of leading guard, target and trailing guard, and later
 * scans the patterns to tell where a converter wrote. Application buffers handed out point into
 * the object, which must therefore outlive them. A stray write that happens to equal the pattern
 * goes unnoticed.
 */
#include "testing/driver/guarded_buffer.h"

#include <algorithm>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

GuardedBuffer::GuardedBuffer(std::size_t size)
    : size_(size), block_(new unsigned char[size + 2 * kGuardBytes]) {
  // For size 8 the block has 72 bytes: guard 0-31, target 32-39, guard 40-71.
  unsigned char* block = block_.get();
  std::memset(block, kGuardByte, kGuardBytes);
  std::memset(block + kGuardBytes, kFillByte, size);
  std::memset(block + kGuardBytes + size, kGuardByte, kGuardBytes);
}

ApplicationBuffer GuardedBuffer::Application(SQLSMALLINT c_type) {
  return Application(c_type, static_cast<SQLLEN>(size_));
}

ApplicationBuffer GuardedBuffer::Application(SQLSMALLINT c_type,
                                             SQLLEN buffer_length) {
  ApplicationBuffer buffer;
  buffer.c_type = c_type;
  buffer.target = data();
  buffer.buffer_length = buffer_length;
  buffer.length_indicator = &length_;
  return buffer;
}

bool GuardedBuffer::GuardsIntact() const {
  const unsigned char* block = block_.get();
  auto is_guard = [](unsigned char b) { return b == kGuardByte; };
  return std::all_of(block, block + kGuardBytes, is_guard) &&
         std::all_of(block + kGuardBytes + size_,
                     block + 2 * kGuardBytes + size_, is_guard);
}

bool GuardedBuffer::UntouchedFrom(std::size_t offset) const {
  // Also keeps the range below from starting past its end.
  if (offset >= size_) return true;
  return std::all_of(bytes() + offset, bytes() + size_,
                     [](unsigned char b) { return b == kFillByte; });
}

std::string GuardedBuffer::Prefix(std::size_t count) const {
  return std::string(reinterpret_cast<const char*>(bytes()),
                     std::min(count, size_));
}

std::u16string GuardedBuffer::WideText() const {
  std::u16string text;
  // An odd last byte is not read: size 5 gives units at 0 and 2. Unwritten fill reads as 0xCDCD,
  // not zero, so a missing terminator shows up as extra text.
  for (std::size_t i = 0; i + 2 <= size_; i += 2) {
    char16_t unit;
    std::memcpy(&unit, bytes() + i, sizeof(unit));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

DSValue ExactCell(absl::string_view bytes) {
  DSValue cell;
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  // Spare capacity could hide a read past the end from AddressSanitizer.
  exact.shrink_to_fit();
  cell.bytes = std::move(exact);
  return cell;
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
