// The text a statement sends to the service: its escape clauses rewritten
// into the service's SQL, or a refusal for a clause the service has no form
// for.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SERVICE_STATEMENT_TEXT_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SERVICE_STATEMENT_TEXT_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// `written` with its escape clauses rewritten; "HYC00" when a clause can
// be neither rewritten nor sent as written: a call for a procedure's
// return value ({?=call ...}), which the service's procedures do not have,
// or a function whose service form would reorder its parameter markers.
// `database`, the connection's project, is what {fn DATABASE()} names.
odbc_internal::StatusRecordOr<std::string> ServiceStatementText(
    absl::string_view written, absl::string_view database = {});

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SERVICE_STATEMENT_TEXT_H_
