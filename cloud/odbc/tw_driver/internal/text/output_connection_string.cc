/*
 * Copies a connection string into a caller's buffer under ODBC's rules for output strings. The
 * closing ";" is added first, so the fit test, the copy and the reported length all use the same
 * final text.
 */
#include "cloud/odbc/tw_driver/internal/text/output_connection_string.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "cloud/odbc/tw_driver/internal/logging/log.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

SQLSMALLINT ClampedLength(std::size_t size) {
  constexpr std::size_t kMax = std::numeric_limits<SQLSMALLINT>::max();
  return static_cast<SQLSMALLINT>(std::min(size, kMax));
}

}  // namespace

odbc_internal::StatusRecord PopulateOutputConnectionString(
    SQLCHAR* buffer, SQLSMALLINT buffer_length, SQLSMALLINT* length_out,
    const std::string& text, bool must_not_be_empty) {
  // Comes before any write, so both the buffer and the length keep their old contents on this
  // error.
  if (must_not_be_empty && text.empty()) {
    TW_LOG(ERROR) << "PopulateOutputConnectionString:: Invalid Connection "
                     "String";
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(),
                                       "Invalid Connection String");
  }
  std::string output = text;
  if (!output.empty() && output.back() != ';') output.push_back(';');

  // The strict "<" leaves room for the zero: 11 characters need a buffer of 12. The sign is tested
  // first because a negative length would become huge as size_t.
  if (buffer_length > 0 &&
      output.size() < static_cast<std::size_t>(buffer_length)) {
    if (buffer != nullptr) {
      std::memcpy(buffer, output.c_str(), output.size() + 1);
    }
    if (length_out != nullptr) *length_out = ClampedLength(output.size());
    return odbc_internal::MakeSuccessStatusRecord();
  }

  if (buffer != nullptr && buffer_length > 0) {
    // The text is at least `buffer_length` long here, so this never reads past its end.
    std::size_t copied = static_cast<std::size_t>(buffer_length) - 1;
    std::memcpy(buffer, output.data(), copied);
    buffer[copied] = '\0';
  }
  // Reports the full length, not the copied one, so the caller can tell how much room is needed.
  if (length_out != nullptr) *length_out = ClampedLength(output.size());
  TW_LOG(ERROR) << "PopulateOutputConnectionString:: String data, right "
                   "truncated";
  return odbc_internal::MakeTruncationRecord();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
