// The guarded frame that every export runs in.
//
// `RunExport` does, in order: the once-per-process logging start-up (unless
// the export skips it), the count of calls inside the driver that the
// process's exit hook waits for, the handle lock described by a `LockPlan`, the
// export's body (argument conversion, the worker, result conversion) and the
// release of the lock. A lock that cannot be taken is reported on the handle
// and gives SQL_ERROR. No C++ exception leaves the frame: one escaping the
// body is logged, recorded on the handle as "HY001" (out of memory) or
// "HY000", and turned into SQL_ERROR.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_ODBC_COMMONS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_ODBC_COMMONS_H_

#include <sql.h>

#include <exception>
#include <new>

#include "cloud/internal/process_threads.h"
#include "cloud/odbc/tw_driver/odbc_lock.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr bool kInit = true;
inline constexpr bool kNoInit = false;

// Which handle an export locks.
struct LockPlan {
  enum class Kind { kNone, kHandle, kParent, kDescriptorPair };

  // The handle itself, as ODBC type `type`.
  static LockPlan On(SQLSMALLINT type, SQLHANDLE handle);
  // The same, but a failed lock is not reported on the handle.
  static LockPlan OnWithoutReport(SQLSMALLINT type, SQLHANDLE handle);
  // The parent whose mutex guards freeing `handle`.
  static LockPlan Parent(SQLSMALLINT type, SQLHANDLE handle);
  // The parent named by the handle type being allocated.
  static LockPlan Allocation(SQLSMALLINT requested_type, SQLHANDLE input);
  // Both descriptors of SQLCopyDesc.
  static LockPlan Descriptors(SQLHANDLE source, SQLHANDLE target);
  static LockPlan None();
  // A statement, as `On`, for a function that must not run beside the
  // statement's pending asynchronous work: it first waits for work a poll
  // reported canceled, and while work is pending it answers "HY010".
  static LockPlan OnStatement(SQLHANDLE handle);

  Kind kind = Kind::kNone;
  SQLSMALLINT type = 0;
  SQLHANDLE handle = nullptr;
  SQLHANDLE second = nullptr;
  bool report = true;
  bool gate_statement_tasks = false;
  // The type passed to the failure report (SQLAllocHandle: the requested one).
  SQLSMALLINT report_type = 0;
};

// The locks of one call.
class CallLocks {
 public:
  bool Acquire(const LockPlan& plan);
  // The handle whose lock failed (for the report).
  SQLHANDLE failed_handle() const { return failed_handle_; }

 private:
  HandleLock lock_;
  DescriptorPairLock pair_;
  SQLHANDLE failed_handle_ = nullptr;
};

namespace frame_internal {

void InitializeLogging() noexcept;
// Once per process: readies the exit for the driver's threads.
void PrepareExit() noexcept;
// Logs and records an exception that escaped `export_name`; `locked` says
// whether the plan's lock is held.
void ReportException(const char* export_name, const LockPlan& plan,
                     bool locked, bool out_of_memory,
                     const char* what) noexcept;
void ReportLockFailure(const char* export_name, const LockPlan& plan,
                       SQLHANDLE failed_handle) noexcept;
// False, with "HY010" recorded on the statement, while asynchronous work
// of the locked statement `handle` is pending.
bool StatementIsFree(const char* export_name, SQLHANDLE handle);

template <typename R>
constexpr R ErrorResult() {
  return static_cast<R>(SQL_ERROR);
}
template <>
constexpr int ErrorResult<int>() {
  return 0;  // FALSE, for ConfigDSN
}

}  // namespace frame_internal

template <typename R, typename Body>
R RunExport(const char* export_name, bool init, const LockPlan& plan,
            Body&& body) noexcept {
  try {
    frame_internal::PrepareExit();
    if (init) frame_internal::InitializeLogging();
    // Counted while inside the driver, so that the exit hook can wait for
    // the call to leave it; once the process exits, the call waits here.
    internal::DriverCallScope in_driver;
    CallLocks locks;
    if (!locks.Acquire(plan)) {
      frame_internal::ReportLockFailure(export_name, plan,
                                        locks.failed_handle());
      return frame_internal::ErrorResult<R>();
    }
    try {
      if (plan.gate_statement_tasks &&
          !frame_internal::StatementIsFree(export_name, plan.handle)) {
        return frame_internal::ErrorResult<R>();
      }
      return body();
    } catch (const std::bad_alloc& e) {
      frame_internal::ReportException(export_name, plan, true, true, e.what());
    } catch (const std::exception& e) {
      frame_internal::ReportException(export_name, plan, true, false,
                                      e.what());
    } catch (...) {
      frame_internal::ReportException(export_name, plan, true, false,
                                      "unknown exception");
    }
  } catch (const std::bad_alloc& e) {
    frame_internal::ReportException(export_name, plan, false, true, e.what());
  } catch (const std::exception& e) {
    frame_internal::ReportException(export_name, plan, false, false, e.what());
  } catch (...) {
    frame_internal::ReportException(export_name, plan, false, false,
                                    "unknown exception");
  }
  return frame_internal::ErrorResult<R>();
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_ODBC_COMMONS_H_
