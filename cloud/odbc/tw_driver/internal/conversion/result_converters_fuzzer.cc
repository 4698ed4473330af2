// Any cell bytes of any type into any C type and buffer length: the
// converters never write outside the target nor read outside the cell
// (both sit in exact-size allocations, so AddressSanitizer sees it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cloud/odbc/tw_driver/internal/conversion/result_converters.h"

namespace conversion = korvel::cloud::odbc_tw_driver_internal;

namespace {

constexpr SQLSMALLINT kCTypes[] = {
    SQL_C_CHAR,     SQL_C_WCHAR,   SQL_C_BINARY,   SQL_C_NUMERIC,
    SQL_C_BIT,      SQL_C_FLOAT,   SQL_C_DOUBLE,   SQL_C_STINYINT,
    SQL_C_UTINYINT, SQL_C_TINYINT, SQL_C_SSHORT,   SQL_C_USHORT,
    SQL_C_SHORT,    SQL_C_SLONG,   SQL_C_ULONG,    SQL_C_LONG,
    SQL_C_SBIGINT,  SQL_C_UBIGINT, SQL_C_TYPE_DATE, SQL_C_TYPE_TIME,
    SQL_C_TYPE_TIMESTAMP, SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_MONTH,
    SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_HOUR, SQL_C_INTERVAL_MINUTE,
    SQL_C_INTERVAL_SECOND, SQL_C_INTERVAL_YEAR_TO_MONTH,
    SQL_C_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_MINUTE,
    SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR_TO_MINUTE,
    SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE_TO_SECOND};

// The largest fixed-size C type (the interval structure) fits in 32 bytes.
constexpr std::size_t kFixedSize = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  const auto type = static_cast<conversion::DSType>(data[0] % 17);
  const SQLSMALLINT c_type = kCTypes[data[1] % (sizeof(kCTypes) / sizeof(kCTypes[0]))];
  const std::size_t length = data[2] % 64;
  conversion::DSValue cell;
  cell.bytes.assign(data + 3, data + size);
  cell.bytes.shrink_to_fit();
  // Fixed-size C types ignore the buffer length, so they get a target of
  // their size; text and binary targets are exactly the length given.
  const bool text = c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR ||
                    c_type == SQL_C_BINARY;
  std::vector<std::uint8_t> target(text ? length : kFixedSize);
  SQLLEN indicator = 0;
  conversion::ApplicationBuffer buffer;
  buffer.c_type = c_type;
  buffer.target = target.empty() ? nullptr : target.data();
  buffer.buffer_length = static_cast<SQLLEN>(text ? length : kFixedSize);
  buffer.length_indicator = &indicator;
  (void)conversion::ConvertFromDSValue(type, cell, buffer);
  return 0;
}
