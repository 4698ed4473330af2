// Allocation and freeing of the four kinds of ODBC handle.
//
// Each allocator validates its input handle, creates the object, links it
// into its parent's set and stores it through the output pointer.
// `SQLFreeHandleInternal` unlinks a handle from its relatives and destroys
// it. All run under the lock of the parent (none for a new environment).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_

#include <sql.h>

#include <mutex>

#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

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
// A statement or connection being freed may have a call running on it in
// another thread (the free holds only the parent's lock); such a free waits
// for that call to return and answers "HY010", freeing nothing.
SQLRETURN SQLFreeHandleInternal(SQLSMALLINT handle_type, SQLHANDLE handle);

// Takes the mutex of a handle about to be freed into `claim`. True when it
// was free. Otherwise another call held it: this waits for that call to
// return, logs that it waited (`kind` names the handle type), and returns
// false with the mutex held, so that the refusal can be recorded.
bool ClaimForFree(std::mutex& mutex, std::unique_lock<std::mutex>& claim,
                  const char* kind);

// Unlinks and destroys a statement whose mutex `claim` holds.
void FreeClaimedStatement(StatementHandle* statement,
                          std::unique_lock<std::mutex> claim);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_HANDLE_WORKERS_H_
