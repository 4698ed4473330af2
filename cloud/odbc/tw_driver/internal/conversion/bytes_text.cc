/*
 * Turns the base64 text of a BYTES cell into raw bytes, narrow text or UTF-16 in the application's
 * buffer. The converters store the full length before copying, so a caller whose data was cut
 * still learns how much room is needed. The binary output has no terminator and may fill the
 * buffer exactly, while both text outputs keep room for one. The decoder and the hex formatter
 * work on plain strings and touch no buffer.
 */
#include "cloud/odbc/tw_driver/internal/conversion/bytes_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "cloud/odbc/tw_driver/internal/constants/driver_constants.h"
#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Character to 6-bit value, -1 outside the alphabet; built once.
const std::array<int, 256>& Base64Values() {
  // Initialisation of a function-local static runs once even when several threads arrive together;
  // afterwards the table is only read.
  static const std::array<int, 256> values = [] {
    std::array<int, 256> v;
    v.fill(-1);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i) {
      // The index goes through unsigned char because a plain char of 0x80 or above may be
      // negative.
      v[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
    }
    return v;
  }();
  return values;
}

StatusRecord Truncated(const char* message) {
  TW_LOG(WARNING) << "ConvertBytes:: " << message << ".";
  return StatusRecord(odbc_internal::SqlState01004(), message);
}

}  // namespace

std::string DecodeBase64Text(absl::string_view text) {
  const auto& values = Base64Values();
  std::string out;
  // Three bytes per full group of four characters, plus room for a partial group, so the string
  // never has to grow.
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    const int v = values[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    // Old bits are never cleared: they shift out at the top, and the mask below picks the current
    // byte. For "AQI=" the values are 0, 16 and 8; 12 bits give 0x01 with 4 left, then 10 bits
    // give 0x02 with 2 left, which are dropped.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<char>((bits >> pending) & 0xFF));
    }
  }
  return out;
}

std::string BytesToHexDigits(absl::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the cast, a byte such as 0xFF could shift as a negative number and index outside
    // kDigits.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

StatusRecord ConvertBytesToBinary(const DSCell& cell,
                                  const ApplicationBuffer& buffer) {
  const std::string bytes = DecodeBase64Text(cell.text());
  const auto length = static_cast<SQLLEN>(bytes.size());
  buffer.SetLength(length);
  if (buffer.buffer_length < length) {
    // With a length of 0 the target is not written, yet the truncation is still reported.
    if (buffer.buffer_length > 0) {
      std::memcpy(buffer.target, bytes.data(),
                  static_cast<std::size_t>(buffer.buffer_length));
    }
    return Truncated(kBinaryTruncated);
  }
  if (!bytes.empty()) std::memcpy(buffer.target, bytes.data(), bytes.size());
  return StatusRecord();
}

StatusRecord ConvertBytesToChar(const DSCell& cell,
                                const ApplicationBuffer& buffer) {
  const absl::string_view text = cell.text();
  const auto length = static_cast<SQLLEN>(text.size());
  auto* out = static_cast<char*>(buffer.target);
  buffer.SetLength(length);
  // Strictly greater, because the terminator needs its own byte: "AQID" fits in 5 bytes, not in 4.
  if (buffer.buffer_length > length) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return StatusRecord();
  }
  if (buffer.buffer_length > 0) {
    // A one-byte buffer keeps 0 characters and receives just the terminator.
    const auto kept = static_cast<std::size_t>(buffer.buffer_length - 1);
    std::memcpy(out, text.data(), kept);
    out[kept] = '\0';
  }
  return Truncated(kStringTruncated);
}

StatusRecord ConvertBytesToWChar(const DSCell& cell,
                                 const ApplicationBuffer& buffer) {
  auto wide = Utf8ToUtf16(cell.text());
  // Checked before SetLength, so a failed conversion changes neither the length nor the target.
  if (!wide.ok()) {
    TW_LOG(ERROR) << "ConvertBytesToWChar:: UTF-8 to UTF-16 conversion failed: "
                  << wide.record_or_success().message;
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "UTF-8 to UTF-16 conversion failed.");
  }
  const std::u16string& text = *wide;
  const auto characters = static_cast<SQLLEN>(text.size());
  const SQLLEN capacity = buffer.WideCapacity();
  // The length is reported in bytes, while capacity and characters count 16-bit units.
  buffer.SetLength(characters * 2);
  auto write = [&](std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer.target);
    // Copied bytewise, as the application's buffer need not be aligned for char16_t.
    if (count > 0) std::memcpy(out, text.data(), count * sizeof(char16_t));
    const char16_t terminator = 0;
    std::memcpy(out + count * sizeof(char16_t), &terminator,
                sizeof(terminator));
  };
  if (capacity > characters) {
    write(text.size());
    return StatusRecord();
  }
  if (capacity >= 1) {
    // One unit is held back for the terminator: 8 bytes are 4 units, so "AQID" is stored as "AQI".
    write(Utf16PrefixLength(text, static_cast<std::size_t>(capacity - 1)));
  }
  TW_LOG(WARNING) << "ConvertBytesToWChar:: String data, right truncated.";
  return StatusRecord(odbc_internal::SqlState01004(), kStringTruncated);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
