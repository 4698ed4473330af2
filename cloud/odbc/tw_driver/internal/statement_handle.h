// The ODBC statement handle.
//
// A statement belongs to a connection (which keeps it in its statement set)
// and owns its four implicit descriptors. The application may replace the
// application row and parameter descriptors with explicit ones; the
// implementation descriptors cannot be replaced. Statement execution grows
// this class with its state, request and result set.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_

#include <memory>
#include <mutex>

#include "cloud/odbc/tw_driver/internal/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

class StatementHandle : public HandleHeader {
 public:
  explicit StatementHandle(ConnectionHandle* connection_in);
  ~StatementHandle();
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;

  // The descriptor in `role` (1 to 4): for the application descriptors the
  // explicit one when set, else the implicit one. Null for other roles.
  DescriptorHandle* GetDescriptorHandle(int role) const;

  // Makes `descriptor` the statement's descriptor in `role`; null goes back
  // to the implicit one. Roles 1 and 2 give "HY017" and change nothing.
  odbc_internal::StatusRecord SetDescriptorHandle(int role,
                                                  DescriptorHandle* descriptor);

  // The implicit descriptor of `role` (1 to 4), else null.
  DescriptorHandle* GetImplicitDescriptor(int role) const;

  ConnectionHandle* connection;
  std::mutex mutex;

 private:
  std::unique_ptr<DescriptorHandle> implicit_[4];
  DescriptorHandle* explicit_row_ = nullptr;
  DescriptorHandle* explicit_param_ = nullptr;
};

// "HY017" "Invalid use of an automatically allocated descriptor handle".
odbc_internal::StatusRecord MakeImplicitDescriptorRecord();

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_
