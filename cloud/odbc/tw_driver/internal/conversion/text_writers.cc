/*
 * Delivers text to an application buffer as char, bytes or UTF-16, handing the actual copying to
 * shared buffer writers. Char text ends at its first zero byte, while the binary path passes every
 * byte on. The wide path checks the length, then takes a short route for ASCII or converts from
 * UTF-8 first. An empty status record means complete success.
 */
#include "cloud/odbc/tw_driver/internal/conversion/text_writers.h"

#include "cloud/odbc/tw_driver/internal/conversion/conversion_states.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using odbc_internal::StatusRecord;

StatusRecord WriteCharText(absl::string_view text,
                           const ApplicationBuffer& buffer) {
  // Without a zero byte, find returns npos and substr keeps the whole text. "ab\0cd" is written,
  // and its length counted, as "ab".
  return WriteTextToApplicationBuffer(text.substr(0, text.find('\0')), buffer);
}

StatusRecord WriteTextAsBinary(absl::string_view name, absl::string_view text,
                               const ApplicationBuffer& buffer) {
  StatusRecord record = WriteBinaryToApplicationBuffer(text, buffer);
  if (!record.IsEmpty()) TW_LOG(WARNING) << name << ":: " << record.message;
  return record;
}

StatusRecord WriteWideText(absl::string_view name, absl::string_view text,
                           const ApplicationBuffer& buffer,
                           const char* failure_message) {
  if (buffer.buffer_length < 0) {
    TW_LOG(ERROR) << name << ":: Buffer length is negative";
    return StatusRecord(odbc_internal::SqlStateHY090(), kBufferNegative);
  }
  StatusRecord record;
  // ASCII needs no decoding, so this branch cannot fail on malformed input.
  if (IsAsciiText(text)) {
    record = WriteAsciiAsWide(text, 0, buffer);
  } else {
    auto wide = Utf8ToUtf16(text);
    if (!wide.ok()) {
      TW_LOG(ERROR) << name << "::Utf8ToUtf16:: "
                    << wide.record_or_success().message;
      // The caller gets only the general message; the converter's detail goes to the log.
      return StatusRecord(odbc_internal::SqlStateHY000(), failure_message);
    }
    record = WriteCuttableWideText(*wide, buffer);
  }
  if (!record.IsEmpty()) {
    TW_LOG(WARNING) << name << ":: " << record.message;
  }
  return record;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
