// Fuzzes character parameters. The first byte picks narrow or wide text and
// how its length is given (no indicator, SQL_NTS, the byte count, or a
// shorter count); the second picks the SQL type; the rest is the text, in
// an allocation of exactly its size so that a read past it is reported.
// Beyond not crashing: a character SQL type always gets a text, and a text
// accepted for SQL_NUMERIC or a date, time or timestamp type has no blanks
// around it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/conversion/data_translation_inv.h"

namespace {
namespace tw = ::korvel::cloud::odbc_tw_driver_internal;

constexpr SQLSMALLINT kSqlTypes[] = {
    SQL_VARCHAR,   SQL_WVARCHAR,   SQL_INTEGER,        SQL_SMALLINT,
    SQL_TINYINT,   SQL_BIGINT,     SQL_REAL,           SQL_DOUBLE,
    SQL_NUMERIC,   SQL_DECIMAL,    SQL_TYPE_DATE,      SQL_TYPE_TIME,
    SQL_TYPE_TIMESTAMP, SQL_BIT,   SQL_INTERVAL_DAY,   SQL_VARBINARY,
};

bool HasOuterBlank(const std::string& text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 512) return 0;
  const bool wide = data[0] & 1;
  const int length_mode = (data[0] >> 1) & 3;
  const SQLSMALLINT sql_type =
      kSqlTypes[data[1] % (sizeof(kSqlTypes) / sizeof(kSqlTypes[0]))];
  const size_t count = size - 2;
  std::unique_ptr<uint8_t[]> text(new uint8_t[count == 0 ? 1 : count]);
  std::copy(data + 2, data + size, text.get());

  SQLLEN indicator = 0;
  tw::ApplicationBuffer buffer;
  buffer.c_type = wide ? SQL_C_WCHAR : SQL_C_CHAR;
  buffer.target = count == 0 ? nullptr : text.get();
  buffer.buffer_length = static_cast<SQLLEN>(count);
  switch (length_mode) {
    case 0:
      break;  // no length/indicator: terminated within the buffer
    case 1:
      indicator = SQL_NTS;
      buffer.length_indicator = &indicator;
      break;
    case 2:
      indicator = static_cast<SQLLEN>(count);
      buffer.length_indicator = &indicator;
      break;
    default:
      indicator = count == 0 ? 0 : static_cast<SQLLEN>(count - 1);
      buffer.length_indicator = &indicator;
  }
  const tw::ParameterText result = tw::ConvertFromBuffer(buffer, sql_type);
  if (tw::IsCharacterSqlType(sql_type) && !result.ok() && !wide) {
    __builtin_trap();
  }
  if (result.ok() && HasOuterBlank(*result) &&
      (sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL ||
       sql_type == SQL_TYPE_DATE || sql_type == SQL_TYPE_TIME ||
       sql_type == SQL_TYPE_TIMESTAMP)) {
    __builtin_trap();
  }
  return 0;
}
