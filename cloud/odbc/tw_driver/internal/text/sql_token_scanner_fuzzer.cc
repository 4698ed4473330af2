// Fuzzes the escape-clause scanner: it must never crash, loop or read out
// of bounds, and must return text without braces unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  const std::string rewritten =
      korvel::cloud::odbc_tw_driver_internal::ScanSqlToken(sql);
  if (sql.find('{') == std::string::npos && rewritten != sql) __builtin_trap();
  korvel::cloud::odbc_tw_driver_internal::RewriteEscapeClause(sql);
  std::string literal;
  korvel::cloud::odbc_tw_driver_internal::ExtractQuotedLiteral(sql, &literal);
  return 0;
}
