/*
 * Runs the written SQL through the token scanner and turns any refusal text it leaves behind into
 * an HYC00 record.
 */
#include "cloud/odbc/tw_driver/internal/statement/service_statement_text.h"

#include <utility>

#include "cloud/odbc/tw_driver/internal/text/sql_token_scanner.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

odbc_internal::StatusRecordOr<std::string> ServiceStatementText(
    absl::string_view written, absl::string_view database) {
  std::string refusal;
  std::string text = ScanSqlToken(written, &refusal, database);
  // The refusal decides the outcome: when it is set, the scanned text is dropped.
  if (!refusal.empty()) {
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHYC00(),
                                       std::move(refusal));
  }
  return text;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
