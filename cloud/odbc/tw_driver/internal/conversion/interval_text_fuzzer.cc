// Interval texts: parsing never fails unsafely, and what parses writes a
// text that reads back to the same structure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/interval_text.h"

using korvel::cloud::odbc_tw_driver_internal::ConvertIntervalStructToString;
using korvel::cloud::odbc_tw_driver_internal::ConvertStringToIntervalStruct;
using korvel::cloud::odbc_tw_driver_internal::IntervalKind;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SQL_INTERVAL_STRUCT parsed;
  std::memset(&parsed, 0, sizeof(parsed));
  if (!ConvertStringToIntervalStruct(text, parsed).IsEmpty()) return 0;
  if (IntervalKind(parsed) == 0) return 0;  // the zero interval
  const std::string written = ConvertIntervalStructToString(parsed);
  SQL_INTERVAL_STRUCT again;
  std::memset(&again, 0, sizeof(again));
  if (!ConvertStringToIntervalStruct(written, again).IsEmpty() ||
      std::memcmp(&parsed, &again, sizeof(parsed)) != 0) {
    __builtin_trap();
  }
  return 0;
}
