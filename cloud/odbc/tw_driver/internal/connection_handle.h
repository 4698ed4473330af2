// The ODBC connection handle.
//
// Owned by its environment (which keeps it in its connection set); it keeps
// raw pointers to its statements and explicit descriptors but does not free
// them. It holds the connection's settings (`DsnConfiguration`, filled by
// `SetUp` at each connect), the connection attributes set so far, the
// session id and the manual-commit transaction flag. Every member is used
// under `mutex` (the handle lock of each ODBC call).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_

#include <sql.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "cloud/odbc/tw_driver/internal/connection/dsn_configuration.h"
#include "cloud/odbc/tw_driver/internal/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class EnvironmentHandle;
class StatementHandle;
class DescriptorHandle;

// Upper-case connection key -> value.
using ConnectionKeyMap = std::map<std::string, std::string>;

class ConnectionHandle : public HandleHeader {
 public:
  explicit ConnectionHandle(EnvironmentHandle* environment_in)
      : HandleHeader(kConnectionHandleTag), environment(environment_in) {}
  ConnectionHandle(const ConnectionHandle&) = delete;
  ConnectionHandle& operator=(const ConnectionHandle&) = delete;

  // A copy of the settings; callers hold the connection's lock.
  DsnConfiguration GetDsnConfiguration() const { return dsn_configuration; }

  // Fills `dsn_configuration` from `keys` (upper-case keys): every key
  // looked up and missing is inserted with an empty value, so that
  // afterwards the map names every key the settings read. Seeds the current
  // catalog attribute from CATALOG unless it already holds a value. Never
  // fails: values that do not parse keep or take the field's default and
  // are logged (never with a secret's value).
  void SetUp(ConnectionKeyMap& keys, const std::string& dsn_name);

  // The connection attributes (`SQLGetConnectAttr`, `SQLSetConnectAttr`).
  // Values that were set live in `integer_attributes` and
  // `string_attributes`; everything else reads as its default. A failed set
  // changes nothing.
  odbc_internal::StatusRecord GetAttribute(SQLINTEGER attribute,
                                           SQLPOINTER value,
                                           SQLINTEGER buffer_length,
                                           SQLINTEGER* string_length) const;
  odbc_internal::StatusRecord SetAttribute(SQLINTEGER attribute,
                                           SQLPOINTER value,
                                           SQLINTEGER string_length);

  // Proves the connection's settings against the service and marks the
  // handle connected on success.
  odbc_internal::StatusRecord Connect();

  // Checks the external-account settings given field by field.
  static odbc_internal::StatusRecord ValidateBYOIDProperties(
      const std::string& audience_url, const std::string& credential_source,
      const std::string& subject_token_type);

  // Set while a connection to the service is established.
  bool connected = false;
  DsnConfiguration dsn_configuration;
  std::map<SQLINTEGER, std::uint32_t> integer_attributes;
  std::map<SQLINTEGER, std::string> string_attributes;
  EnvironmentHandle* environment;
  std::set<StatementHandle*> statements;
  std::set<DescriptorHandle*> descriptors;
  std::mutex mutex;
  // The service's session id, reused by later queries.
  std::string session_id;
  // Set while a manual-commit transaction is open.
  bool transaction_open = false;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
