// Date, time and date-time texts: parsing never reads past the text and
// never fails unsafely.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/date_time_text.h"

namespace conversion = korvel::cloud::odbc_tw_driver_internal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // An exact-size copy, so that a read past the text is reported.
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto timestamp = conversion::ConvertStringToTimestampStruct(text);
  if (timestamp.ok() && timestamp->fraction > 999999) __builtin_trap();
  (void)conversion::ConvertStringToDateStruct(text);
  (void)conversion::ConvertStringToTimeStruct(text);
  return 0;
}
