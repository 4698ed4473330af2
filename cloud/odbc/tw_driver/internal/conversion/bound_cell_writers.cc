/*
 * Chooses, from a cell's type and the C type it is bound as, a function that turns the cell's raw
 * bytes into the application's element. Every writer finishes its checks before its first write,
 * because a false answer promises an untouched target. After the checks it stores the lengths
 * through SetLengths and then the value. Values move by memcpy, so neither the cell nor the bound
 * element has to be aligned for its type. Nothing is kept between calls.
 */
#include "cloud/odbc/tw_driver/internal/conversion/bound_cell_writers.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "cloud/odbc/tw_driver/internal/conversion/converter_support.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The order matters when both pointers are the same address: the value's length must be the one
// that remains. A "true" cell bound as a bit stores 4 first and then 1, leaving 1.
void SetLengths(const BoundCellTarget& target, std::size_t cell_size,
                SQLLEN value_length) {
  if (target.indicator != nullptr) {
    *target.indicator = static_cast<SQLLEN>(cell_size);
  }
  if (target.octet_length != nullptr) *target.octet_length = value_length;
}

// A fixed-size form copied as it is stored.
template <typename T>
bool CopyObject(absl::string_view cell, const BoundCellTarget& target) {
  // The size is the only check on the cell, and it also keeps memcpy from reading past a short
  // one.
  if (cell.size() != sizeof(T)) return false;
  SetLengths(target, cell.size(), sizeof(T));
  std::memcpy(target.data, cell.data(), sizeof(T));
  return true;
}

// Narrows to 32 bits only when the value survives unchanged: 2147483647 is written, 2147483648 is
// left to the general converter.
bool Int64AsLong(absl::string_view cell, const BoundCellTarget& target) {
  if (cell.size() != sizeof(std::int64_t)) return false;
  std::int64_t v;
  std::memcpy(&v, cell.data(), sizeof(v));
  if (v < std::numeric_limits<std::int32_t>::lowest() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  const auto narrow = static_cast<std::int32_t>(v);
  SetLengths(target, cell.size(), sizeof(narrow));
  std::memcpy(target.data, &narrow, sizeof(narrow));
  return true;
}

// Accepts every 64-bit integer; beyond 2^53 in magnitude the cast may have to settle on a
// neighbouring double.
bool Int64AsDouble(absl::string_view cell, const BoundCellTarget& target) {
  if (cell.size() != sizeof(std::int64_t)) return false;
  std::int64_t v;
  std::memcpy(&v, cell.data(), sizeof(v));
  const auto wide = static_cast<double>(v);
  SetLengths(target, cell.size(), sizeof(wide));
  std::memcpy(target.data, &wide, sizeof(wide));
  return true;
}

// Text that fits with its terminator; a longer one is cut by the general
// writer, at a character boundary and with its warning.
bool TextThatFits(absl::string_view text, const BoundCellTarget& target) {
  // Equality is refused too, since the terminator needs a byte: 5 characters need a length of 6.
  // Zero and negative lengths fail here as well.
  if (target.buffer_length <= static_cast<SQLLEN>(text.size())) return false;
  SetLengths(target, text.size(), static_cast<SQLLEN>(text.size()));
  std::memcpy(target.data, text.data(), text.size());
  target.data[text.size()] = '\0';
  return true;
}

// Works on a local copy, so the cell itself keeps its microseconds: a stored 250000 reaches the
// application as 250000000.
bool TimestampStruct(absl::string_view cell, const BoundCellTarget& target) {
  if (cell.size() != sizeof(SQL_TIMESTAMP_STRUCT)) return false;
  SQL_TIMESTAMP_STRUCT stamp;
  std::memcpy(&stamp, cell.data(), sizeof(stamp));
  // Cells hold microseconds; the application's fraction is nanoseconds.
  stamp.fraction = static_cast<SQLUINTEGER>(
      static_cast<std::uint64_t>(stamp.fraction) * 1000 % 4294967296ULL);
  SetLengths(target, cell.size(), sizeof(stamp));
  std::memcpy(target.data, &stamp, sizeof(stamp));
  return true;
}

bool BooleanBit(absl::string_view cell, const BoundCellTarget& target) {
  // A negative length is left to the general converter, before anything is stored.
  if (target.buffer_length < 0) return false;
  const unsigned char bit = BooleanTextTruth(cell) ? 1 : 0;
  SetLengths(target, cell.size(), sizeof(bit));
  std::memcpy(target.data, &bit, sizeof(bit));
  return true;
}

// A plain decimal ("-12.50") short enough that it is a finite double
// whatever its digits: what the general converter accepts as a number
// without a second look.
bool IsShortPlainDecimal(absl::string_view text) {
  // With at most 100 characters the magnitude stays below 10^100, far under the largest double,
  // about 1.8 * 10^308.
  constexpr std::size_t kLongest = 100;
  if (text.empty() || text.size() > kLongest) return false;
  std::size_t i = text.front() == '-' ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // Turns away "-", ".5" and "+5", which have no digit where the integer part must start.
  if (i == integer_start) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  // Steps over the point before noting the start, so "5." leaves no fraction digits and is refused
  // below.
  const std::size_t fraction_start = ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i == text.size() && i > fraction_start;
}

// The digits are copied as they stand, without rounding; the form check only proves that the text
// is a number.
bool DecimalText(absl::string_view cell, const BoundCellTarget& target) {
  if (!IsShortPlainDecimal(cell)) return false;
  return TextThatFits(cell, target);
}

}  // namespace

// The match is exact, and any pair not listed gets null. A new pair belongs here only if its
// writer refuses, before writing, every cell that would need a diagnostic.
BoundCellWriter BoundCellWriterFor(DSType type, SQLSMALLINT c_type) {
  switch (type) {
    case DSType::kInt64:
      if (c_type == SQL_C_SBIGINT) return &CopyObject<std::int64_t>;
      if (c_type == SQL_C_LONG || c_type == SQL_C_SLONG) return &Int64AsLong;
      if (c_type == SQL_C_DOUBLE) return &Int64AsDouble;
      return nullptr;
    case DSType::kFloat64:
      return c_type == SQL_C_DOUBLE ? &CopyObject<double> : nullptr;
    case DSType::kString:
      return c_type == SQL_C_CHAR ? &TextThatFits : nullptr;
    case DSType::kDate:
      return c_type == SQL_C_TYPE_DATE ? &CopyObject<SQL_DATE_STRUCT>
                                       : nullptr;
    case DSType::kDatetime:
    case DSType::kTimestamp:
      return c_type == SQL_C_TYPE_TIMESTAMP ? &TimestampStruct : nullptr;
    case DSType::kBool:
      return c_type == SQL_C_BIT ? &BooleanBit : nullptr;
    case DSType::kNumeric:
    case DSType::kBigNumeric:
      return c_type == SQL_C_CHAR ? &DecimalText : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
