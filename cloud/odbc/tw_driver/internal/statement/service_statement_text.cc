#include "cloud/odbc/tw_driver/internal/statement/service_statement_text.h"

#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<std::string> ServiceStatementText(
    absl::string_view written) {
  bool return_value_call = false;
  std::string text = ScanSqlToken(written, &return_value_call);
  if (return_value_call) {
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHYC00(),
                                       kReturnValueCallRefused);
  }
  return text;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
