// The worker of SQLBrowseConnect: a connection built step by step. Each
// call adds the attributes it sends to those of the earlier calls of the
// sequence; while something is still missing the call answers SQL_NEED_DATA
// with the text naming it, and once nothing is missing it connects.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string>

#include "cloud/odbc/tw_driver/internal/connection/browse_connect_checks.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_keys.h"
#include "cloud/odbc/tw_driver/internal/connection/create_auth.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/output_connection_string.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

std::string BrowseText(const SQLCHAR* text, SQLSMALLINT length) {
  if (text == nullptr) return std::string();
  const char* bytes = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(bytes);
  if (length <= 0) return std::string();
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The completed connection's settings in connection-string form.
std::string BrowseResultText(const DsnConfiguration& settings,
                             const ConnectionKeyMap& keys) {
  auto dsn = keys.find("DSN");
  std::string text =
      dsn != keys.end() && !dsn->second.empty()
          ? "DSN=" + QuoteConnectionStringValue(settings.DsnName) + ";"
          : "DRIVER={" + settings.Driver + "};";
  text += "Catalog=" + QuoteConnectionStringValue(settings.Catalog) + ";";
  text += "KeyFilePath=" + QuoteConnectionStringValue(settings.KeyFilePath) + ";";
  text += "OAuthMechanism=" +
          QuoteConnectionStringValue(settings.OAuthMechanism) + ";";
  return text;
}

// Ends the sequence with `record` (an error, or the success of the
// connect).
SQLRETURN EndSequence(ConnectionHandle* connection, const StatusRecord& record) {
  connection->browse_connect_keys.clear();
  return odbc_internal::ToSqlReturn(connection, record);
}

}  // namespace

SQLRETURN SQLBrowseConnectInternal(SQLHDBC connection_handle,
                                   SQLCHAR* in_string, SQLSMALLINT in_length,
                                   SQLCHAR* out_string,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* out_length) {
  TW_LOG(INFO) << "SQLBrowseConnectInternal:: Start";
  auto validated = ValidateConnectionHandle(connection_handle, false);
  if (!validated.ok()) {
    return ValidationFailure("SQLBrowseConnect::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* connection = *validated;

  auto parsed = BuildConnectionKeyMap(BrowseText(in_string, in_length));
  if (!parsed.ok()) {
    TW_LOG(ERROR) << "SQLBrowseConnect::ParseConnectionString:: "
                  << parsed.record()->message;
    return EndSequence(connection, *parsed.record());
  }
  for (const auto& pair : *parsed) {
    TW_LOG(INFO) << "SQLBrowseConnect:: Connection string params:: "
                 << pair.first << " : "
                 << MaskValueForLog(pair.first, pair.second);
  }

  // A new sequence starts from nothing: settings left by an earlier
  // connect or browse must not count as already given.
  if (connection->browse_connect_keys.empty()) {
    connection->dsn_configuration = DsnConfiguration();
  }
  StatusRecord allowed = ValidateAllowedAttributes(*connection, *parsed);
  if (!allowed.IsEmpty()) {
    TW_LOG(ERROR) << "SQLBrowseConnect::ValidateAllowedAttributes:: "
                  << allowed.message;
    return EndSequence(connection, allowed);
  }
  for (const auto& pair : *parsed) {
    connection->browse_connect_keys[pair.first] = pair.second;
  }

  ConnectionKeyMap keys =
      MergeConnectionKeys(DefaultRegistryReader(), connection->browse_connect_keys);
  const std::string dsn = keys["DSN"];
  connection->SetUp(keys, dsn);

  auto prompt = BuildBrowseConnectPrompt(*connection);
  if (prompt.ok()) {
    StatusRecord written = PopulateOutputConnectionString(
        out_string, buffer_length, out_length, *prompt, false);
    if (!written.IsEmpty()) {
      TW_LOG(WARNING) << "SQLBrowseConnect::PopulateOutputConnectionString:: "
                      << written.message;
    }
    return SQL_NEED_DATA;
  }

  DsnConfiguration settings = connection->GetDsnConfiguration();
  StatusRecord connected = connection->Connect(CreateAuth(settings));
  if (!connected.IsEmpty() || (out_string == nullptr && out_length == nullptr)) {
    return EndSequence(connection, connected);
  }
  connection->browse_connect_keys.clear();
  StatusRecord written = PopulateOutputConnectionString(
      out_string, buffer_length, out_length, BrowseResultText(settings, keys),
      false);
  if (!written.IsEmpty()) {
    // The connection is made; the result text did not fit.
    TW_LOG(WARNING) << "SQLBrowseConnect::PopulateOutputConnectionString:: "
                    << written.message;
    return SQL_NEED_DATA;
  }
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
