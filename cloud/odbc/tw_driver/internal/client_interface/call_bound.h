// The bound of the ODBC call a thread is running: the deadline of the
// applicable time-out (query, login or connection) and the cancel flag
// SQLCancel reaches. A worker opens a `CallBoundScope` for the work of one
// call; every service request the thread makes inside it carries the bound
// down to the retry loop and the transfer, so a time-out or a cancel ends
// the request where it waits. A prefetch thread opens its own scope.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_BOUND_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_BOUND_H_

#include <cstdint>
#include <memory>

#include "cloud/internal/call_control.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

using CallBound = std::shared_ptr<internal::CallControl>;

// Which time-out a bound enforces; it decides the SQLSTATE and message.
enum class BoundKind {
  kQuery,       // SQL_ATTR_QUERY_TIMEOUT: HYT00
  kLogin,       // SQL_ATTR_LOGIN_TIMEOUT: HYT00
  kConnection,  // SQL_ATTR_CONNECTION_TIMEOUT: HYT01
};

// A bound of `timeout_seconds` from now (0: no deadline, only the cancel
// flag); stopped too by a cancel of `parent` when given.
CallBound MakeCallBound(BoundKind kind, std::uint64_t timeout_seconds,
                        CallBound parent = nullptr);

// Installs `bound` as the thread's bound until destroyed (the one before
// comes back then). A null bound leaves the thread unbounded.
class CallBoundScope {
 public:
  explicit CallBoundScope(CallBound bound);
  ~CallBoundScope();
  CallBoundScope(const CallBoundScope&) = delete;
  CallBoundScope& operator=(const CallBoundScope&) = delete;

 private:
  CallBound previous_;
};

// The thread's bound; null outside any scope.
const CallBound& CurrentCallBound();

// `options` with the thread's bound, unless they carry one already.
Options WithCallBound(Options options);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_CALL_BOUND_H_
