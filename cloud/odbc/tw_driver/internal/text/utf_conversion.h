// UTF-8 <-> UTF-16 conversion for the wide entry points and SQL_C_WCHAR data.
//
// Inside the driver all text is UTF-8; UTF-16 appears only in the arguments
// and results of the wide (W) entry points and in SQL_C_WCHAR buffers. The
// transcoders here are our own: valid text converts exactly as the platform's
// UTF-8 code-page conversion would, and ill-formed input never fails but is
// repaired with U+FFFD (one per maximal ill-formed subsequence of UTF-8, one
// per unpaired surrogate of UTF-16).
//
// The ODBC-facing forms (`Utf16ToUtf8`, `Utf8ToUtf16`, ...) take the
// argument shapes of the exports and report through `StatusRecordOr`.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTF_CONVERSION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTF_CONVERSION_H_

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t),
              "SQLWCHAR must be a 16-bit UTF-16 code unit");

// The replacement character written for ill-formed input.
inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// Lossless for well-formed UTF-16; each unpaired surrogate becomes U+FFFD
// (the three bytes EF BF BD).
std::string TranscodeUtf16ToUtf8(std::u16string_view text);

// Lossless for well-formed UTF-8. Overlong forms, encoded surrogates, code
// points above U+10FFFF, stray continuation bytes and truncated sequences
// become U+FFFD, one per maximal ill-formed subsequence.
std::u16string TranscodeUtf8ToUtf16(absl::string_view text);

// Views between the ODBC wide-character type and char16_t.
inline const char16_t* AsChar16(const SQLWCHAR* text) {
  return reinterpret_cast<const char16_t*>(text);
}
inline const SQLWCHAR* AsSqlWchar(const char16_t* text) {
  return reinterpret_cast<const SQLWCHAR*>(text);
}

// UTF-16 argument of a wide entry point to UTF-8. `length` counts 16-bit
// characters and exactly that many are read, zero characters included (0:
// the empty text); SQL_NTS means "up to the terminator". A null text gives "HY000"
// "in_str string is empty/Null"; a negative length other than SQL_NTS gives
// "HY090" "Invalid string or buffer length".
odbc_internal::StatusRecordOr<std::string> Utf16ToUtf8(const SQLWCHAR* text,
                                                       SQLINTEGER length);

// The name the wide exports use; the same as `Utf16ToUtf8`.
odbc_internal::StatusRecordOr<std::string> TwConvertSQLWCHARToString(
    const SQLWCHAR* text, SQLINTEGER length);

// Exactly `byte_count` bytes of UTF-8 to UTF-16 (zero bytes included). A
// null pointer with a non-zero count gives "HY000" "Error determining buffer
// size while converting string to wstring". Writes no log line: callers log
// their failure as "<Caller>::Utf8ToUtf16:: <message>".
odbc_internal::StatusRecordOr<std::u16string> Utf8ToUtf16(
    const char* bytes, std::size_t byte_count);
odbc_internal::StatusRecordOr<std::u16string> Utf8ToUtf16(
    absl::string_view text);

// A NUL-terminated UTF-8 text to UTF-16; a null pointer is the empty text.
odbc_internal::StatusRecordOr<std::u16string> Utf8CStringToUtf16(
    const char* text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_UTF_CONVERSION_H_
