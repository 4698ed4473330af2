// The workers of SQLDriverConnect, SQLConnect and SQLDisconnect, and the
// connect steps they share.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/process_exit.h"
#include "cloud/odbc/tw_driver/internal/client_interface/call_bound.h"
#include "cloud/odbc/tw_driver/internal/client_interface/create_tw_client.h"
#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_keys.h"
#include "cloud/odbc/tw_driver/internal/connection/create_auth.h"
#include "cloud/odbc/tw_driver/internal/connection/driver_prompt.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_workers.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/text/output_connection_string.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;

// An empty record stands for success throughout these workers.
bool Failed(const StatusRecord& record) { return !record.IsEmpty(); }

// A text argument given with a byte length, or up to its NUL for SQL_NTS;
// a null pointer is the empty text.
std::string TextArgument(const SQLCHAR* text, SQLSMALLINT length) {
  // SQL_NTS is itself negative (-3), so it has to be tested before the length <= 0 case; the other
  // way round, NUL-terminated text would be read as empty. Other negative lengths and zero give
  // the empty text.
  if (text == nullptr) return std::string();
  const char* bytes = reinterpret_cast<const char*>(text);
  if (length == SQL_NTS) return std::string(bytes);
  if (length <= 0) return std::string();
  return std::string(bytes, static_cast<std::size_t>(length));
}

// The part that connecting by string and by server name have in common. SetUp has to run first,
// because the settings handed to CreateAuth are read back from the connection afterwards.
StatusRecord RunConnectSteps(ConnectionHandle* connection,
                             ConnectionKeyMap& keys,
                             const std::string& dsn_name) {
  connection->SetUp(keys, dsn_name);
  DsnConfiguration settings = connection->GetDsnConfiguration();
  return connection->Connect(CreateAuth(settings));
}

SQLRETURN Finish(ConnectionHandle* connection, const StatusRecord& record) {
  return odbc_internal::ToSqlReturn(connection, record);
}

}  // namespace

// Checks the external account fields that stand in for a key file. The audience and the credential
// source are needed together: with one of them empty the call is refused before the token type is
// looked at. The token type must then equal one of the listed names exactly, so an empty or
// differently cased one is refused too.
StatusRecord ConnectionHandle::ValidateBYOIDProperties(
    const std::string& audience_url, const std::string& credential_source,
    const std::string& subject_token_type) {
  if (audience_url.empty() || credential_source.empty()) {
    // Without them the mechanism has nothing to sign in with: the key file
    // it would read instead is not given either.
    StatusRecord refused(
        "HY024",
        "KeyFilePath is empty, but OAuthMechanism=4 (external account) needs "
        "it; it takes the path of an external account configuration file "
        "(or give BYOID_AUDIENCEURL and BYOID_CREDENTIALSOURCE instead)");
    TW_LOG(ERROR) << "ConnectionHandle::ValidateBYOIDProperties:: "
                  << refused.message;
    return refused;
  }
  static const char* const kSubjectTokenTypes[] = {
      "urn:ietf:params:oauth:token-type:jwt",
      "urn:ietf:params:oauth:token-type:id_token",
      "urn:ietf:params:oauth:token-type:saml2",
      "urn:ietf:params:aws:token-type:aws4_request",
  };
  for (const char* type : kSubjectTokenTypes) {
    if (subject_token_type == type) {
      return odbc_internal::MakeSuccessStatusRecord();
    }
  }
  // The list in the message is built from the same array the check uses, so a newly accepted type
  // shows up in both.
  std::string accepted;
  for (const char* type : kSubjectTokenTypes) {
    if (!accepted.empty()) accepted += ", ";
    accepted += type;
  }
  StatusRecord refused("HY024", "Invalid value \"" + subject_token_type +
                                    "\" for BYOID_SubjectTokenType; it takes " +
                                    accepted);
  TW_LOG(ERROR) << "ConnectionHandle::ValidateBYOIDProperties:: "
                << refused.message;
  return refused;
}

// Connect obtains its client through client_factory_ alone; by default that calls CreateTWClient.
ConnectionHandle::ConnectionHandle(EnvironmentHandle* environment_in)
    : HandleHeader(kConnectionHandleTag),
      environment(environment_in),
      client_factory_([](const ci::AuthenticationSettings& settings) {
        return ci::CreateTWClient(settings);
      }) {}

ConnectionHandle::~ConnectionHandle() = default;

// Makes the connection in a fixed order: refusals that need no client, then the client and its
// options, then the token fetch alongside the opening of the REST connection. `connected` is set
// only after both of those succeed, so a failure on the way returns a record without marking the
// handle connected.
StatusRecord ConnectionHandle::Connect(
    const ci::AuthenticationSettings& settings) {
  if (!setup_refusal.empty()) {
    TW_LOG(ERROR) << "ConnectionHandle::Connect:: " << setup_refusal;
    return StatusRecord("HY024", setup_refusal);
  }
  // With a key file path given, the BYOID fields are not checked here, even for mechanism 4.
  if (settings.OAuthMechanism == 4 && settings.KeyFilePath.empty()) {
    StatusRecord checked = ValidateBYOIDProperties(
        settings.ByoidAudienceUrl, settings.ByoidCredentialSource,
        settings.ByoidSubjectTokenType);
    if (Failed(checked)) {
      TW_LOG(ERROR) << "ConnectionHandle::Connect::ValidateExternalUser:: "
                    << checked.message;
      return checked;
    }
  }
  // SQL_ATTR_LOGIN_TIMEOUT bounds connecting, the token fetch included.
  const auto login_timeout = integer_attributes.find(SQL_ATTR_LOGIN_TIMEOUT);
  // The bound has to stay a named local: it lasts until Connect returns and so covers creating the
  // client, fetching the token and waiting for the REST connection. An attribute that was not set
  // is passed as 0, ODBC's value for no login timeout.
  ci::CallBoundScope bounded(ci::MakeCallBound(
      ci::BoundKind::kLogin, login_timeout == integer_attributes.end()
                                 ? 0
                                 : login_timeout->second));
  auto created = client_factory_(settings);
  if (!created.ok()) {
    TW_LOG(ERROR) << "ConnectionHandle::Connect::CreateTWClient:: "
                  << created.record()->message;
    return *created.record();
  }
  // A factory can succeed and still hand back a null client, so this is checked apart from ok()
  // and before the client is first used.
  if (*created == nullptr) {
    return StatusRecord("HY000",
                        "Invalid or null TW Client within the connection handle");
  }
  client = *std::move(created);
  // The timeout and the projects parent are handed over before the REST connection starts to open,
  // and just when they were set; otherwise the client keeps its own defaults.
  const auto connection_timeout =
      integer_attributes.find(SQL_ATTR_CONNECTION_TIMEOUT);
  if (connection_timeout != integer_attributes.end()) {
    client->SetConnectionTimeout(connection_timeout->second);
  }
  if (!dsn_configuration.ListProjectsParent.empty()) {
    client->SetListProjectsParent(dsn_configuration.ListProjectsParent);
  }
  // The REST connection opens while the token is fetched.
  client->StartOpeningRestConnection();
  auto token = client->GetOAuth2Token();
  if (!token.ok()) {
    TW_LOG(ERROR) << "ConnectionHandle::Connect::GetOAuth2Token:: "
                  << token.record()->message;
    // Copied because the SQLSTATE may be changed below: 08S01 describes a link that broke, 08001
    // one that could not be made. Other states are passed on as they are.
    StatusRecord failure = *token.record();
    // A service not reached while connecting fails the connection itself.
    if (failure.sql_state == odbc_internal::SqlState08S01()) {
      failure.sql_state = "08001";
    }
    return failure;
  }
  // The REST connection was being opened while the token was fetched.
  const Status reached = client->AwaitRestConnection(ci::kRestConnectionWait);
  if (!reached.ok()) {
    TW_LOG(ERROR) << "ConnectionHandle::Connect::OpenRestConnection:: "
                  << reached.message();
    // `reached` is an object of its own, so its message can still be read after the client is
    // gone.
    client.reset();
    return StatusRecord("08001", reached.message());
  }
  authentication_settings = settings;
  connected = true;
  // The first connection made the clients' first uses of their libraries.
  RegisterExitHookAgainAfter(ExitHookMoment::kFirstConnection);
  return odbc_internal::MakeSuccessStatusRecord();
}

// Connects from a connection string. The string is parsed, merged with the registry's settings and
// used to connect; after a success the caller gets back the text it passed in, not the merged
// settings. SQL_DRIVER_PROMPT leaves early, with the text still unparsed.
SQLRETURN SQLDriverConnectInternal(SQLHDBC connection_handle, SQLHWND window,
                                   SQLCHAR* in_string, SQLSMALLINT in_length,
                                   SQLCHAR* out_string,
                                   SQLSMALLINT buffer_length,
                                   SQLSMALLINT* out_length,
                                   SQLUSMALLINT driver_completion) {
  TW_LOG(INFO) << "SQLDriverConnectInternal:: Start";
  auto validated = ValidateConnectionHandle(connection_handle, false);
  if (!validated.ok()) {
    return ValidationFailure("SQLDriverConnect::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* connection = *validated;
  std::string text = TextArgument(in_string, in_length);

  if (driver_completion == SQL_DRIVER_PROMPT) {
    return HandleDriverPrompt(text, window, out_string, buffer_length,
                              out_length, connection);
  }
  // With some text given, both completion modes carry on below just as a call without prompting
  // does.
  if ((driver_completion == SQL_DRIVER_COMPLETE ||
       driver_completion == SQL_DRIVER_COMPLETE_REQUIRED) &&
      text.empty()) {
    // Completing an empty string needs the setup window, and this build
    // has no display to show it on, whatever window was passed.
    TW_LOG(ERROR) << "SQLDriverConnect:: Dialog failed";
    return Finish(connection, StatusRecord("IM008", "Dialog failed"));
  }

  auto parsed = BuildConnectionKeyMap(text);
  if (!parsed.ok()) {
    TW_LOG(ERROR) << "SQLDriverConnect::ParseConnectionString:: "
                  << parsed.record()->message;
    return Finish(connection, *parsed.record());
  }
  // The string's own trace options are applied before the merge, so that logging can already
  // follow them while the registry is read.
  ParseTraceOptions(*parsed);
  ConnectionKeyMap keys = MergeConnectionKeys(DefaultRegistryReader(), *parsed);
  // operator[] adds an empty DSN entry when there is none, so an empty name here means that no DSN
  // was given.
  const std::string dsn = keys["DSN"];
  if (!dsn.empty()) {
    const TraceOptionsResult& options = GetDriverTraceOptions();
    // The merged keys get a turn only when a DSN is named and the log level is still 0. A non-zero
    // level, such as one the string has just set, is left alone.
    if (options.ok() && *options != nullptr && (*options)->log_level() == 0) {
      ParseTraceOptions(keys);
    }
  }

  StatusRecord connected = RunConnectSteps(connection, keys, dsn);
  if (connected.IsEmpty() && (out_string != nullptr || out_length != nullptr)) {
    // The echo ends in a semicolon: "DSN=x" comes back as "DSN=x;".
    std::string echoed = text;
    if (!echoed.empty() && echoed.back() != ';') echoed += ';';
    // The outer condition guarantees that out_length is not null when out_string is, so it can be
    // written without another check. The length is capped at the largest SQLSMALLINT: 40000
    // characters are reported as 32767 instead of wrapping to a negative number.
    if (out_string == nullptr && !echoed.empty()) {
      // A null buffer asks only for the length.
      *out_length = static_cast<SQLSMALLINT>(
          std::min<std::size_t>(echoed.size(), 32767));
    } else {
      // An empty input string reports itself as invalid here.
      StatusRecord written = PopulateOutputConnectionString(
          out_string, buffer_length, out_length, echoed, true);
      // The connection is already made at this point and stays so; only the outcome reported to
      // the caller changes.
      if (Failed(written)) {
        TW_LOG(ERROR) << "SQLDriverConnect::PopulateOutputConnectionString:: "
                      << written.message;
        return Finish(connection, written);
      }
    }
  }
  return Finish(connection, connected);
}

// Connects in one of two ways. A server name is taken as a DSN whose settings are looked up, and
// the user name and authentication text are then not used. Without one, the user name must look
// like an email address and the authentication text is used as the key file path.
SQLRETURN SQLConnectInternal(SQLHDBC connection_handle, SQLCHAR* server_name,
                             SQLSMALLINT server_name_length, SQLCHAR* user_name,
                             SQLSMALLINT user_name_length,
                             SQLCHAR* authentication,
                             SQLSMALLINT authentication_length) {
  TW_LOG(INFO) << "SQLConnectInternal:: Start";
  auto validated = ValidateConnectionHandle(connection_handle, false);
  if (!validated.ok()) {
    return ValidationFailure("SQLConnect::ValidateConnectionHandle", validated);
  }
  ConnectionHandle* connection = *validated;
  auto refuse = [&](const char* message) {
    TW_LOG(ERROR) << "SQLConnect:: " << message;
    return Finish(connection, StatusRecord("HY090", message));
  };
  // All three lengths are checked before any text is read, even those that a DSN connection will
  // not use. SQL_NTS is the one negative length let through; -1, for example, gives HY090.
  if (server_name_length < 0 && server_name_length != SQL_NTS) {
    return refuse("Invalid server name length");
  }
  if (user_name_length < 0 && user_name_length != SQL_NTS) {
    return refuse("Invalid user name length");
  }
  if (authentication_length < 0 && authentication_length != SQL_NTS) {
    return refuse("Invalid auth string length");
  }
  std::string server = TextArgument(server_name, server_name_length);
  std::string user = TextArgument(user_name, user_name_length);
  std::string auth = TextArgument(authentication, authentication_length);
  ConnectionKeyMap keys;

  if (!server.empty()) {
    StatusRecord merged = OverrideDsnSectionFromEnv(keys, server);
    if (Failed(merged)) {
      TW_LOG(ERROR) << "SQLConnect::OverrideDsnSectionFromEnv:: "
                    << merged.message;
      return Finish(connection, merged);
    }
    return Finish(connection, RunConnectSteps(connection, keys, server));
  }
  if (user.empty()) {
    return refuse("Username cannot be empty for DSN-less usecase");
  }
  if (auth.empty()) {
    return refuse("Auth String cannot be empty for DSN-less usecase");
  }
  // A loose test: an '@' and a '.' anywhere are enough, so "a.b@c" passes and "user@host" does
  // not. The name is not passed on to the connect steps.
  if (user.find('@') == std::string::npos ||
      user.find('.') == std::string::npos) {
    return refuse("Username needs to be an email address");
  }
  // Keys are upper case here, as in the parsed connection strings. The mechanism is fixed at "0",
  // and the empty DSN name below says that no DSN is involved.
  keys["OAUTHMECHANISM"] = "0";
  keys["KEYFILEPATH"] = auth;
  return Finish(connection, RunConnectSteps(connection, keys, std::string()));
}

// Takes a connection down in stages: refuse while a transaction is open, claim every statement,
// mark the handle disconnected, then free the statements and after them the descriptors. The
// refusals all come before the first change, so a refused disconnect leaves the connection usable.
SQLRETURN SQLDisconnectInternal(SQLHDBC connection_handle) {
  TW_LOG(INFO) << "SQLDisconnectInternal:: Start";
  // A disconnect in the middle of a browse sequence ends the sequence; the
  // connection was never made.
  auto browsing = ValidateConnectionHandle(connection_handle, false);
  if (browsing.ok() && !(*browsing)->connected &&
      !(*browsing)->browse_connect_keys.empty()) {
    (*browsing)->browse_connect_keys.clear();
    return SQL_SUCCESS;
  }
  // A handle that failed the first look falls through to here, where the failure is reported.
  auto validated = ValidateConnectionHandle(connection_handle, true);
  if (!validated.ok()) {
    return ValidationFailure("SQLDisconnect::ValidateConnectionHandle",
                             validated);
  }
  ConnectionHandle* connection = *validated;
  if (connection->session.transaction_open()) {
    StatusRecord open("25000", "Outstanding transactions during disconnect");
    TW_LOG(ERROR) << "SQLDisconnect:: " << open.message;
    return Finish(connection, open);
  }
  // Statement calls run under the statements' own locks, not this one.
  // Every statement is claimed before anything changes; one with a call
  // running is waited for and the disconnect refused, as its free would be.
  std::vector<StatementHandle*> statements(connection->statements.begin(),
                                           connection->statements.end());
  // claims[i] holds the lock of statements[i]; the freeing loop below relies on the two vectors
  // keeping the same order.
  std::vector<std::unique_lock<std::mutex>> claims;
  for (StatementHandle* statement : statements) {
    // Trying instead of waiting means this thread does not block on one statement while it holds
    // the locks of others.
    std::unique_lock<std::mutex> claim(statement->mutex, std::try_to_lock);
    if (!claim.owns_lock()) {
      claims.clear();  // no statement stays locked while this one is awaited
      // Expected to return with the lock held: unlocking a unique_lock that does not own its mutex
      // throws.
      ClaimForFree(statement->mutex, claim, "STMT");
      claim.unlock();
      return Finish(connection,
                    StatusRecord("HY010", "Function sequence error - a call "
                                          "on a statement was in progress"));
    }
    claims.push_back(std::move(claim));
  }
  // Every statement is claimed by now, so no statement call can be running while the state
  // changes.
  connection->connected = false;
  // The connection forgets its session, so that a later connect starts
  // without one; nothing is sent (the service ends an idle session itself).
  connection->session.Clear();
  TW_LOG(INFO) << "SQLDisconnect:: Connection handle disconnect";
  // Statements first: each lets go of the explicit descriptors it uses, so
  // freeing those afterwards locks no statement. Freeing unlinks each
  // handle from the sets: walk copies.
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // The lock goes along with the statement, so neither statements[i] nor claims[i] may be used
    // after this call.
    FreeClaimedStatement(statements[i], std::move(claims[i]));
  }
  // Copied only now, once the statements are gone, so the list holds just the descriptors that are
  // still linked to the connection.
  std::vector<DescriptorHandle*> descriptors(connection->descriptors.begin(),
                                             connection->descriptors.end());
  for (DescriptorHandle* descriptor : descriptors) {
    SQLRETURN rc = SQLFreeHandleInternal(SQL_HANDLE_DESC, descriptor);
    // The first failure ends the loop and its code is returned unchanged; the connection is
    // already marked disconnected and its statements are freed.
    if (rc != SQL_SUCCESS) return rc;
  }
  return SQL_SUCCESS;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
