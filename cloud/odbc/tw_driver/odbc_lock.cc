/*
 * Turns an ODBC handle into one std::mutex and locks or unlocks it for a lock object.
 * `HandleLock::Acquire` drops what it held, lets `GetParentHandles` rewrite its handle and type
 * when a parent is wanted, and passes the result to `AcquireHandleMutex`. `ReleaseHandleMutex`
 * finds the mutex again from those same fields, so they must not change while the lock is held.
 * The mutexes live inside the handle objects, which is why a call that frees an object holds its
 * parent's mutex instead. `ReportHandleLockFailure` stands apart from this path and takes the
 * object's own mutex for a moment.
 */
#include "cloud/odbc/tw_driver/odbc_lock.h"

#include <functional>
#include <mutex>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The mutex is allocated once and not deleted, so code that still runs during static destruction
// at process exit can lock it.
std::mutex& ProcessWideMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

// The mutex of the object for the given tag (the tag is trusted).
std::mutex* MutexForTag(SQLHANDLE handle, std::int32_t tag) {
  HandleHeader* header = AsHandleHeader(handle);
  switch (tag) {
    case kEnvironmentHandleTag:
      return &static_cast<EnvironmentHandle*>(header)->mutex;
    case kConnectionHandleTag:
      return &static_cast<ConnectionHandle*>(header)->mutex;
    case kStatementHandleTag:
      return &static_cast<StatementHandle*>(header)->mutex;
    case kDescriptorHandleTag:
      return &static_cast<DescriptorHandle*>(header)->mutex;
    // An unknown tag gives null. Release and the failure report test for it; `AcquireHandleMutex`
    // does not, because it has matched the tag to the type beforehand.
    default:
      return nullptr;
  }
}

// The null result doubles as the check that `handle_type` is one of the four ODBC kinds.
const char* KindName(SQLSMALLINT handle_type) {
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return "Environment";
    case SQL_HANDLE_DBC:
      return "Connection";
    case SQL_HANDLE_STMT:
      return "Statement";
    case SQL_HANDLE_DESC:
      return "Descriptor";
    default:
      return nullptr;
  }
}

}  // namespace

bool HandleLock::Acquire(SQLHANDLE handle_in, SQLSMALLINT handle_type_in,
                         bool walk_to_parent) {
  // Has to come before the fields are overwritten: they are the only record of which mutex is
  // held, and a held one could no longer be unlocked.
  Release();
  handle = handle_in;
  handle_type = handle_type_in;
  process_wide = false;
  acquired = false;
  // The walk changes `handle` and `handle_type` in place. For a statement being freed they name
  // its connection from here on, so the later release does not touch the freed statement.
  if (walk_to_parent && GetParentHandles(*this) != 0) {
    TW_LOG(ERROR)
        << "HandleLock::Acquire::GetParentHandles::Failed to get parent handles";
    return false;
  }
  if (AcquireHandleMutex(handle, handle_type, process_wide) != 0) {
    TW_LOG(ERROR) << "HandleLock::Acquire::AcquireHandleMutex::Failed to "
                     "acquire handle mutex";
    return false;
  }
  acquired = true;
  return true;
}

void HandleLock::Release() { ReleaseHandleMutex(*this); }

// With one fixed order, a call on (A, B) and another on (B, A) both lock the lower address first
// and cannot wait for each other in a circle.
bool DescriptorPairLock::Acquire(SQLHANDLE first, SQLHANDLE second) {
  failed_handle_ = nullptr;
  SQLHANDLE low = first;
  SQLHANDLE high = second;
  // std::less orders any two pointers, which the built-in < does not promise for unrelated
  // objects.
  if (std::less<SQLHANDLE>()(high, low)) std::swap(low, high);
  if (!low_.Acquire(low, SQL_HANDLE_DESC, false)) {
    failed_handle_ = low;
    return false;
  }
  // Locking the same std::mutex twice in one thread is undefined, so an equal pair leaves `high_`
  // unused.
  if (high != low && !high_.Acquire(high, SQL_HANDLE_DESC, false)) {
    low_.Release();
    failed_handle_ = high;
    return false;
  }
  return true;
}

SQLRETURN AcquireHandleMutex(SQLHANDLE handle, SQLSMALLINT handle_type,
                             bool process_wide) {
  if (handle == nullptr) {
    TW_LOG(ERROR) << "AcquireHandleMutex::NULL SQL Handle";
    return 0;
  }
  // Tested after the null check, so freeing a null environment does not take the process-wide
  // mutex.
  if (process_wide) {
    ProcessWideMutex().lock();
    return 0;
  }
  const char* kind = KindName(handle_type);
  if (kind == nullptr) {
    TW_LOG(ERROR) << "AcquireHandleMutex::Invalid SQL Handle Acquire";
    return SQL_INVALID_HANDLE;
  }
  // The tag check guards the cast in `MutexForTag`. After a walk it is the parent's tag that is
  // checked here.
  if (!HasTagOf(handle, handle_type)) {
    TW_LOG(ERROR) << "AcquireHandleMutex::Invalid " << kind
                  << " Handle Acquire";
    return SQL_INVALID_HANDLE;
  }
  MutexForTag(handle, TagForOdbcHandleType(handle_type))->lock();
  return 0;
}

SQLRETURN GetParentHandles(HandleLock& lock) {
  if (lock.handle == nullptr) {
    TW_LOG(ERROR) << "GetParentHandles::NULL SQL Handle";
    return 0;
  }
  lock.process_wide = false;
  switch (lock.handle_type) {
    case SQL_HANDLE_ENV:
      // An environment has no parent object, so handle and type stay as they are and the flag
      // alone redirects both the lock and the unlock.
      lock.process_wide = true;
      return 0;
    case SQL_HANDLE_DBC: {
      if (!HasTagOf(lock.handle, SQL_HANDLE_DBC)) {
        TW_LOG(ERROR) << "GetParentHandles::Invalid Connection Handle Acquire";
        return SQL_INVALID_HANDLE;
      }
      auto* connection = static_cast<ConnectionHandle*>(lock.handle);
      lock.handle = connection->environment;
      lock.handle_type = SQL_HANDLE_ENV;
      return 0;
    }
    case SQL_HANDLE_STMT: {
      if (!HasTagOf(lock.handle, SQL_HANDLE_STMT)) {
        TW_LOG(ERROR) << "GetParentHandles::Invalid Statement Handle Acquire";
        return SQL_INVALID_HANDLE;
      }
      auto* statement = static_cast<StatementHandle*>(lock.handle);
      lock.handle = statement->connection;
      lock.handle_type = SQL_HANDLE_DBC;
      return 0;
    }
    case SQL_HANDLE_DESC: {
      if (!HasTagOf(lock.handle, SQL_HANDLE_DESC)) {
        TW_LOG(ERROR) << "GetParentHandles::Invalid Descriptor Handle Acquire";
        return SQL_INVALID_HANDLE;
      }
      auto* descriptor = static_cast<DescriptorHandle*>(lock.handle);
      // Only an implicit descriptor is used in its own role (by the
      // statement that owns it). An explicit one is freed under its
      // connection's lock, which also orders it before its statements' locks.
      if (descriptor->IsImplicit()) {
        // Each entry pairs a statement with the role it uses the descriptor in. For an application
        // row descriptor the entry with that same role is the one wanted; if no entry matches, the
        // connection below is used.
        for (const DescriptorUser& user : descriptor->Users()) {
          if (user.second == descriptor->kind) {
            lock.handle = user.first;
            lock.handle_type = SQL_HANDLE_STMT;
            return 0;
          }
        }
      }
      lock.handle = descriptor->connection;
      lock.handle_type = SQL_HANDLE_DBC;
      return 0;
    }
    default:
      TW_LOG(ERROR) << "GetParentHandles::Invalid SQL Handle Acquire";
      return SQL_INVALID_HANDLE;
  }
}

void ReleaseHandleMutex(HandleLock& lock) {
  if (!lock.acquired) return;
  // Cleared first, so a second release, such as the destructor's after an explicit `Release`,
  // returns at once.
  lock.acquired = false;
  if (lock.handle == nullptr) {
    TW_LOG(ERROR) << "ReleaseHandleMutex::NULL SQL Handle";
    return;
  }
  // Must precede the lookup by type: the type is still SQL_HANDLE_ENV here, and the lookup would
  // unlock the environment's own mutex, which was not taken.
  if (lock.process_wide) {
    ProcessWideMutex().unlock();
    return;
  }
  std::mutex* mutex =
      MutexForTag(lock.handle, TagForOdbcHandleType(lock.handle_type));
  if (mutex == nullptr) {
    TW_LOG(ERROR) << "ReleaseHandleMutex::Invalid SQL Handle";
    return;
  }
  mutex->unlock();
}

// The caller must not hold the object's mutex, since std::mutex is not recursive and the report
// would wait for itself.
void ReportHandleLockFailure(SQLSMALLINT handle_type, SQLHANDLE handle,
                             const char* export_name) {
  odbc_internal::StatusRecord record(
      "HY000",
      "Failed to create handle lock. Possible resource exhaustion or "
      "initialization failure.");
  // Logged before the early returns, so a null or environment handle, which gets no record, still
  // leaves a trace.
  TW_LOG(ERROR) << export_name << "::HandleLock creation failed: "
                << record.message;
  if (handle == nullptr) return;
  if (handle_type != SQL_HANDLE_DBC && handle_type != SQL_HANDLE_STMT &&
      handle_type != SQL_HANDLE_DESC) {
    return;
  }
  // The object may be of another kind than the type said; append only to a
  // live handle, under the mutex its own tag names, so that a call running
  // on it in another thread is not raced. The failed call is a new call on
  // the handle: its report replaces the records of the one before, so that
  // repeated failures do not pile up.
  HandleHeader* header = AsHandleHeader(handle);
  // Chosen by the object's tag, not by `handle_type`: a connection passed as a statement gets its
  // record under the connection's mutex.
  std::mutex* mutex = MutexForTag(handle, header->type_tag);
  if (mutex == nullptr) return;
  std::lock_guard<std::mutex> guard(*mutex);
  header->diagnostics.Clear();
  header->diagnostics.AddStatusRecord(record);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
