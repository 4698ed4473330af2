// Allocation and freeing of the four kinds of ODBC handle.
//
// Each allocator validates its input handle, creates the object, links it
// into its parent's set and stores it through the output pointer.
// `SQLFreeHandleInternal` unlinks a handle from its relatives and destroys
// it. All run under the lock of the parent (none for a new environment).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_

#include <sql.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

SQLRETURN SQLAllocEnvHandle(SQLHANDLE* output);
SQLRETURN SQLAllocConnHandle(SQLHANDLE environment, SQLHANDLE* output);
// Both need a connected connection ("08003" otherwise).
SQLRETURN SQLAllocStmtHandle(SQLHANDLE connection, SQLHANDLE* output);
SQLRETURN SQLAllocDescHandle(SQLHANDLE connection, SQLHANDLE* output);

// Freeing a connection that is still connected gives "HY010" and frees
// nothing; freeing a statement's implicit descriptor gives "HY017".
SQLRETURN SQLFreeHandleInternal(SQLSMALLINT handle_type, SQLHANDLE handle);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_
