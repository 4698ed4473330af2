// The bound of one execution or fetch of a statement: a deadline of
// SQL_ATTR_QUERY_TIMEOUT seconds (none when 0) and the cancel flag that
// SQLCancel sets from another thread. While a `StatementCall` lives, the
// statement knows its bound and every service request of the thread
// carries it; a time-out then ends the call with HYT00, a cancel with
// HY008, wherever the call waits.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_STATEMENT_CALL_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_STATEMENT_CALL_H_

#include <cstdint>

#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// SQL_ATTR_QUERY_TIMEOUT in seconds; 0 when unset or unreadable.
std::uint64_t QueryTimeoutSeconds(const StatementHandle& statement);

class StatementCall {
 public:
  explicit StatementCall(StatementHandle* statement);
  ~StatementCall();
  StatementCall(const StatementCall&) = delete;
  StatementCall& operator=(const StatementCall&) = delete;

 private:
  StatementHandle* statement_;
  // The bound of an enclosing call (an execution reading its first page),
  // registered again at the end; it also stops this one by its cancel.
  odbc_tarnwell_client_interface::CallBound enclosing_;
  odbc_tarnwell_client_interface::CallBoundScope scope_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_STATEMENT_CALL_H_
