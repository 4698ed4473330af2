#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

SQLRETURN FreeEnvironment(SQLHANDLE handle) {
  auto environment = ValidateEnvironmentHandle(handle);
  if (!environment.ok()) {
    return ValidationFailure("SQLFreeHandle::ValidateEnvironmentHandle",
                             environment);
  }
  EnvironmentHandle* env = *environment;
  {
    // Connections are allocated and freed under the environment's own
    // mutex; the free holds only the process-wide one.
    std::lock_guard<std::mutex> guard(env->mutex);
    if (!env->connections.empty()) {
      // Its connections would be left pointing at freed memory: the
      // application must free them first.
      TW_LOG(ERROR) << "SQLFreeHandle:: ENV handle still has connections";
      return ToSqlReturn(env->diagnostics,
                         StatusRecord("HY010", "Function sequence error"));
    }
  }
  env->type_tag = kFreedHandleTag;
  delete env;
  TW_LOG(INFO) << "SQLFreeHandle:: ENV handle is free";
  return SQL_SUCCESS;
}

// "HY010" for a free that found another call running on the handle: that
// call has returned by now, but the free is refused, so that the handle the
// application (and the Driver Manager's wrapper of that call) still holds
// stays valid. The refused free is a new call on the handle: its record
// replaces the running call's.
SQLRETURN RefuseBusyFree(odbc_internal::Diagnostics& diagnostics) {
  diagnostics.Clear();
  return ToSqlReturn(
      diagnostics,
      StatusRecord("HY010", "Function sequence error - another call on the "
                            "handle was in progress"));
}

SQLRETURN FreeConnection(SQLHANDLE handle) {
  if (!HasTagOf(handle, SQL_HANDLE_DBC)) {
    return ValidationFailure("SQLFreeHandle::ValidateConnectionHandle",
                             ValidateConnectionHandle(handle, false));
  }
  std::unique_lock<std::mutex> claim;
  if (!ClaimForFree(static_cast<ConnectionHandle*>(handle)->mutex, claim,
                    "DBC")) {
    return RefuseBusyFree(static_cast<ConnectionHandle*>(handle)->diagnostics);
  }
  auto result = ValidateConnectionHandle(handle, false);
  if (!result.ok()) {
    return ValidationFailure("SQLFreeHandle::ValidateConnectionHandle", result);
  }
  ConnectionHandle* connection = *result;
  if (connection->connected) {
    // Freeing a live connection would leak its session and leave the Driver
    // Manager with a dangling handle: the application must disconnect first.
    TW_LOG(ERROR) << "SQLFreeHandle:: DBC handle is still connected";
    return ToSqlReturn(connection->diagnostics,
                       StatusRecord("HY010", "Function sequence error"));
  }
  if (connection->environment != nullptr) {
    connection->environment->connections.erase(connection);
  }
  connection->type_tag = kFreedHandleTag;
  claim.unlock();  // a mutex is never destroyed while held
  delete connection;
  TW_LOG(INFO) << "SQLFreeHandle:: DBC handle is free";
  return SQL_SUCCESS;
}

SQLRETURN FreeStatement(SQLHANDLE handle) {
  if (!HasTagOf(handle, SQL_HANDLE_STMT)) {
    return ValidationFailure("SQLFreeHandle::ValidateStatementHandle",
                             ValidateStatementHandle(handle));
  }
  auto* statement = static_cast<StatementHandle*>(handle);
  std::unique_lock<std::mutex> claim;
  if (!ClaimForFree(statement->mutex, claim, "STMT")) {
    return RefuseBusyFree(statement->diagnostics);
  }
  auto result = ValidateStatementHandle(handle);
  if (!result.ok()) {
    return ValidationFailure("SQLFreeHandle::ValidateStatementHandle", result);
  }
  FreeClaimedStatement(statement, std::move(claim));
  return SQL_SUCCESS;
}

SQLRETURN FreeDescriptor(SQLHANDLE handle) {
  auto result = ValidateDescriptorHandle(handle);
  if (!result.ok()) {
    return ValidationFailure("SQLFreeHandle::ValidateDescriptorHandle", result);
  }
  DescriptorHandle* descriptor = *result;
  if (descriptor->IsImplicit()) {
    // The statement owns its implicit descriptors; deleting one here would
    // leave the statement with a dangling pointer.
    TW_LOG(ERROR) << "SQLFreeHandle:: implicit DESC handle cannot be freed";
    return ToSqlReturn(descriptor->diagnostics, MakeImplicitDescriptorRecord());
  }
  // Runs under the connection's lock. Each statement that uses the
  // descriptor is sent back to its implicit one under its own lock (the
  // connection -> statement order), so that a call running on the statement
  // meanwhile never sees the descriptor half gone. The users are read again
  // after each reset: a statement may have let go of it in between.
  std::set<DescriptorUser> done;
  for (;;) {
    std::optional<DescriptorUser> next;
    for (const DescriptorUser& user : descriptor->Users()) {
      if (done.count(user) == 0) {
        next = user;
        break;
      }
    }
    if (!next) break;
    done.insert(*next);
    StatementHandle* statement = next->first;
    if (statement == nullptr || statement->type_tag != kStatementHandleTag) {
      descriptor->RemoveUser(next->first, next->second);
      continue;
    }
    std::lock_guard<std::mutex> statement_lock(statement->mutex);
    if (statement->GetDescriptorHandle(next->second) == descriptor) {
      statement->SetDescriptorHandle(next->second, nullptr);
    } else {
      descriptor->RemoveUser(statement, next->second);
    }
  }
  if (descriptor->connection != nullptr) {
    descriptor->connection->descriptors.erase(descriptor);
  }
  descriptor->type_tag = kFreedHandleTag;
  delete descriptor;
  TW_LOG(INFO) << "SQLFreeHandle:: DESC handle is free";
  return SQL_SUCCESS;
}

}  // namespace

bool ClaimForFree(std::mutex& mutex, std::unique_lock<std::mutex>& claim,
                  const char* kind) {
  claim = std::unique_lock<std::mutex>(mutex, std::try_to_lock);
  if (claim.owns_lock()) return true;
  TW_LOG(WARNING) << "SQLFreeHandle:: " << kind
                  << " handle is in use by another call; waiting for it to "
                     "return";
  claim.lock();
  return false;
}

void FreeClaimedStatement(StatementHandle* statement,
                          std::unique_lock<std::mutex> claim) {
  for (int role = 4; role >= 1; --role) {
    DescriptorHandle* descriptor = statement->GetDescriptorHandle(role);
    if (descriptor != nullptr) descriptor->RemoveUser(statement, role);
  }
  if (statement->connection != nullptr) {
    statement->connection->statements.erase(statement);
  }
  statement->type_tag = kFreedHandleTag;
  claim.unlock();  // a mutex is never destroyed while held
  delete statement;
  TW_LOG(INFO) << "SQLFreeHandle:: STMT handle is free";
}

SQLRETURN SQLAllocEnvHandle(SQLHANDLE* output) {
  TW_LOG(INFO) << "SQLAllocEnvHandle:: Start";
  // Re-reads the driver's section so that a LogLevel changed since the
  // process started takes effect; a failed read does not stop allocation.
  LoadTraceOptions(GetDriverRegistryPath());
  if (output == nullptr) return SQL_ERROR;
  *output = new EnvironmentHandle();
  return SQL_SUCCESS;
}

SQLRETURN SQLAllocConnHandle(SQLHANDLE environment_handle, SQLHANDLE* output) {
  TW_LOG(INFO) << "SQLAllocConnHandle:: Start";
  auto environment = ValidateEnvironmentHandle(environment_handle);
  if (!environment.ok()) {
    return ValidationFailure("SQLAllocConnHandle::ValidateEnvironmentHandle",
                             environment);
  }
  if (output == nullptr) {
    return ToSqlReturn((*environment)->diagnostics,
                       odbc_internal::MakeNullPointerRecord());
  }
  auto connection = std::make_unique<ConnectionHandle>(*environment);
  (*environment)->connections.insert(connection.get());
  *output = connection.release();
  return SQL_SUCCESS;
}

SQLRETURN SQLAllocStmtHandle(SQLHANDLE connection_handle, SQLHANDLE* output) {
  TW_LOG(INFO) << "SQLAllocStmtHandle:: Start";
  auto connection = ValidateConnectionHandle(connection_handle, true);
  if (!connection.ok()) {
    return ValidationFailure("SQLAllocStmtHandle::ValidateConnectionHandle",
                             connection);
  }
  if (output == nullptr) {
    return ToSqlReturn((*connection)->diagnostics,
                       odbc_internal::MakeNullPointerRecord());
  }
  auto statement = std::make_unique<StatementHandle>(*connection);
  // The statement starts with the connection's metadata and asynchronous
  // settings.
  for (SQLINTEGER attribute : {SQL_ATTR_METADATA_ID, SQL_ATTR_ASYNC_ENABLE}) {
    SQLULEN value = 0;
    odbc_internal::StatusRecord record =
        (*connection)->GetAttribute(attribute, &value, 0, nullptr);
    if (record.IsEmpty()) record = statement->SetAttribute(attribute, value);
    if (!record.IsEmpty()) {
      TW_LOG(ERROR) << "SQLAllocStmtHandle::SetConnectionAttributes:: "
                    << record.message;
      return ToSqlReturn((*connection)->diagnostics, record);
    }
  }
  (*connection)->statements.insert(statement.get());
  *output = statement.release();
  return SQL_SUCCESS;
}

SQLRETURN SQLAllocDescHandle(SQLHANDLE connection_handle, SQLHANDLE* output) {
  TW_LOG(INFO) << "SQLAllocDescHandle:: Start";
  auto connection = ValidateConnectionHandle(connection_handle, true);
  if (!connection.ok()) {
    return ValidationFailure("SQLAllocDescHandle::ValidateConnectionHandle",
                             connection);
  }
  if (output == nullptr) {
    return ToSqlReturn((*connection)->diagnostics,
                       odbc_internal::MakeNullPointerRecord());
  }
  auto descriptor =
      std::make_unique<DescriptorHandle>(kExplicitDescriptor, *connection);
  (*connection)->descriptors.insert(descriptor.get());
  *output = descriptor.release();
  return SQL_SUCCESS;
}

SQLRETURN SQLFreeHandleInternal(SQLSMALLINT handle_type, SQLHANDLE handle) {
  TW_LOG(INFO) << "SQLFreeHandleInternal:: Start";
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return FreeEnvironment(handle);
    case SQL_HANDLE_DBC:
      return FreeConnection(handle);
    case SQL_HANDLE_STMT:
      return FreeStatement(handle);
    case SQL_HANDLE_DESC:
      return FreeDescriptor(handle);
    default:
      TW_LOG(ERROR) << "SQLFreeHandle:: Invalid handle ";
      return SQL_INVALID_HANDLE;
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
