// The ODBC environment handle and its four attribute values.
//
// The attributes (ODBC version, connection pooling, pool matching, output
// NTS) are kept only so that SQLGetEnvAttr can report what the application
// set; nothing else in the driver reads them. Each value is an immutable
// object shared by pointer: a successful set replaces the pointer.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_ENV_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_ENV_HANDLE_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

// One attribute value: its ODBC symbolic name and number.
struct EnvAttrValue {
  std::string value_name;
  std::int32_t value;
};

// Each class is built from a choice index (not from the ODBC number).
struct EnvAttrConnectionPool : EnvAttrValue {
  explicit EnvAttrConnectionPool(int index = 0);
};
struct EnvAttrConnectionPoolMatch : EnvAttrValue {
  explicit EnvAttrConnectionPoolMatch(int index = 0);
};
struct EnvAttrOdbcVersion : EnvAttrValue {
  explicit EnvAttrOdbcVersion(int index = 1);
};
struct EnvAttrOutputNTS : EnvAttrValue {
  EnvAttrOutputNTS();
};

// "HY024" with `message` followed directly by `value_text`; logged at ERROR.
odbc_internal::StatusRecord UnSupportedValue(const std::string& message,
                                             const std::string& value_text);

// Turns an ODBC value of the attribute into the choice index of its value
// class, or a "HY024" record for a value that is not accepted.
odbc_internal::StatusRecordOr<int> ParseVal(SQLINTEGER attribute,
                                            std::int32_t value);

class EnvironmentHandle : public HandleHeader {
 public:
  EnvironmentHandle();

  // Writes the attribute's number through `value` (non-null), or appends a
  // record to this handle's diagnostics and returns its code.
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLINTEGER* value);
  // Replaces the attribute's value object, or appends a record and returns
  // its code; a refused value leaves the old one in place.
  SQLRETURN SetAttribute(SQLINTEGER attribute, std::int32_t value);

  std::shared_ptr<const EnvAttrConnectionPool> connection_pool;
  std::shared_ptr<const EnvAttrConnectionPoolMatch> cp_match;
  std::shared_ptr<const EnvAttrOdbcVersion> odbc_version;
  std::shared_ptr<const EnvAttrOutputNTS> output_nts;
  std::mutex mutex;
  std::set<ConnectionHandle*> connections;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_ODBC_ENV_HANDLE_H_
