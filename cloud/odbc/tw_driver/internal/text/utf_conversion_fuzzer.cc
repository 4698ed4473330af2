// Fuzzes the UTF-8/UTF-16 transcoders: repaired output is always
// well-formed (converting it again changes nothing), and well-formed input
// survives a round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace tw = ::korvel::cloud::odbc_tw_driver_internal;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = tw::TranscodeUtf8ToUtf16(bytes);
  const std::string narrow = tw::TranscodeUtf16ToUtf8(wide);
  if (tw::TranscodeUtf8ToUtf16(narrow) != wide) __builtin_trap();
  // Without a replacement character nothing was repaired.
  if (wide.find(tw::kReplacementCharacter) == std::u16string::npos &&
      narrow != bytes) {
    __builtin_trap();
  }

  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const std::string from_units = tw::TranscodeUtf16ToUtf8(units);
  const std::u16string back = tw::TranscodeUtf8ToUtf16(from_units);
  if (tw::TranscodeUtf16ToUtf8(back) != from_units) __builtin_trap();
  if (back.find(tw::kReplacementCharacter) == std::u16string::npos &&
      back != units) {
    __builtin_trap();
  }
  return 0;
}
