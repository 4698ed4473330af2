#include "cloud/odbc/tw_driver/odbc_commons.h"

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/platform/process_exit.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

LockPlan LockPlan::OnStatement(SQLHANDLE handle) {
  LockPlan plan = On(SQL_HANDLE_STMT, handle);
  plan.gate_statement_tasks = true;
  return plan;
}

LockPlan LockPlan::On(SQLSMALLINT type, SQLHANDLE handle) {
  LockPlan plan;
  plan.kind = Kind::kHandle;
  plan.type = type;
  plan.handle = handle;
  plan.report_type = type;
  return plan;
}

LockPlan LockPlan::OnWithoutReport(SQLSMALLINT type, SQLHANDLE handle) {
  LockPlan plan = On(type, handle);
  plan.report = false;
  return plan;
}

LockPlan LockPlan::Parent(SQLSMALLINT type, SQLHANDLE handle) {
  LockPlan plan = On(type, handle);
  plan.kind = Kind::kParent;
  return plan;
}

LockPlan LockPlan::Allocation(SQLSMALLINT requested_type, SQLHANDLE input) {
  LockPlan plan;
  switch (requested_type) {
    case SQL_HANDLE_ENV:
      // No parent, so nothing to lock (and no null handle to walk from,
      // which every other call would log as an error).
      plan = None();
      plan.report = false;
      break;
    case SQL_HANDLE_DBC:
      plan = On(SQL_HANDLE_ENV, input);
      break;
    case SQL_HANDLE_STMT:
    case SQL_HANDLE_DESC:
      plan = On(SQL_HANDLE_DBC, input);
      break;
    default:
      // Nothing to lock; the allocation itself refuses the type.
      plan = None();
      break;
  }
  plan.report_type = requested_type;
  return plan;
}

LockPlan LockPlan::Descriptors(SQLHANDLE source, SQLHANDLE target) {
  LockPlan plan = On(SQL_HANDLE_DESC, source);
  plan.kind = Kind::kDescriptorPair;
  plan.second = target;
  return plan;
}

LockPlan LockPlan::None() { return LockPlan(); }

bool CallLocks::Acquire(const LockPlan& plan) {
  failed_handle_ = nullptr;
  switch (plan.kind) {
    case LockPlan::Kind::kNone:
      return true;
    case LockPlan::Kind::kHandle:
    case LockPlan::Kind::kParent:
      if (lock_.Acquire(plan.handle, plan.type,
                        plan.kind == LockPlan::Kind::kParent)) {
        return true;
      }
      failed_handle_ = plan.handle;
      return false;
    case LockPlan::Kind::kDescriptorPair:
      if (pair_.Acquire(plan.handle, plan.second)) return true;
      failed_handle_ = pair_.failed_handle();
      return false;
  }
  return false;
}

namespace frame_internal {

bool StatementIsFree(const char* export_name, SQLHANDLE handle) {
  auto* header = static_cast<HandleHeader*>(handle);
  if (header == nullptr || header->type_tag != kStatementHandleTag) {
    return true;  // the worker's validation reports it
  }
  auto* statement = static_cast<StatementHandle*>(handle);
  statement->FinishAbandonedTask();
  if (!statement->HasPendingTask()) return true;
  odbc_internal::StatusRecord busy(
      "HY010", "Function sequence error - statement is still executing");
  TW_LOG(ERROR) << export_name << ":: " << busy.message;
  statement->diagnostics.Clear();
  statement->diagnostics.AddStatusRecord(busy);
  return false;
}

// A failed start-up (which never throws) leaves the call without the log.
void InitializeLogging() noexcept { InitializeDriverLogging(false); }

void PrepareExit() noexcept { PrepareProcessExit(); }

void ReportLockFailure(const char* export_name, const LockPlan& plan,
                       SQLHANDLE failed_handle) noexcept {
  if (!plan.report) return;
  try {
    ReportHandleLockFailure(plan.report_type, failed_handle, export_name);
  } catch (...) {
    // Out of memory while reporting: the SQL_ERROR still stands.
  }
}

void ReportException(const char* export_name, const LockPlan& plan,
                     bool locked, bool out_of_memory,
                     const char* what) noexcept {
  try {
    TW_LOG(ERROR) << export_name << ":: exception: " << what;
    // Only a handle whose own lock this call holds can take a record
    // without racing another thread. A handle being freed (locked through
    // its parent) may already be gone.
    if (!locked || plan.kind == LockPlan::Kind::kNone ||
        plan.kind == LockPlan::Kind::kParent) {
      return;
    }
    if (!HasTagOf(plan.handle, plan.type)) return;
    odbc_internal::StatusRecord record =
        out_of_memory
            ? odbc_internal::StatusRecord("HY001", "Memory allocation error")
            : odbc_internal::StatusRecord(
                  "HY000", std::string("Internal driver error: ") + what);
    AsHandleHeader(plan.handle)->diagnostics.AddStatusRecord(record);
  } catch (...) {
    // Nothing more can be done without memory.
  }
}

}  // namespace frame_internal
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
