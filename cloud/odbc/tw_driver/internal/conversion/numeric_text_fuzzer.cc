// Decimal texts: parsing never fails unsafely, and what parses writes a
// text that reads back to the same numeric structure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/numeric_text.h"

namespace conversion = korvel::cloud::odbc_tw_driver_internal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SQL_NUMERIC_STRUCT parsed{};
  const auto record = conversion::GetNumericDetailsFromStr(text, parsed);
  if (!record.IsEmpty() && record.sql_state != "01S07") return 0;
  if (parsed.precision < 1 || parsed.precision > 38 || parsed.scale < 0 ||
      parsed.scale > parsed.precision) {
    __builtin_trap();
  }
  const std::string written = conversion::ConvertNumericStructToString(parsed);
  SQL_NUMERIC_STRUCT again{};
  if (!conversion::GetNumericDetailsFromStr(written, again).IsEmpty() ||
      std::memcmp(&parsed, &again, sizeof(parsed)) != 0) {
    __builtin_trap();
  }
  return 0;
}
