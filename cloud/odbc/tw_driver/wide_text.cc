/*
 * Converts application UTF-16 arguments to UTF-8 for the narrow workers and turns their UTF-8
 * results back into bounded UTF-16. An argument becomes a NarrowedText, which keeps a conversion
 * failure until the caller reports it on the handle. A result lands in a NarrowScratch, is read
 * out as a string and passes through FinishWideText, which settles the return code and the full
 * length. ReportFrameFailure replaces a handle's diagnostics, while AppendFrameRecord adds to what
 * the worker left there.
 */
#include "cloud/odbc/tw_driver/wide_text.h"

#include <algorithm>
#include <cstring>

#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

NarrowedText::NarrowedText(const SQLWCHAR* text, SQLINTEGER length)
    : original_length_(length) {
  if (text == nullptr) {
    is_null_ = true;
    return;
  }
  // Zero characters: nothing of the application's buffer is read.
  if (length == 0) return;
  auto converted = Utf16ToUtf8(text, length);
  if (!converted.ok()) {
    failure_ = converted.record_or_success();
    return;
  }
  text_ = std::move(converted).value();
}

// Null stays null, but an empty text yields a non-null pointer to its terminator, so a worker can
// tell the two apart.
SQLCHAR* NarrowedText::data() {
  if (is_null_) return nullptr;
  return reinterpret_cast<SQLCHAR*>(&text_[0]);
}

NarrowScratch::NarrowScratch(SQLLEN wide_capacity) {
  std::memset(stack_, 0, sizeof(stack_));
  if (wide_capacity > 0) {
    const auto capacity = static_cast<std::size_t>(wide_capacity);
    // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair takes four for two units),
    // plus the terminator: capacity 100 gives 301.
    const std::size_t needed = capacity * 3 + 1;
    if (needed > kStackBytes) Resize(needed);
  }
}

// Drops the earlier contents and may move the buffer, so pointers taken before the call must not
// be reused.
void NarrowScratch::Resize(std::size_t bytes) {
  heap_.assign(bytes, '\0');
  bytes_ = heap_.data();
  size_ = bytes;
}

std::string NarrowScratch::text() const {
  return std::string(bytes_, strnlen(bytes_, size_));
}

// Keeps embedded zero bytes, unlike text(); the clamp matters when a worker reports more than it
// wrote.
std::string NarrowScratch::bytes(std::size_t length) const {
  return std::string(bytes_, std::min(length, size_));
}

WideWriteResult WriteWideText(const std::string& utf8, SQLWCHAR* buffer,
                              SQLLEN capacity) {
  const std::u16string wide = TranscodeUtf8ToUtf16(utf8);
  WideWriteResult result;
  result.length = static_cast<SQLLEN>(wide.size());
  if (buffer == nullptr) return result;
  // No room even for a terminator, so the buffer stays untouched.
  if (capacity < 1) {
    result.truncated = !wide.empty();
    return result;
  }
  std::size_t count = wide.size();
  // Equality also cuts, since the terminator needs a slot: five units into capacity 5 keep at most
  // four.
  if (count >= static_cast<std::size_t>(capacity)) {
    count = Utf16PrefixLength(wide, static_cast<std::size_t>(capacity) - 1);
    result.truncated = true;
  }
  std::memcpy(buffer, wide.data(), count * sizeof(SQLWCHAR));
  buffer[count] = 0;
  return result;
}

SQLRETURN FinishWideText(SQLRETURN rc, const std::string& text,
                         SQLLEN reported_bytes, SQLWCHAR* buffer,
                         SQLLEN capacity, SQLLEN* full_length,
                         SQLHANDLE record_handle) {
  WideWriteResult written = WriteWideText(text, buffer, capacity);
  SQLLEN length = written.length;
  const bool cut_by_worker =
      reported_bytes > static_cast<SQLLEN>(text.size());
  // With 10 bytes reported and 6 ASCII bytes present, the length becomes 6 + 4 = 10; for multibyte
  // text it is an upper bound.
  if (cut_by_worker) {
    // Each byte the worker could not hand over is at most one character.
    length += reported_bytes - static_cast<SQLLEN>(text.size());
  }
  if (written.truncated && !cut_by_worker) {
    if (rc == SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
    AppendFrameRecord(record_handle, odbc_internal::MakeTruncationRecord());
  }
  if (full_length != nullptr) *full_length = length;
  return rc;
}

bool IsTextConnectionAttribute(SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_CURRENT_CATALOG:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
      return true;
    default:
      return false;
  }
}

SQLRETURN ReportFrameFailure(SQLHANDLE handle,
                             const odbc_internal::StatusRecord& record) {
  // A null handle is what the worker would have refused first.
  if (handle == nullptr) return SQL_INVALID_HANDLE;
  {
    odbc_internal::Diagnostics& diagnostics = AsHandleHeader(handle)->diagnostics;
    diagnostics.Clear();
    diagnostics.AddStatusRecord(record);
  }
  return odbc_internal::GetSqlReturnCode(record);
}

void AppendFrameRecord(SQLHANDLE handle,
                       const odbc_internal::StatusRecord& record) {
  if (handle != nullptr) {
    AsHandleHeader(handle)->diagnostics.AddStatusRecord(record);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
