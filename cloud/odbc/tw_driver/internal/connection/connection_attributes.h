// The connection attributes the driver knows: for each its name, default,
// access, the connection state it may be used in and its value kind.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_ATTRIBUTES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_ATTRIBUTES_H_

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

enum AttributeAccess : int { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };
enum AttributeRequirement : int {
  kBeforeConnecting = 0,
  kAfterConnecting = 1,
  kAnyTime = 2,
  kUnknownAttribute = 3,
};
// Kinds 0, 1, 3 and 4 are integers; 1 is pointer-sized (SQLULEN), the
// others 32-bit. 5 marks an id the table does not hold.
enum AttributeKind : int {
  kIntegerAttribute = 0,
  kPointerSizedAttribute = 1,
  kTextAttribute = 2,
  kTranslateOptionAttribute = 3,
  kIsolationAttribute = 4,
  kUnknownKind = 5,
};

struct ConnectionAttributeInfo {
  std::string name;
  bool has_default = false;
  std::uint32_t default_value = 0;
  AttributeAccess access = kReadOnly;
  AttributeRequirement requirement = kUnknownAttribute;
  AttributeKind kind = kUnknownKind;
  std::vector<std::uint32_t> allowed;  // empty: any value
};

// The entry of `attribute`; an unknown id gives no allowed values,
// requirement 3, kind 5 and a name all the same: the ODBC name of an
// attribute the Driver Manager or other drivers use (SQL_ATTR_ANSI_APP),
// else the number, so that every message and log line names it.
ConnectionAttributeInfo LookUpConnectionAttribute(SQLINTEGER attribute);

// Checks `connected` against `requirement`; a failure appends its text to
// `*message` and returns "HY000", "08003" or "HY092" with that message.
odbc_internal::StatusRecord ValidateConnection(bool connected,
                                               std::string* message,
                                               AttributeRequirement requirement);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_ATTRIBUTES_H_
