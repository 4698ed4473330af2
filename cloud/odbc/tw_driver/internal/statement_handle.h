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

// Where a statement is in its life; every statement operation moves it.
enum StatementState : int {
  STMT_ALLOCATED = 0,
  STMT_PREPARED = 1,
  STMT_PREPARE_RUNNING = 2,
  STMT_EXECUTE_RUNNING = 3,
  STMT_EXECUTING = 4,
  STMT_EXECUTED = 5,
  STMT_CURSOR_OPEN = 6,
  STMT_NEED_DATA = 7,
  STMT_PUT_DATA = 8,
};

class StatementHandle : public HandleHeader {
 public:
  explicit StatementHandle(ConnectionHandle* connection_in);
  ~StatementHandle();
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;

  // The descriptor in `role` (1 to 4): for the application descriptors the
  // explicit one when set, else the implicit one. Null for other roles.
  DescriptorHandle* GetDescriptorHandle(int role) const;

  // Makes `descriptor` the statement's descriptor in `role`; null, or the
  // statement's own implicit descriptor of that role, goes back to the
  // implicit one. Roles 1 and 2, and any other implicit descriptor (another
  // statement's, or one of another role), give "HY017" and change nothing:
  // a borrowed implicit descriptor would dangle once its statement is freed.
  odbc_internal::StatusRecord SetDescriptorHandle(int role,
                                                  DescriptorHandle* descriptor);

  // The implicit descriptor of `role` (1 to 4), else null.
  DescriptorHandle* GetImplicitDescriptor(int role) const;

  ConnectionHandle* connection;
  StatementState state = STMT_ALLOCATED;
  std::mutex mutex;

 private:
  std::unique_ptr<DescriptorHandle> implicit_[4];
  DescriptorHandle* explicit_row_ = nullptr;
  DescriptorHandle* explicit_param_ = nullptr;
};

// "HY017" "Invalid use of an automatically allocated descriptor handle".
odbc_internal::StatusRecord MakeImplicitDescriptorRecord();

// The statement-attribute branch for SQL_ATTR_APP_ROW_DESC,
// SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC and SQL_ATTR_IMP_PARAM_DESC:
// the implementation attributes give "HY017" "Invalid try to set
// implementation descriptor", a value that is neither null nor a descriptor
// handle "HY024", and the application attributes go through
// `StatementHandle::SetDescriptorHandle`. Records go to the statement.
SQLRETURN SetDescriptorHandle(StatementHandle* statement,
                              SQLINTEGER attribute, SQLPOINTER value);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_HANDLE_H_
