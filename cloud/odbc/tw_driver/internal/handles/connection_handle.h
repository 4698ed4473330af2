// The ODBC connection handle.
//
// Owned by its environment (which keeps it in its connection set); it keeps
// raw pointers to its statements and explicit descriptors but does not free
// them. It holds the connection's settings (`DsnConfiguration`, filled by
// `SetUp` at each connect), the connection attributes set so far, the
// service session. Every member but `session` (which has a lock of its own)
// is used under `mutex` (the handle lock of each ODBC call).
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_

#include <sql.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/authentication_settings.h"
#include "cloud/odbc/tw_driver/internal/connection/dsn_configuration.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_session.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_header.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
class ODBCTWClient;
}  // namespace odbc_tarnwell_client_interface

namespace odbc_tw_driver_internal {

class EnvironmentHandle;
class StatementHandle;
class DescriptorHandle;

// Upper-case connection key -> value.
using ConnectionKeyMap = std::map<std::string, std::string>;

// Makes the service client of a connect from its authentication settings.
using ClientFactory = std::function<odbc_internal::StatusRecordOr<
    std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient>>(
    const odbc_tarnwell_client_interface::AuthenticationSettings&)>;

class ConnectionHandle : public HandleHeader {
 public:
  explicit ConnectionHandle(EnvironmentHandle* environment_in);
  ~ConnectionHandle();
  ConnectionHandle(const ConnectionHandle&) = delete;
  ConnectionHandle& operator=(const ConnectionHandle&) = delete;

  // A copy of the settings; callers hold the connection's lock.
  DsnConfiguration GetDsnConfiguration() const { return dsn_configuration; }

  // Fills `dsn_configuration` from `keys` (upper-case keys): every key
  // looked up and missing is inserted with an empty value, so that
  // afterwards the map names every key the settings read. Seeds the current
  // catalog attribute from CATALOG unless it already holds a value. Never
  // fails: values that do not parse keep or take the field's default and
  // are logged (never with a secret's value); an integer key whose value
  // holds no number at all leaves its refusal in `setup_refusal`, which the
  // next `Connect` returns.
  void SetUp(ConnectionKeyMap& keys, const std::string& dsn_name);

  // The connection attributes (`SQLGetConnectAttr`, `SQLSetConnectAttr`).
  // Values that were set live in `integer_attributes` and
  // `string_attributes`; everything else reads as its default. Setting
  // SQL_ATTR_AUTOCOMMIT on while a transaction is open commits it first. A
  // failed set changes nothing.
  odbc_internal::StatusRecord GetAttribute(SQLINTEGER attribute,
                                           SQLPOINTER value,
                                           SQLINTEGER buffer_length,
                                           SQLINTEGER* string_length) const;
  odbc_internal::StatusRecord SetAttribute(SQLINTEGER attribute,
                                           SQLPOINTER value,
                                           SQLINTEGER string_length);

  // Makes a client with the factory (`CreateTWClient` unless replaced),
  // stores it in place of the previous one and proves the credentials by
  // fetching an access token; on success keeps `settings` and marks the
  // handle connected. With a `setup_refusal` it fails at once ("HY024"). A failed client creation keeps the previous client; a
  // failed token fetch keeps the new one, and `connected` as it was.
  odbc_internal::StatusRecord Connect(
      const odbc_tarnwell_client_interface::AuthenticationSettings& settings);

  // The project queries run in: the Catalog key, else the current catalog
  // attribute (which the application may set after connecting); empty when
  // neither names one.
  std::string QueryProject() const;

  // Replaces the client factory (tests install one that hands out fakes).
  void SetClientFactory(ClientFactory factory) {
    client_factory_ = std::move(factory);
  }

  // Checks the external-account settings given field by field.
  static odbc_internal::StatusRecord ValidateBYOIDProperties(
      const std::string& audience_url, const std::string& credential_source,
      const std::string& subject_token_type);

  // Set while a connection to the service is established.
  bool connected = false;
  // Why the keys of the last `SetUp` cannot make a connection; empty when
  // they can.
  std::string setup_refusal;
  DsnConfiguration dsn_configuration;
  // The settings of the last successful connect.
  odbc_tarnwell_client_interface::AuthenticationSettings
      authentication_settings;
  // Shared with the statements; replaced by each successful client creation.
  std::shared_ptr<odbc_tarnwell_client_interface::ODBCTWClient> client;
  std::map<SQLINTEGER, std::uint32_t> integer_attributes;
  std::map<SQLINTEGER, std::string> string_attributes;
  EnvironmentHandle* environment;
  std::set<StatementHandle*> statements;
  std::set<DescriptorHandle*> descriptors;
  std::mutex mutex;
  // The service's session, reused by later queries: adopted from the
  // first answer that opens one (with EnableSession, or the BEGIN of a
  // manual-commit transaction); cleared by a disconnect.
  ConnectionSession session;
  // The attributes given so far by a SQLBrowseConnect sequence (upper-case
  // keys); empty between sequences.
  ConnectionKeyMap browse_connect_keys;

 private:
  ClientFactory client_factory_;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_HANDLE_H_
