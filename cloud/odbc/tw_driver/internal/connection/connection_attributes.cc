// Connection attributes: the table, the get and set bodies of the handle and
// the workers of SQLGetConnectAttr and SQLSetConnectAttr.
#include "cloud/odbc/tw_driver/internal/connection/connection_attributes.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/conversion/odbc_type_utils.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/transactions.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// One row per supported attribute. A row pairs the id with the rules GetAttribute and SetAttribute
// apply: when it may be used, whether it may be written, how its value travels and which values
// pass.
struct TableRow {
  SQLINTEGER id;
  const char* name;
  bool has_default;
  // Read only for integer kinds, when nothing has been stored for the id. The text rows hold 0
  // here, and GetAttribute answers them with an empty string instead.
  std::uint32_t default_value;
  AttributeAccess access;
  AttributeRequirement requirement;
  AttributeKind kind;
  // Checked by membership, so the order of the numbers has no meaning: {1, 0} and {0, 1} accept
  // the same values. An empty list still leaves the 32-bit limit of SetAttribute in force.
  std::vector<std::uint32_t> allowed;
};

// The vector is built on the first call, which the language makes thread-safe for a local static.
// It is held through a pointer and not deleted, so no destructor runs at exit and a late call
// during shutdown still finds the rows.
const std::vector<TableRow>& Table() {
  static const auto* const table = new std::vector<TableRow>{
      {SQL_ATTR_ACCESS_MODE, "SQL_ATTR_ACCESS_MODE", true, 0, kReadWrite,
       kAnyTime, kIntegerAttribute, {1, 0}},
      {SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", true, 0, kReadWrite,
       kAnyTime, kPointerSizedAttribute, {0, 1}},
      {SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", true, 1, kReadWrite,
       kAnyTime, kIntegerAttribute, {0, 1}},
      {SQL_ATTR_CURRENT_CATALOG, "SQL_ATTR_CURRENT_CATALOG", false, 0,
       kReadWrite, kAnyTime, kTextAttribute, {}},
      {SQL_ATTR_CONNECTION_TIMEOUT, "SQL_ATTR_CONNECTION_TIMEOUT", true, 0,
       kReadWrite, kAnyTime, kIntegerAttribute, {}},
      {SQL_ATTR_LOGIN_TIMEOUT, "SQL_ATTR_LOGIN_TIMEOUT", true, 0, kReadWrite,
       kBeforeConnecting, kIntegerAttribute, {}},
      {SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID", true, 0, kReadWrite,
       kAnyTime, kIntegerAttribute, {1, 0}},
      {SQL_ATTR_TXN_ISOLATION, "SQL_ATTR_TXN_ISOLATION", true, 8, kReadWrite,
       kAnyTime, kIsolationAttribute, {1, 2, 4, 8}},
      {SQL_ATTR_PACKET_SIZE, "SQL_ATTR_PACKET_SIZE", true, 1024, kReadWrite,
       kBeforeConnecting, kIntegerAttribute, {}},
      {SQL_ATTR_TRANSLATE_OPTION, "SQL_ATTR_TRANSLATE_OPTION", true, 0,
       kReadOnly, kAfterConnecting, kTranslateOptionAttribute, {}},
      {SQL_ATTR_TRANSLATE_LIB, "SQL_ATTR_TRANSLATE_LIB", false, 0, kReadOnly,
       kAfterConnecting, kTextAttribute, {}},
      {SQL_ATTR_CONNECTION_DEAD, "SQL_ATTR_CONNECTION_DEAD", true, 0,
       kReadOnly, kAfterConnecting, kIntegerAttribute, {}},
      {SQL_ATTR_AUTO_IPD, "SQL_ATTR_AUTO_IPD", true, 1, kReadOnly, kAnyTime,
       kIntegerAttribute, {}},
      {SQL_ATTR_TRACE, "SQL_ATTR_TRACE", true, 0, kReadWrite,
       kBeforeConnecting, kIntegerAttribute, {1, 0}},
      {SQL_ATTR_TRACEFILE, "SQL_ATTR_TRACEFILE", false, 0, kReadWrite,
       kBeforeConnecting, kTextAttribute, {}},
  };
  return *table;
}

// Attributes the driver does not support that applications and the Driver
// Manager set as a matter of course.
const char* ForeignAttributeName(SQLINTEGER attribute) {
  // Supplies a name for messages and nothing else: an id listed here still has no table row, so it
  // stays kUnknownAttribute and is refused. Table ids also give nullptr, as they take their name
  // from their row.
  switch (attribute) {
    case SQL_ATTR_ANSI_APP:
      return "SQL_ATTR_ANSI_APP";
    case SQL_ATTR_QUIET_MODE:
      return "SQL_ATTR_QUIET_MODE";
    case SQL_ATTR_ODBC_CURSORS:
      return "SQL_ATTR_ODBC_CURSORS";
    case SQL_ATTR_ENLIST_IN_DTC:
      return "SQL_ATTR_ENLIST_IN_DTC";
    case SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE:
      return "SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE";
    case SQL_ATTR_RESET_CONNECTION:
      return "SQL_ATTR_RESET_CONNECTION";
    default:
      return nullptr;
  }
}

// Decides which of the two stores an attribute lives in: integer_attributes for these kinds,
// string_attributes for kTextAttribute. A new integer kind must be added here, or both get and set
// end in "HY024" for it.
bool IsIntegerKind(AttributeKind kind) {
  return kind == kIntegerAttribute || kind == kPointerSizedAttribute ||
         kind == kTranslateOptionAttribute || kind == kIsolationAttribute;
}

}  // namespace

// The name is filled in before the search, so an id without a row comes back with a printable name
// while the other fields keep the defaults of the struct, kUnknownAttribute among them. The result
// is a copy, which a caller may change without touching the table.
ConnectionAttributeInfo LookUpConnectionAttribute(SQLINTEGER attribute) {
  ConnectionAttributeInfo info;
  const char* foreign = ForeignAttributeName(attribute);
  info.name = foreign != nullptr ? foreign : std::to_string(attribute);
  for (const TableRow& row : Table()) {
    if (row.id != attribute) continue;
    info.name = row.name;
    info.has_default = row.has_default;
    info.default_value = row.default_value;
    info.access = row.access;
    info.requirement = row.requirement;
    info.kind = row.kind;
    info.allowed = row.allowed;
    break;
  }
  return info;
}

// The text is appended, so the caller's prefix stays in front: "Failed to set attribute
// [SQL_ATTR_LOGIN_TIMEOUT]: " is followed by the reason. On success `*message` is left as it was.
// kAnyTime matches no branch and passes in either state; kBeforeConnecting passes while
// `connected` is false. The pointer must not be null when a check fails.
StatusRecord ValidateConnection(bool connected, std::string* message,
                                AttributeRequirement requirement) {
  std::string state;
  if (requirement == kBeforeConnecting && connected) {
    *message += "Attribute cannot be set after connection is made";
    state = "HY000";
  } else if (requirement == kAfterConnecting && !connected) {
    *message += "Connection not open";
    state = "08003";
  } else if (requirement == kUnknownAttribute) {
    *message += "Attribute not supported by the driver";
    state = "HY092";
  } else {
    return odbc_internal::MakeSuccessStatusRecord();
  }
  TW_LOG(ERROR) << "ValidateConnection:: " << *message;
  return StatusRecord(state, *message);
}

// Reads from the handle's own maps and falls back to the table's default, so a get sends nothing
// to the service here. Refusals come first, and `value` and `string_length` are written only after
// them.
StatusRecord ConnectionHandle::GetAttribute(SQLINTEGER attribute,
                                            SQLPOINTER value,
                                            SQLINTEGER buffer_length,
                                            SQLINTEGER* string_length) const {
  ConnectionAttributeInfo info = LookUpConnectionAttribute(attribute);
  std::string message = "Failed to get attribute [" + info.name + "]: ";
  if (info.requirement == kUnknownAttribute || info.access == kWriteOnly) {
    message += "Attribute not supported by the driver";
    TW_LOG(ERROR) << "ConnectionHandle::GetAttribute:: " << message;
    return StatusRecord("HY092", message);
  }
  // Only kAfterConnecting limits reading. kBeforeConnecting limits setting alone:
  // SQL_ATTR_LOGIN_TIMEOUT can still be read on an open connection, which an unconditional
  // ValidateConnection would refuse with "HY000".
  if (info.requirement == kAfterConnecting) {
    StatusRecord checked = ValidateConnection(connected, &message,
                                              info.requirement);
    if (!checked.sql_state.empty()) {
      TW_LOG(ERROR) << "ConnectionHandle::GetAttribute::ValidateConnection:: "
                    << checked.message;
      return checked;
    }
  }
  if (IsIntegerKind(info.kind)) {
    // A value set earlier wins over the default. With nothing stored, SQL_ATTR_TXN_ISOLATION reads
    // 8 and SQL_ATTR_PACKET_SIZE reads 1024.
    auto stored = integer_attributes.find(attribute);
    std::uint32_t number =
        stored != integer_attributes.end() ? stored->second : info.default_value;
    // The width written must match what the application reserved: SQLULEN is 8 bytes on a 64-bit
    // platform, SQLUINTEGER is 4. Writing the wide form for a 32-bit attribute would run past the
    // caller's variable. `buffer_length` plays no part for integers, and a null `value` still gets
    // the size reported.
    if (info.kind == kPointerSizedAttribute) {
      if (string_length != nullptr) *string_length = sizeof(SQLULEN);
      if (value != nullptr) {
        SQLULEN wide = number;
        // memcpy makes no demand on the alignment of the application's buffer. The copy through
        // `wide` zero-extends the stored 32 bits, so the upper half is defined as well.
        std::memcpy(value, &wide, sizeof(wide));
      }
    } else {
      if (string_length != nullptr) *string_length = sizeof(SQLUINTEGER);
      if (value != nullptr) {
        SQLUINTEGER narrow = number;
        std::memcpy(value, &narrow, sizeof(narrow));
      }
    }
    return odbc_internal::MakeSuccessStatusRecord();
  }
  if (info.kind == kTextAttribute) {
    auto stored = string_attributes.find(attribute);
    // A named object gives both arms of the conditional the same type and lifetime, so `text`
    // refers to the stored string without a copy.
    static const std::string kEmpty;
    const std::string& text =
        stored != string_attributes.end() ? stored->second : kEmpty;
    return StringValueToOutputBufferResponse(
        text.data(), static_cast<std::uint32_t>(text.size()), value,
        buffer_length, string_length);
  }
  // Reached only by a kind that is neither integer nor text. The table has no such row, so this
  // answers a kind added later without a branch of its own.
  return StatusRecord("HY024", message + "Invalid attribute value type.");
}

// The checks run in a fixed order: known and writable, then connection state, then the value. A
// refused call leaves the stored attribute unchanged. Two answers do store and still return a
// record: the isolation level that was changed, and autocommit after a lost session.
StatusRecord ConnectionHandle::SetAttribute(SQLINTEGER attribute,
                                            SQLPOINTER value,
                                            SQLINTEGER string_length) {
  ConnectionAttributeInfo info = LookUpConnectionAttribute(attribute);
  std::string message = "Failed to set attribute [" + info.name + "]: ";
  if (info.requirement == kUnknownAttribute || info.access == kReadOnly) {
    // Clients probe attributes of other drivers as a matter of course: the
    // refusal is their answer, not a fault of this driver. The Driver
    // Manager sets SQL_ATTR_ANSI_APP on every connect to learn whether the
    // driver treats ANSI applications apart; declining it says it does not,
    // which is the ordinary case and no warning.
    message += "Attribute not supported by the driver";
    if (attribute == SQL_ATTR_ANSI_APP) {
      TW_LOG(INFO) << "ConnectionHandle::SetAttribute:: SQL_ATTR_ANSI_APP "
                      "declined: ANSI and Unicode applications are served "
                      "alike";
    } else {
      TW_LOG(WARNING) << "ConnectionHandle::SetAttribute:: " << message;
    }
    return StatusRecord("HY092", message);
  }
  // Unlike GetAttribute, this checks every requirement, so kBeforeConnecting attributes are
  // refused once connected. ValidateConnection appends to `message`, which is why a failure
  // returns its record at once.
  StatusRecord checked =
      ValidateConnection(connected, &message, info.requirement);
  if (!checked.sql_state.empty()) {
    TW_LOG(ERROR) << "ConnectionHandle::SetAttribute::ValidateConnection:: "
                  << checked.message;
    return checked;
  }
  if (IsIntegerKind(info.kind)) {
    // The value travels in the pointer argument itself; one that does not
    // fit the attribute's 32 bits is refused, never cut.
    SQLULEN number = reinterpret_cast<SQLULEN>(value);
    bool fits = number <= std::numeric_limits<std::uint32_t>::max();
    // The comparison uses the full SQLULEN, before any narrowing. On a 64-bit platform 4294967296
    // would become 0 if cut to 32 bits and pass as a valid timeout; here `fits` is false and the
    // answer is "HY024". For SQL_ATTR_AUTOCOMMIT, 2 fits but is not in {0, 1} and is refused too.
    bool allowed =
        info.allowed.empty() ||
        std::find(info.allowed.begin(), info.allowed.end(), number) !=
            info.allowed.end();
    if (!fits || !allowed) {
      message += "Invalid attribute value.";
      TW_LOG(ERROR) << "ConnectionHandle::SetAttribute:: " << message;
      return StatusRecord("HY024", message);
    }
    // Only the levels 1, 2 and 4 get here, since the allowed list has already refused others and 8
    // takes the ordinary path below. Asking for 2 stores 8 and returns "01S02", so a later get
    // reports the level really in use.
    if (attribute == SQL_ATTR_TXN_ISOLATION && number != SQL_TXN_SERIALIZABLE) {
      // The service runs every transaction serializable: that level is the
      // one kept, and the application is told so.
      integer_attributes[attribute] = SQL_TXN_SERIALIZABLE;
      TW_LOG(WARNING) << "ConnectionHandle::SetAttribute:: " << info.name
                      << " " << number << " changed to SQL_TXN_SERIALIZABLE";
      return StatusRecord("01S02",
                          "Option value changed - " + info.name +
                              " is SQL_TXN_SERIALIZABLE");
    }
    // Switching autocommit off, or on with no transaction open, skips this block and is simply
    // stored. The commit must come before the store: otherwise a failed COMMIT would leave the
    // attribute reading "on" with a transaction still open.
    if (attribute == SQL_ATTR_AUTOCOMMIT && number == SQL_AUTOCOMMIT_ON &&
        session.transaction_open()) {
      // Back to autocommit: the open transaction is committed first. A
      // failed COMMIT keeps manual-commit mode and the transaction, which
      // the application may still end itself.
      StatusRecord committed = FinishTransactionIfNeeded(this, SQL_COMMIT);
      // The session is asked again after the attempt, because the record alone does not tell the
      // two failures apart: still open means the commit failed and may be retried, closed means
      // the transaction is gone.
      if (!committed.IsEmpty() && session.transaction_open()) {
        TW_LOG(ERROR) << "ConnectionHandle::SetAttribute::"
                         "FinishTransactionIfNeeded:: "
                      << committed.message;
        return committed;
      }
      if (!committed.IsEmpty()) {
        // The service had lost the session: no transaction is left, and
        // autocommit goes on, with the warning that says so.
        integer_attributes[attribute] = static_cast<std::uint32_t>(number);
        return StatusRecord(kSessionLostRollbackState, committed.message,
                            committed.native_error);
      }
    }
    integer_attributes[attribute] = static_cast<std::uint32_t>(number);
    // The value is kept in the map whether or not a client exists; an existing client gets it at
    // once, so a change on an open connection does not wait for a reconnect.
    if (attribute == SQL_ATTR_CONNECTION_TIMEOUT && client) {
      client->SetConnectionTimeout(integer_attributes[attribute]);
    }
    return odbc_internal::MakeSuccessStatusRecord();
  }
  if (info.kind == kTextAttribute) {
    if (value == nullptr) {
      return StatusRecord("HY009", message + "Invalid attribute value pointer.");
    }
    // Besides SQL_NTS, only lengths of 1 or more pass. Zero and other negative lengths are refused
    // before the cast to size_t, which would turn a negative one into a huge count.
    if (string_length < 1 && string_length != SQL_NTS) {
      return StatusRecord("HY090", message + "Invalid attribute length.");
    }
    const char* bytes = static_cast<const char*>(value);
    std::string text;
    if (string_length == SQL_NTS) {
      text = bytes;
    } else {
      text.assign(bytes, static_cast<std::size_t>(string_length));
      // An explicit length must not count the terminator: "abc" passed with length 4 has a null at
      // index 3 and gets "HY090". Stored text therefore holds no null inside, whichever way it
      // came.
      if (text.find('\0') != std::string::npos) {
        return StatusRecord("HY090", message + "Invalid attribute length.");
      }
    }
    string_attributes[attribute] = text;
    return odbc_internal::MakeSuccessStatusRecord();
  }
  return StatusRecord("HY024", message + "Invalid attribute value type.");
}

// The handle is validated before it is dereferenced; a bad one has nowhere to keep a record, so it
// leaves through ValidationFailure. Every result of GetAttribute, success included, goes through
// ToSqlReturn.
SQLRETURN SQLGetConnectAttrInternal(SQLHDBC connection, SQLINTEGER attribute,
                                    SQLPOINTER value, SQLINTEGER buffer_length,
                                    SQLINTEGER* string_length) {
  TW_LOG(INFO) << "SQLGetConnectAttrInternal:: Start";
  auto validated = ValidateConnectionHandle(connection, false);
  if (!validated.ok()) {
    return ValidationFailure("SQLGetConnectAttr::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* handle = *validated;
  StatusRecord result =
      handle->GetAttribute(attribute, value, buffer_length, string_length);
  TW_LOG(INFO) << "SQLGetConnectAttr::GetAttribute:: " << result.message;
  return odbc_internal::ToSqlReturn(handle, result);
}

// Sets the attribute on the connection first and passes it on to the existing statements only if
// that gave no record at all, so statements do not receive a value the connection refused.
SQLRETURN SQLSetConnectAttrInternal(SQLHDBC connection, SQLINTEGER attribute,
                                    SQLPOINTER value,
                                    SQLINTEGER string_length) {
  TW_LOG(INFO) << "SQLSetConnectAttrInternal:: Start";
  auto validated = ValidateConnectionHandle(connection, false);
  if (!validated.ok()) {
    return ValidationFailure("SQLSetConnectAttr::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* handle = *validated;
  StatusRecord result = handle->SetAttribute(attribute, value, string_length);
  // Warnings leave here as well as errors, since "01S02" is a non-empty state. ToSqlReturn turns
  // the record into the matching return code.
  if (!result.sql_state.empty()) {
    // A changed value (01S02) and an attribute the driver does not know
    // (HY092) are ordinary answers; SetAttribute logged them as warnings.
    if (odbc_internal::GetSqlReturnCode(result) == SQL_ERROR &&
        result.sql_state != "HY092") {
      TW_LOG(ERROR) << "SQLSetConnectAttr: " << result.message;
    }
    return odbc_internal::ToSqlReturn(handle, result);
  }
  if (attribute == SQL_ATTR_METADATA_ID || attribute == SQL_ATTR_ASYNC_ENABLE) {
    // Statements inherit these two; each is updated under its own lock
    // (connection, then statement).
    SQLULEN number = reinterpret_cast<SQLULEN>(value);
    // The first statement that refuses ends the loop, and its record is reported on the connection
    // handle. The connection and the statements visited before it keep the new value.
    for (StatementHandle* statement : handle->statements) {
      std::lock_guard<std::mutex> lock(statement->mutex);
      StatusRecord set = statement->SetAttribute(attribute, number);
      if (!set.sql_state.empty()) {
        TW_LOG(ERROR) << "SQLSetConnectAttr: " << set.message;
        return odbc_internal::ToSqlReturn(handle, set);
      }
    }
  }
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
