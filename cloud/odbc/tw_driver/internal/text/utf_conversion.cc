/*
 * Converts text between UTF-8 and UTF-16 by assembling one code point at a time and appending it
 * in the other encoding. Ill-formed input becomes a replacement character, so the content of a
 * text cannot cause an error. The ODBC-facing functions check pointer and length first and then
 * pass a view of the text to the transcoders, so their error records come from those argument
 * checks alone.
 */
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

#include <cstdint>
#include <cstring>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks the shortest form by range, then puts six bits in each continuation byte: U+20AC gives E2
// 82 AC. The caller must pass a valid code point, since surrogates and values above U+10FFFF are
// not checked here.
void AppendUtf8(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Above U+FFFF the 20 bits left after subtracting 0x10000 are split in halves: U+1F600 leaves
// 0xF600, which gives 0x3D and 0x200, hence D83D DE00.
void AppendUtf16(std::uint32_t code_point, std::u16string& out) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
    return;
  }
  code_point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 | (code_point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 | (code_point & 0x3FF)));
}

}  // namespace

std::string TranscodeUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the worst case, as a surrogate pair needs four bytes for two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    // The bounds test must come before the look-ahead. A high surrogate at the end of the text
    // falls through to the replacement branch.
    if (IsHighSurrogate(unit) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      std::uint32_t code_point =
          0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
          (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
      AppendUtf8(code_point, out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacementCharacter, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::u16string TranscodeUtf8ToUtf16(absl::string_view text) {
  std::u16string out;
  // Enough for any input, because no byte yields more than one unit: four bytes give at most a
  // pair, and a bad byte gives one replacement.
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The range of the first continuation byte depends on the lead byte; it
    // excludes overlong forms, encoded surrogates and values above U+10FFFF.
    int continuation_count;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation_count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation_count = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation_count = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence, so each is replaced
      // on its own.
      out.push_back(kReplacementCharacter);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    std::uint32_t code_point = lead & (0x3F >> continuation_count);
    std::size_t j = i + 1;
    bool complete = true;
    for (int k = 0; k < continuation_count; ++k, ++j) {
      if (j >= n) {
        complete = false;
        break;
      }
      const auto byte = static_cast<unsigned char>(text[j]);
      if (byte < low || byte > high) {
        complete = false;
        break;
      }
      code_point = (code_point << 6) | (byte & 0x3F);
      // The narrowed range holds only for the first continuation byte; later ones may be anything
      // from 80 to BF.
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      AppendUtf16(code_point, out);
    } else {
      out.push_back(kReplacementCharacter);
    }
    // After a failure j is at the byte that did not fit, which is read again as a possible lead:
    // E2 82 C3 A9 gives U+FFFD and then U+00E9. As j is at least i + 1, the loop always advances.
    i = j;
  }
  return out;
}

odbc_internal::StatusRecordOr<std::string> Utf16ToUtf8(const SQLWCHAR* text,
                                                       SQLINTEGER length) {
  using odbc_internal::StatusRecord;
  if (text == nullptr) {
    return StatusRecord(odbc_internal::SqlStateHY000(),
                        "in_str string is empty/Null");
  }
  // SQL_NTS is itself negative, so it has to be exempted here.
  if (length < 0 && length != SQL_NTS) {
    return odbc_internal::MakeInvalidLengthRecord();
  }
  // An explicit length is the whole text, zero characters included: the
  // caller must never act on a shorter text than the application passed.
  std::size_t count = 0;
  if (length == SQL_NTS) {
    while (text[count] != 0) ++count;
  } else {
    count = static_cast<std::size_t>(length);
  }
  return TranscodeUtf16ToUtf8(std::u16string_view(AsChar16(text), count));
}

odbc_internal::StatusRecordOr<std::string> TwConvertSQLWCHARToString(
    const SQLWCHAR* text, SQLINTEGER length) {
  return Utf16ToUtf8(text, length);
}

odbc_internal::StatusRecordOr<std::u16string> Utf8ToUtf16(
    const char* bytes, std::size_t byte_count) {
  // Tested before the pointer, so a null pointer with a zero count, as in a default-constructed
  // view, is the empty text and no error.
  if (byte_count == 0) return std::u16string();
  if (bytes == nullptr) {
    return odbc_internal::StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Error determining buffer size while converting string to wstring");
  }
  return TranscodeUtf8ToUtf16(absl::string_view(bytes, byte_count));
}

odbc_internal::StatusRecordOr<std::u16string> Utf8ToUtf16(
    absl::string_view text) {
  return Utf8ToUtf16(text.data(), text.size());
}

odbc_internal::StatusRecordOr<std::u16string> Utf8CStringToUtf16(
    const char* text) {
  if (text == nullptr) return std::u16string();
  return Utf8ToUtf16(text, std::strlen(text));
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
