/*
 * Writes text and integers into buffers supplied by the caller and reports the full length and any
 * truncation. The narrow overloads share one template; the UTF-16 routines share helpers that
 * clamp the value, write it with a terminator, cut it and store its length in bytes. Each text
 * routine is a chain of early returns whose order decides the result, for instance a null buffer
 * is handled before any size is compared. Wide characters are written with memcpy, so the buffer
 * needs no particular alignment.
 */
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

constexpr char kBufferLengthNegative[] = "Buffer length is negative";
constexpr char kBufferInsufficient[] = "Buffer length is insufficient";
constexpr char kDataTruncated[] = "Data truncated";

// Continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte 0xC3 gives
// 0xC0.
bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The number of bytes a UTF-8 sequence with this lead byte claims, or 1 for
// a byte that cannot start a sequence.
std::size_t SequenceLength(unsigned char lead) {
  // 0xC0 and 0xC1 could start just overlong forms of ASCII, and bytes above 0xF4 would pass
  // U+10FFFF, so these count as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Length is deduced from both the buffer length and the length output, so the two must have the
// same type. The length is stored before the buffer checks, so it is set even when the result is
// "HY090" or a truncation.
template <typename Length>
StatusRecord CopyStringToBuffer(const char* value, std::uint32_t value_length,
                                void* buffer, Length buffer_length,
                                Length* length_output) {
  // Must come before the length is stored, so that a null value reports 0 and is then handled as
  // empty text.
  if (value == nullptr) value_length = 0;
  StoreLength(length_output, value_length);
  if (buffer == nullptr) return StatusRecord();
  if (buffer_length < 0) {
    return StatusRecord(odbc_internal::SqlStateHY090(), kBufferLengthNegative);
  }
  auto* out = static_cast<char*>(buffer);
  // Converted after the negative check; a length of -1 would otherwise turn into a huge capacity.
  const auto capacity = static_cast<std::size_t>(buffer_length);
  // Empty text succeeds even with a zero-length buffer; the general path below would call that a
  // truncation, as 0 < 0 is false.
  if (value_length == 0) {
    if (capacity >= 1) out[0] = '\0';
    StoreLength(length_output, 0);
    return StatusRecord();
  }
  // The strict comparison reserves the terminator: 3 bytes fit a buffer of 4, but 6 bytes in a
  // buffer of 6 are cut to 5.
  if (value_length < capacity) {
    std::memcpy(out, value, value_length);
    out[value_length] = '\0';
    return StatusRecord();
  }
  // With capacity 0 there is no room for a terminator, and capacity - 1 would wrap around.
  if (capacity > 0) {
    const std::size_t kept = Utf8PrefixLength(
        std::string_view(value, value_length), capacity - 1);
    std::memcpy(out, value, kept);
    out[kept] = '\0';
  }
  return odbc_internal::MakeTruncationRecord();
}

// Checks no size: the caller must have room for text.size() + 1 characters.
void WriteWide(void* buffer, std::u16string_view text) {
  auto* out = static_cast<unsigned char*>(buffer);
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!text.empty()) {
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  }
  const char16_t terminator = 0;
  std::memcpy(out + text.size() * sizeof(char16_t), &terminator,
              sizeof(terminator));
}

// The first `value_length` characters of the value, never more than it holds.
std::u16string_view ClampValue(std::u16string_view value,
                               SQLINTEGER value_length) {
  // A negative length would convert to a huge count and select the whole value. A length past the
  // end is cut by substr.
  if (value_length <= 0) return std::u16string_view();
  return value.substr(0, static_cast<std::size_t>(value_length));
}

// Widens to SQLLEN before multiplying, because twice a large SQLINTEGER would overflow 32 bits.
void StoreByteLength(SQLLEN* length_output, SQLINTEGER value_length) {
  if (length_output != nullptr) {
    *length_output = static_cast<SQLLEN>(std::max<SQLINTEGER>(value_length, 0)) *
                     static_cast<SQLLEN>(sizeof(char16_t));
  }
}

// Expects a buffer that is not null. For a zero-length buffer it writes nothing but still stores
// the full length and returns "01004".
StatusRecord TruncateWide(std::u16string_view value, void* buffer,
                          SQLINTEGER buffer_length, SQLINTEGER value_length,
                          SQLLEN* length_output) {
  if (buffer_length >= 1) {
    const std::size_t kept = Utf16PrefixLength(
        value, static_cast<std::size_t>(buffer_length) - 1);
    WriteWide(buffer, value.substr(0, kept));
  }
  StoreByteLength(length_output, value_length);
  return StatusRecord(odbc_internal::SqlState01004(), kDataTruncated);
}

}  // namespace

std::size_t Utf8PrefixLength(std::string_view value, std::size_t limit) {
  // Past this return limit is below the size, so reading value[limit] further down stays in range.
  if (limit >= value.size()) return value.size();
  // Find the start of the character that holds byte `limit - 1` (at most
  // three continuation bytes back) and drop it when it reaches past `limit`.
  std::size_t start = limit;
  // Four steps cover the longest sequence, three continuation bytes and a lead. A limit of 0 skips
  // the loop and ends up returning 0.
  for (int back = 0; back < 4 && start > 0; ++back) {
    --start;
    if (!IsContinuationByte(static_cast<unsigned char>(value[start]))) break;
  }
  const auto lead = static_cast<unsigned char>(value[start]);
  if (IsContinuationByte(lead)) return limit;  // no lead byte: ill-formed
  // For 'x', 0xE2 0x82 0xAC, 'y' and limit 3, the lead is at 1 and claims bytes up to 4, so the
  // result is 1. The second condition keeps a lead byte that has no continuation after the cut:
  // 0xC3 followed by 'A' with limit 1 gives 1.
  if (start + SequenceLength(lead) > limit &&
      IsContinuationByte(static_cast<unsigned char>(value[limit]))) {
    return start;
  }
  return limit;
}

std::size_t Utf16PrefixLength(std::u16string_view value, std::size_t limit) {
  if (limit >= value.size()) return value.size();
  // With limit 0 there is no character before the cut, and limit - 1 would wrap around.
  if (limit > 0) {
    const char16_t last = value[limit - 1];
    const char16_t next = value[limit];
    // Backs up just for a high surrogate followed by a low one; an unpaired surrogate stays as it
    // is.
    if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      return limit - 1;
    }
  }
  return limit;
}

StatusRecord StringValueToOutputBufferResponse(const char* value,
                                               std::uint32_t value_length,
                                               void* buffer,
                                               SQLSMALLINT buffer_length,
                                               SQLSMALLINT* length_output) {
  return CopyStringToBuffer(value, value_length, buffer, buffer_length,
                            length_output);
}

StatusRecord StringValueToOutputBufferResponse(const char* value,
                                               std::uint32_t value_length,
                                               void* buffer,
                                               SQLINTEGER buffer_length,
                                               SQLINTEGER* length_output) {
  return CopyStringToBuffer(value, value_length, buffer, buffer_length,
                            length_output);
}

StatusRecord StringValueToOutputBufferResponse(const char* value,
                                               std::uint32_t value_length,
                                               void* buffer,
                                               SQLLEN buffer_length,
                                               SQLLEN* length_output) {
  return CopyStringToBuffer(value, value_length, buffer, buffer_length,
                            length_output);
}

StatusRecord WStrToOutputBufferResponse(std::u16string_view value,
                                        void* buffer, SQLINTEGER buffer_length,
                                        SQLINTEGER value_length,
                                        SQLINTEGER minimum_length,
                                        SQLLEN* length_output) {
  const std::u16string_view text = ClampValue(value, value_length);
  // Tested before the minimum, so an empty value succeeds in a zero-length buffer even when the
  // minimum is 1.
  if (text.empty()) {
    if (buffer != nullptr && buffer_length > 0) WriteWide(buffer, {});
    StoreByteLength(length_output, 0);
    return StatusRecord();
  }
  if (buffer == nullptr) {
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  // Five characters need a buffer of at least six, the sixth being the terminator.
  if (buffer_length > value_length) {
    WriteWide(buffer, text);
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  // Returns before anything is written, leaving the buffer and the length output as they were. For
  // five characters in a buffer of 5, a minimum of 6 is refused while 5 goes on to be cut to four.
  if (minimum_length > buffer_length) {
    return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
  }
  return TruncateWide(text, buffer, buffer_length, value_length,
                      length_output);
}

StatusRecord AsciiToWideOutputBufferResponse(std::string_view ascii,
                                             void* buffer,
                                             SQLINTEGER buffer_length,
                                             SQLINTEGER minimum_length,
                                             SQLLEN* length_output) {
  // One below the maximum, so that the length plus a terminator still fits an SQLINTEGER.
  constexpr std::size_t kMax = std::numeric_limits<SQLINTEGER>::max() - 1;
  if (ascii.size() > kMax) ascii = ascii.substr(0, kMax);
  const auto value_length = static_cast<SQLINTEGER>(ascii.size());
  // Widens the first `count` characters and a terminator into the buffer.
  const auto write = [&](std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    // Widens through a fixed array on the stack, so no temporary string is allocated: 600
    // characters go out as 256, 256 and 88.
    char16_t chunk[256];
    std::size_t done = 0;
    while (done < count) {
      const std::size_t n = std::min(count - done, std::size(chunk));
      for (std::size_t i = 0; i < n; ++i) {
        // The cast to unsigned char prevents sign extension where char is signed.
        chunk[i] = static_cast<char16_t>(
            static_cast<unsigned char>(ascii[done + i]));
      }
      std::memcpy(out + done * sizeof(char16_t), chunk, n * sizeof(char16_t));
      done += n;
    }
    const char16_t terminator = 0;
    std::memcpy(out + count * sizeof(char16_t), &terminator,
                sizeof(terminator));
  };
  // From here the cases follow the same order as in WStrToOutputBufferResponse; a change to one
  // needs the same change in the other to keep them alike.
  if (ascii.empty()) {
    if (buffer != nullptr && buffer_length > 0) write(0);
    StoreByteLength(length_output, 0);
    return StatusRecord();
  }
  if (buffer == nullptr) {
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  if (buffer_length > value_length) {
    write(ascii.size());
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  if (minimum_length > buffer_length) {
    return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
  }
  // No surrogate pairs in ASCII: the cut keeps buffer_length - 1.
  if (buffer_length >= 1) write(static_cast<std::size_t>(buffer_length) - 1);
  StoreByteLength(length_output, value_length);
  return StatusRecord(odbc_internal::SqlState01004(), kDataTruncated);
}

StatusRecord WStrIntervalBufferResponse(std::u16string_view value,
                                        void* buffer, SQLINTEGER buffer_length,
                                        SQLINTEGER value_length,
                                        SQLINTEGER minimum_length,
                                        SQLLEN* length_output) {
  const std::u16string_view text = ClampValue(value, value_length);
  if (buffer == nullptr) {
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  // An empty value with a zero-length buffer does not pass this test and is refused below, since
  // no minimum of 0 or more is under 0.
  if (value_length < buffer_length) {
    WriteWide(buffer, text);
    StoreByteLength(length_output, value_length);
    return StatusRecord();
  }
  // Strict, unlike the plain routine: a minimum of 5 with a buffer of 5 is refused here but cut
  // there.
  if (minimum_length < buffer_length) {
    return TruncateWide(text, buffer, buffer_length, value_length,
                        length_output);
  }
  TW_LOG(ERROR) << "WStrIntervalBufferResponse:: Buffer length is insufficient.";
  return StatusRecord(odbc_internal::SqlState22003(), kBufferInsufficient);
}

// Takes no buffer length, so a value output that is given must have room for four bytes. The copy
// by bytes works at any alignment.
SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         SQLSMALLINT* length_output) {
  if (value_output != nullptr) {
    std::memcpy(value_output, &value, sizeof(value));
  }
  if (length_output != nullptr) *length_output = sizeof(std::int32_t);
  return SQL_SUCCESS;
}

SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         SQLINTEGER* length_output) {
  if (value_output != nullptr) {
    std::memcpy(value_output, &value, sizeof(value));
  }
  if (length_output != nullptr) *length_output = sizeof(std::int32_t);
  return SQL_SUCCESS;
}

// A literal nullptr converts equally well to SQLSMALLINT* and SQLINTEGER*, so without this
// overload such a call would be ambiguous.
SQLRETURN IntValueToOutputBufferResponse(std::int32_t value, void* value_output,
                                         std::nullptr_t) {
  return IntValueToOutputBufferResponse(value, value_output,
                                        static_cast<SQLINTEGER*>(nullptr));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
