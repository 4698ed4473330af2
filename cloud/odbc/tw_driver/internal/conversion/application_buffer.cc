/*
 * Writes converted cell values into the application's buffer as char, binary or wide text, and
 * decides which C types each data type can be converted to. Each writer first settles the cases it
 * answers itself, such as an empty text without room for its terminator. The char and wide writers
 * then pass the rest to shared output functions, while the binary writer does its own copying.
 * Sizes are bytes for char and binary targets but characters for wide ones, with WideCapacity
 * converting between the two.
 */
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"

#include <cstdint>
#include <limits>

#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Binary is grouped with the text types because most data types accept all three together; kInt64
// and kFloat64 do not take SQL_C_BINARY and so list their types themselves.
bool IsTextCType(SQLSMALLINT c) {
  return c == SQL_C_CHAR || c == SQL_C_WCHAR || c == SQL_C_BINARY;
}

bool IsIntegerCType(SQLSMALLINT c) {
  switch (c) {
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_TINYINT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_SHORT:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_LONG:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
      return true;
    default:
      return false;
  }
}

// BOOL's set: text, bit, numeric, floating and every integer type.
bool IsBooleanCType(SQLSMALLINT c) {
  return IsTextCType(c) || IsIntegerCType(c) || c == SQL_C_BIT ||
         c == SQL_C_NUMERIC || c == SQL_C_FLOAT || c == SQL_C_DOUBLE;
}

// Relies on ODBC numbering these codes consecutively, from 101 for year to 106 for second; the
// combined intervals start at 107.
bool IsSingleFieldIntervalCType(SQLSMALLINT c) {
  return c >= SQL_C_INTERVAL_YEAR && c <= SQL_C_INTERVAL_SECOND;
}

}  // namespace

// A buffer of 7 bytes holds 3 characters and one of 1 byte holds none. The limit is applied before
// the cast, which could otherwise change the value of a very large length.
SQLINTEGER ApplicationBuffer::WideCapacity() const {
  if (buffer_length <= 0) return 0;
  const SQLLEN characters = buffer_length / 2;
  constexpr SQLLEN kMax = std::numeric_limits<SQLINTEGER>::max();
  return static_cast<SQLINTEGER>(characters > kMax ? kMax : characters);
}

// The single-field and combined codes form one unbroken range, 101 to 113.
bool IsIntervalCType(SQLSMALLINT c_type) {
  return c_type >= SQL_C_INTERVAL_YEAR &&
         c_type <= SQL_C_INTERVAL_MINUTE_TO_SECOND;
}

bool IsAcceptedCType(DSType type, SQLSMALLINT c) {
  switch (type) {
    case DSType::kArray:
    case DSType::kBytes:
    case DSType::kGeography:
    case DSType::kJson:
    case DSType::kStruct:
    case DSType::kRange:
      return IsTextCType(c);
    case DSType::kBool:
      return IsBooleanCType(c);
    // Only single-field intervals are added: a number can become a count of days, but
    // day-to-second is refused.
    case DSType::kNumeric:
    case DSType::kBigNumeric:
      return IsBooleanCType(c) || IsSingleFieldIntervalCType(c);
    case DSType::kString:
      return IsBooleanCType(c) || IsIntervalCType(c) ||
             c == SQL_C_TYPE_DATE || c == SQL_C_TYPE_TIME ||
             c == SQL_C_TYPE_TIMESTAMP;
    // A date does not convert to a time, nor a time to a date, but either converts to a timestamp.
    case DSType::kDate:
      return IsTextCType(c) || c == SQL_C_TYPE_DATE ||
             c == SQL_C_TYPE_TIMESTAMP;
    case DSType::kTime:
      return IsTextCType(c) || c == SQL_C_TYPE_TIME ||
             c == SQL_C_TYPE_TIMESTAMP;
    case DSType::kDatetime:
    case DSType::kTimestamp:
      return IsTextCType(c) || c == SQL_C_TYPE_DATE || c == SQL_C_TYPE_TIME ||
             c == SQL_C_TYPE_TIMESTAMP;
    // The integer types are listed one by one because IsIntegerCType would accept more,
    // SQL_C_SLONG and SQL_C_UBIGINT among them.
    case DSType::kInterval:
      return IsTextCType(c) || c == SQL_C_NUMERIC ||
             c == SQL_C_SBIGINT || c == SQL_C_ULONG || c == SQL_C_STINYINT ||
             c == SQL_C_UTINYINT || c == SQL_C_SSHORT || c == SQL_C_USHORT ||
             IsIntervalCType(c);
    // Neither SQL_C_BINARY nor the one-byte integer types are in this list, so the shared helpers
    // do not fit here.
    case DSType::kInt64:
    case DSType::kFloat64:
      return c == SQL_C_CHAR || c == SQL_C_WCHAR || c == SQL_C_NUMERIC ||
             c == SQL_C_LONG || c == SQL_C_SLONG || c == SQL_C_SHORT ||
             c == SQL_C_SSHORT || c == SQL_C_USHORT || c == SQL_C_ULONG ||
             c == SQL_C_SBIGINT || c == SQL_C_UBIGINT || c == SQL_C_FLOAT ||
             c == SQL_C_DOUBLE || c == SQL_C_BIT;
    case DSType::kNull:
      return false;
  }
  // Reached only for a value that matches no enumerator above.
  return false;
}

namespace {

// An empty text whose terminator finds no room in a real target.
bool NoRoomForTerminator(std::size_t length, const ApplicationBuffer& buffer,
                         SQLLEN room) {
  // The room is in the caller's unit, bytes or characters. A null target is left out because a
  // call without one only asks for the length, and a negative byte count does not match and goes
  // on to the shared writer.
  return length == 0 && buffer.target != nullptr && room == 0;
}

odbc_internal::StatusRecord EmptyTextWithoutRoom(
    const ApplicationBuffer& buffer) {
  // The target is left untouched; only the length of 0 is reported.
  buffer.SetLength(0);
  return odbc_internal::MakeTruncationRecord();
}

}  // namespace

odbc_internal::StatusRecord WriteTextToApplicationBuffer(
    const char* text, std::size_t length, const ApplicationBuffer& buffer) {
  if (NoRoomForTerminator(length, buffer, buffer.buffer_length)) {
    return EmptyTextWithoutRoom(buffer);
  }
  // Cell texts are far below 4 GiB; saturate rather than wrap if one is not.
  const auto value_length = static_cast<std::uint32_t>(
      length > std::numeric_limits<std::uint32_t>::max()
          ? std::numeric_limits<std::uint32_t>::max()
          : length);
  return StringValueToOutputBufferResponse(text, value_length, buffer.target,
                                           buffer.buffer_length,
                                           buffer.length_indicator);
}

odbc_internal::StatusRecord WriteBinaryToApplicationBuffer(
    absl::string_view bytes, const ApplicationBuffer& buffer) {
  // Checked before the length is stored, so a rejected call leaves the indicator as it was.
  if (buffer.buffer_length < 0) {
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHY090(),
                                       "Buffer length is negative");
  }
  const auto length = static_cast<SQLLEN>(bytes.size());
  // Stored before any copying, so a null target and a truncated value both report the full size:
  // 10 bytes into a buffer of 4 copy 4 and report 10.
  buffer.SetLength(length);
  if (buffer.target == nullptr) return odbc_internal::StatusRecord();
  if (length <= buffer.buffer_length) {
    // An empty view may carry a null pointer, which memcpy does not permit even for zero bytes.
    if (!bytes.empty()) std::memcpy(buffer.target, bytes.data(), bytes.size());
    return odbc_internal::StatusRecord();
  }
  // A zero-length buffer receives nothing but still gets the truncation answer below.
  if (buffer.buffer_length > 0) {
    std::memcpy(buffer.target, bytes.data(),
                static_cast<std::size_t>(buffer.buffer_length));
  }
  return odbc_internal::StatusRecord(odbc_internal::SqlState01004(),
                                     "Binary data, right truncated");
}

odbc_internal::StatusRecord WriteWideToApplicationBuffer(
    std::u16string_view text, SQLINTEGER minimum,
    const ApplicationBuffer& buffer) {
  if (NoRoomForTerminator(text.size(), buffer, buffer.WideCapacity())) {
    return EmptyTextWithoutRoom(buffer);
  }
  // One below the 32-bit maximum, so the length plus a terminator still fits in SQLINTEGER.
  constexpr std::size_t kMax = std::numeric_limits<SQLINTEGER>::max() - 1;
  if (text.size() > kMax) text = text.substr(0, kMax);
  const auto length = static_cast<SQLINTEGER>(text.size());
  return WStrToOutputBufferResponse(text, buffer.target, buffer.WideCapacity(),
                                    length, minimum, buffer.length_indicator);
}

// Collects the bits of all bytes and tests the top one once at the end: the UTF-8 bytes C3 A9
// leave a value of at least 0x80 and give false. An empty text gives true.
bool IsAsciiText(absl::string_view text) {
  unsigned char bits = 0;
  for (char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

// Each ASCII byte becomes exactly one UTF-16 character, so the byte count serves as the character
// count. Callers must check the text first; this function does not.
odbc_internal::StatusRecord WriteAsciiAsWide(absl::string_view ascii,
                                             SQLINTEGER minimum,
                                             const ApplicationBuffer& buffer) {
  if (NoRoomForTerminator(ascii.size(), buffer, buffer.WideCapacity())) {
    return EmptyTextWithoutRoom(buffer);
  }
  return AsciiToWideOutputBufferResponse(
      std::string_view(ascii.data(), ascii.size()), buffer.target,
      buffer.WideCapacity(), minimum, buffer.length_indicator);
}

odbc_internal::StatusRecord WriteWholeWideValue(std::u16string_view text,
                                                const ApplicationBuffer& buffer) {
  // The added 1 is the terminator: a date of 10 characters needs room for 11, which is 22 bytes,
  // and a 20-byte buffer is refused rather than given a shortened date.
  return WriteWideToApplicationBuffer(
      text, static_cast<SQLINTEGER>(text.size()) + 1, buffer);
}

odbc_internal::StatusRecord WriteCuttableWideText(
    std::u16string_view text, const ApplicationBuffer& buffer) {
  return WriteWideToApplicationBuffer(text, 0, buffer);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
