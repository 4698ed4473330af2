// The char, wide and binary writers of the text-only converters
// (GEOGRAPHY, JSON, ARRAY, STRUCT, RANGE, INTERVAL, and STRING as wide
// text or bytes).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_TEXT_WRITERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_TEXT_WRITERS_H_

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/conversion/application_buffer.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The text up to its first zero byte through the shared char writer.
odbc_internal::StatusRecord WriteCharText(absl::string_view text,
                                          const ApplicationBuffer& buffer);

// The text's bytes exactly, without terminator: whole when they fit, else
// exactly the buffer length of them with "01004" and the full length (the
// cut logged with `name`). Bound columns and SQLGetData give the same bytes.
odbc_internal::StatusRecord WriteTextAsBinary(absl::string_view name,
                                              absl::string_view text,
                                              const ApplicationBuffer& buffer);

// The text as UTF-16, cut like char text when it does not fit ("01004", a
// terminator, never inside a surrogate pair, the full length reported).
// A negative buffer length gives "HY090"; a failed UTF-16 conversion is
// logged with `name` and gives "HY000" `failure_message`.
odbc_internal::StatusRecord WriteWideText(absl::string_view name,
                                          absl::string_view text,
                                          const ApplicationBuffer& buffer,
                                          const char* failure_message);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONVERSION_TEXT_WRITERS_H_
