/*
 * Installs a query bound for the lifetime of an object and hands the statement back its enclosing
 * bound at the end, so nested calls unwind in order.
 */
#include "cloud/odbc/tw_driver/internal/statement/statement_call.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;

std::uint64_t QueryTimeoutSeconds(const StatementHandle& statement) {
  auto timeout = statement.GetAttribute(SQL_ATTR_QUERY_TIMEOUT);
  return timeout.ok() ? static_cast<std::uint64_t>(*timeout) : 0;
}

// `enclosing_` must be captured before `scope_` installs the new bound; the body then reads that
// new one.
StatementCall::StatementCall(StatementHandle* statement)
    : statement_(statement),
      enclosing_(ci::CurrentCallBound()),
      scope_(ci::MakeCallBound(ci::BoundKind::kQuery,
                               QueryTimeoutSeconds(*statement), enclosing_)) {
  statement_->SetCallBound(ci::CurrentCallBound());
}

StatementCall::~StatementCall() { statement_->SetCallBound(enclosing_); }

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
