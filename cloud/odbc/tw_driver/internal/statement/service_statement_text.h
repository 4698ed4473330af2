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

inline constexpr char kReturnValueCallRefused[] =
    "Procedure return values are not supported: call the procedure with "
    "{call ...} instead of {?=call ...}";

// `written` with its escape clauses rewritten; "HYC00" when it calls a
// procedure for its return value ({?=call ...}), which the service's
// procedures do not have.
odbc_internal::StatusRecordOr<std::string> ServiceStatementText(
    absl::string_view written);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_SERVICE_STATEMENT_TEXT_H_
