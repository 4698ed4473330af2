// Text conversion at the wide (W) entry points.
//
// `NarrowedText` turns one UTF-16 argument into the UTF-8 text and length a
// narrow worker takes. `NarrowScratch` is the zeroed buffer a worker writes
// its UTF-8 result into, sized from the application's capacity so that the
// worker never writes past it. `WriteWideText` copies a UTF-8 result into
// the application's SQLWCHAR buffer: cut at a character boundary (never
// between the halves of a surrogate pair), always terminated inside the
// buffer, with the full length in characters reported back.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_WIDE_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_WIDE_TEXT_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class NarrowedText {
 public:
  // `length` counts 16-bit characters and exactly that many are read (0:
  // the empty text); only SQL_NTS means "up to the terminator". A null text
  // stays null.
  NarrowedText(const SQLWCHAR* text, SQLINTEGER length);

  bool ok() const { return !failure_.has_value(); }
  const odbc_internal::StatusRecord& failure() const { return *failure_; }
  bool is_null() const { return is_null_; }

  // The zero-terminated UTF-8 text, or null for a null argument.
  SQLCHAR* data();
  // For a null text its length unchanged; else SQL_NTS and 0 unchanged,
  // anything else the UTF-8 length in bytes (or
  // SQL_NTS when the byte length does not fit L; the text is terminated).
  template <typename L>
  L length() const {
    if (is_null_) return static_cast<L>(original_length_);
    if (original_length_ == SQL_NTS || original_length_ == 0) {
      return static_cast<L>(original_length_);
    }
    if (text_.size() > static_cast<std::size_t>(std::numeric_limits<L>::max())) {
      return static_cast<L>(SQL_NTS);
    }
    return static_cast<L>(text_.size());
  }
  const std::string& text() const { return text_; }

 private:
  NarrowedText() = default;

  std::string text_;
  SQLINTEGER original_length_ = SQL_NTS;
  bool is_null_ = false;
  std::optional<odbc_internal::StatusRecord> failure_;
};

// A zeroed narrow buffer for a worker's UTF-8 result.
class NarrowScratch {
 public:
  static constexpr std::size_t kStackBytes = 4096;

  // Room for a result that fills `wide_capacity` UTF-16 characters (each
  // takes at most three UTF-8 bytes) and its terminator; at least 4096
  // bytes. A worker that can run again is given 0 (the stack buffer) and
  // re-run larger, so a claimed capacity alone never sizes a heap buffer.
  explicit NarrowScratch(SQLLEN wide_capacity);

  // Moves to a zeroed heap buffer of `bytes` (more than kStackBytes).
  void Resize(std::size_t bytes);

  SQLCHAR* data() { return reinterpret_cast<SQLCHAR*>(bytes_); }
  std::size_t size() const { return size_; }
  // The size as a worker's buffer length of type L (saturated).
  template <typename L>
  L size_as() const {
    return static_cast<L>(std::min<std::size_t>(
        size_, static_cast<std::size_t>(std::numeric_limits<L>::max())));
  }
  // The text up to the first zero byte.
  std::string text() const;
  // The first `length` bytes (at most the buffer's), zero bytes included:
  // the result of a worker whose text may hold them.
  std::string bytes(std::size_t length) const;

 private:
  char stack_[kStackBytes];
  std::vector<char> heap_;
  char* bytes_ = stack_;
  std::size_t size_ = kStackBytes;
};

struct WideWriteResult {
  // The full length of the converted text, in UTF-16 characters.
  SQLLEN length = 0;
  bool truncated = false;
};

// Writes `utf8` into `buffer` of `capacity` characters (nothing when the
// buffer is null or the capacity below 1). A null buffer asks for the
// length only and is never a truncation; a real buffer too small for the
// text (a zero-length one included) is.
WideWriteResult WriteWideText(const std::string& utf8, SQLWCHAR* buffer,
                              SQLLEN capacity);

// Copies a worker's UTF-8 result into the application's wide buffer of
// `capacity` characters and settles the call's code: a result cut here (not
// already cut by the worker) turns SQL_SUCCESS into SQL_SUCCESS_WITH_INFO
// and, when `record_handle` is given, appends "01004" to it. `full_length`
// receives the full length in characters; when the worker itself had to
// cut (`reported_bytes` beyond `text`), an upper bound of it.
SQLRETURN FinishWideText(SQLRETURN rc, const std::string& text,
                         SQLLEN reported_bytes, SQLWCHAR* buffer,
                         SQLLEN capacity, SQLLEN* full_length,
                         SQLHANDLE record_handle);

// The connection attributes whose value is text (the wide forms convert
// only those).
bool IsTextConnectionAttribute(SQLINTEGER attribute);


// Starts a new call's diagnostics on a handle that the frame locked but
// whose worker did not run, and appends `record`. Returns the record's code.
SQLRETURN ReportFrameFailure(SQLHANDLE handle,
                             const odbc_internal::StatusRecord& record);

// Appends `record` without clearing (the worker already started the call's
// diagnostics).
void AppendFrameRecord(SQLHANDLE handle,
                       const odbc_internal::StatusRecord& record);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_WIDE_TEXT_H_
