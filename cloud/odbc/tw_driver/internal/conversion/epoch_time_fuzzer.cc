// Epoch-second texts: any input gives a record or a valid date and time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/epoch_time.h"

using korvel::cloud::odbc_tw_driver_internal::
    ConvertUnixTimestampToTimestampStruct;

// Feeds the raw bytes, zero bytes included, to the converter. A refusal is a normal outcome; an
// accepted text with a field out of range traps, which the fuzzer reports as a crash. The day is
// held to 31 whatever the month.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SQL_TIMESTAMP_STRUCT ts{};
  if (!ConvertUnixTimestampToTimestampStruct(text, ts).IsEmpty()) return 0;
  if (ts.year < 1 || ts.year > 9999 || ts.month < 1 || ts.month > 12 ||
      ts.day < 1 || ts.day > 31 || ts.hour > 23 || ts.minute > 59 ||
      ts.second > 59 || ts.fraction > 999999) {
    __builtin_trap();
  }
  return 0;
}
