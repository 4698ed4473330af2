// The per-call lock of every export.
//
// An export holds a `HandleLock` on the handle it works on for its whole
// call, so that calls from several threads on one handle run one after the
// other. `SQLFreeHandle` locks the handle's parent instead (statement ->
// connection, connection -> environment, descriptor -> the statement that
// uses it in its own role or else its connection, environment -> one
// process-wide mutex). A null handle counts as locked without a mutex; the
// worker's validator rejects it. A handle whose type tag does not match the
// handle type is not locked, and the export reports the failure.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_ODBC_LOCK_H_
#define TW_CLOUD_ODBC_TW_DRIVER_ODBC_LOCK_H_

#include <sql.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class HandleLock {
 public:
  HandleLock() = default;
  ~HandleLock() { Release(); }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;

  // Locks `handle` of ODBC type `handle_type`, or with `walk_to_parent` its
  // parent. Returns whether the lock is held (see `acquired`).
  bool Acquire(SQLHANDLE handle, SQLSMALLINT handle_type, bool walk_to_parent);
  // Unlocks what `Acquire` locked; safe to call more than once.
  void Release();

  SQLHANDLE handle = nullptr;
  SQLSMALLINT handle_type = 0;
  bool process_wide = false;
  bool acquired = false;
};

// Two descriptors locked in address order (once when they are the same).
class DescriptorPairLock {
 public:
  // On failure `failed_handle` is the descriptor whose lock failed and
  // nothing stays locked.
  bool Acquire(SQLHANDLE first, SQLHANDLE second);
  SQLHANDLE failed_handle() const { return failed_handle_; }

 private:
  HandleLock low_;
  HandleLock high_;
  SQLHANDLE failed_handle_ = nullptr;
};

// 0 when locked (or, for a null handle, nothing to lock); SQL_INVALID_HANDLE
// when the tag does not match the type.
SQLRETURN AcquireHandleMutex(SQLHANDLE handle, SQLSMALLINT handle_type,
                             bool process_wide);

// One step from the lock's handle to the handle whose mutex guards freeing
// it; updates the guard in place. 0 or SQL_INVALID_HANDLE.
SQLRETURN GetParentHandles(HandleLock& lock);

void ReleaseHandleMutex(HandleLock& lock);

// Logs "<export>::HandleLock creation failed: ..." and, for a connection,
// statement or descriptor handle type, replaces the handle's records with
// "HY000" "Failed to create handle lock. ..." — only when the object carries
// a valid type tag, and under that object's own mutex.
void ReportHandleLockFailure(SQLSMALLINT handle_type, SQLHANDLE handle,
                             const char* export_name);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_ODBC_LOCK_H_
