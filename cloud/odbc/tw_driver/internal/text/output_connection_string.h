// Hands a completed connection string back to the application.
//
// SQLDriverConnect and SQLBrowseConnect build the text (choosing keys and
// quoting values with `QuoteConnectionStringValue`); this routine only makes
// sure it ends in ";", copies it into the application's buffer with a
// terminating zero, reports its full length and signals truncation.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_OUTPUT_CONNECTION_STRING_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_OUTPUT_CONNECTION_STRING_H_

#include <sql.h>

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// `buffer` may be null: the length is still reported and nothing is
// written. `length_out` may be null. A text longer than SQLSMALLINT can
// count reports 32767. Returns "01004" "String data, right truncated" when
// the text with its zero does not fit (also for `buffer_length` 0), and
// "HY000" "Invalid Connection String" when `must_not_be_empty` and the text
// is empty (nothing written).
odbc_internal::StatusRecord PopulateOutputConnectionString(
    SQLCHAR* buffer, SQLSMALLINT buffer_length, SQLSMALLINT* length_out,
    const std::string& text, bool must_not_be_empty);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_OUTPUT_CONNECTION_STRING_H_
