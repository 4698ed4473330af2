/*
 * Tries out data source settings by making a real connection and returns an empty record on
 * success or the first failure. `TestDsnConnection` drives the run: it checks a copy of the
 * settings, applies the logging options, builds the connection string, allocates handles,
 * connects, asks for two version strings and frees the handles. Every ODBC call goes through
 * `Frames`, the driver's own workers. The order matters: validation replaces the mechanism's
 * display name with the number that goes into the string, and diagnostics are read before their
 * handle is freed. A static initializer registers the test with the setup window.
 */
#include "cloud/odbc/tw_driver/setup_test_connection.h"

#include <sqlext.h>

#include <cstring>
#include <limits>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;
using odbc_internal::StatusRecord;

// All failures returned from here share this shape, including those read from a handle:
// `GetFirstDiagRecord` keeps the state and text but not the native code.
StatusRecord Record(const std::string& state, const std::string& message) {
  StatusRecord record(state, message);
  record.native_error = 0;
  record.row_number = -2;
  record.column_number = -2;
  return record;
}

bool Succeeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Uses find, not operator[], so reading a missing key does not add it to the map.
std::string ValueOf(const DsnKeyMap& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

// `MaxThreads` as an unsigned decimal number; 8 when empty or not starting
// with a digit.
std::size_t ThreadCount(const std::string& text) {
  // "12ab" gives 12 and "0" gives 0, while "-4" and "abc" give 8.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 8;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Stops before the next step could overflow and keeps the digits read so far, so an overlong
    // number yields its leading part.
    if (value > (std::numeric_limits<std::size_t>::max() - 9) / 10) break;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// ODBC refuses to free a connection that is still connected, or an environment that still has
// connections, hence the order. `disconnect` is false when the connect failed.
void FreeHandles(SQLHENV environment, SQLHDBC connection, bool disconnect) {
  if (disconnect) Frames::SQLDisconnect(connection);
  Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection);
  Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

// Installs the test behind the setup window's "Test..." button.
const bool kTesterInstalled = [] {
  // Runs while static objects are initialized, before any call can open the window. The tester
  // receives a reference, so the null-map answer cannot occur on this route.
  SetConnectionTester([](const DsnKeyMap& map, const DsnKeyMap& logging) {
    return TestDsnConnection(&map, logging);
  });
  return true;
}();

}  // namespace

std::optional<std::int32_t> ParseOptionalInt(
    absl::string_view text, std::optional<std::int32_t> fallback) {
  if (text.empty()) return fallback;
  std::size_t i = 0;
  // The range from tab to carriage return covers the other white space characters without asking
  // the locale.
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return fallback;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Lets 2147483648 through, one more than the maximum, because "-2147483648" reaches that value
    // before its sign is applied. Checking after each digit also keeps the 64-bit value from
    // overflowing on long input.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) {
      return fallback;
    }
  }
  if (negative) value = -value;
  // Refuses the one value the loop let through when it has no minus sign: "2147483648" gives the
  // fallback.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return fallback;
  }
  return static_cast<std::int32_t>(value);
}

StatusRecord ValidateAuthenticationSettings(DsnKeyMap& map) {
  const std::string mechanism = ValueOf(map, "OAuthMechanism");
  // operator[] adds the key when it is missing. The later writes to `OAuthMechanism` insert
  // nothing, since a non-empty mechanism means that key exists.
  std::string& key_file = map["KeyFilePath"];
  if (mechanism.empty()) {
    return Record("HY000", "OAuthMechanism is missing or empty.");
  }
  if (mechanism == kServiceAuthentication) {
    if (key_file.empty()) {
      return Record("HY000", "KeyFilePath is missing or empty.");
    }
    map["OAuthMechanism"] = "0";
    return StatusRecord();
  }
  if (mechanism == kApplicationDefaultCredentials) {
    map["OAuthMechanism"] = "3";
    // The path is emptied, not erased, and `BuildConnectionString` skips empty values, so it does
    // not reach the driver.
    key_file.clear();
    return StatusRecord();
  }
  if (mechanism == kExternalAccountAuthentication) {
    if (key_file.empty()) {
      return Record("HY000", "Config File Path is missing or empty.");
    }
    map["OAuthMechanism"] = "4";
    return StatusRecord();
  }
  // Only display names pass. A map that was already converted holds "0", "3" or "4" and is refused
  // here, so this runs once per copy.
  return Record("HY000",
                "OAuthMechanism must be 'Service Authentication', 'Application "
                "Default Credentials', or 'External Account Authentication'.");
}

std::string BuildConnectionString(const DsnKeyMap& map) {
  std::string text;
  for (const auto& entry : map) {
    if (entry.second.empty()) continue;
    text += entry.first + "=" + QuoteConnectionStringValue(entry.second) + ";";
  }
  return text;
}

// On failure it frees the environment it made and nulls the pointer, so the caller frees handles
// only after success.
StatusRecord TestConnection(SQLHENV* environment, SQLHDBC* connection) {
  *environment = SQL_NULL_HENV;
  *connection = SQL_NULL_HDBC;
  if (!Succeeded(Frames::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE,
                                        environment))) {
    return Record("HY000", "Failed to allocate ODBC environment handle.");
  }
  // ODBC requires the version to be set before a connection can be allocated. The integer travels
  // in the pointer argument itself.
  if (!Succeeded(Frames::SQLSetEnvAttr(
          *environment, SQL_ATTR_ODBC_VERSION,
          reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0))) {
    Frames::SQLFreeHandle(SQL_HANDLE_ENV, *environment);
    *environment = SQL_NULL_HENV;
    return Record("HY000", "Failed to set ODBC environment attributes.");
  }
  if (!Succeeded(
          Frames::SQLAllocHandle(SQL_HANDLE_DBC, *environment, connection))) {
    Frames::SQLFreeHandle(SQL_HANDLE_ENV, *environment);
    *environment = SQL_NULL_HENV;
    return Record("HY000", "Failed to allocate ODBC connection handle.");
  }
  return StatusRecord();
}

StatusRecord GetInfoString(SQLHDBC connection, SQLUSMALLINT info_type,
                           const std::string& what) {
  char buffer[256] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = Frames::SQLGetInfo(connection, info_type, buffer,
                                    sizeof buffer, &length);
  // The text is thrown away and only its length counts, so a result cut to the buffer passes as
  // well.
  if (Succeeded(rc) && length != 0) return StatusRecord();
  return Record("HY000", "Failed to retrieve " + what);
}

StatusRecord GetFirstDiagRecord(SQLSMALLINT handle_type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[1024] = {};
  SQLSMALLINT length = 0;
  // The return code is not needed: the buffers start zeroed, so a handle without a record leaves
  // both texts empty and gets the fixed message below.
  Frames::SQLGetDiagRec(handle_type, handle, 1, state, &native, message,
                        sizeof message, &length);
  std::string sql_state(reinterpret_cast<char*>(state),
                        strnlen(reinterpret_cast<char*>(state), 5));
  std::string text(reinterpret_cast<char*>(message),
                   strnlen(reinterpret_cast<char*>(message), sizeof message));
  if (sql_state.empty() && text.empty()) {
    return Record("HY000", "Connection failed (no diagnostic returned)");
  }
  return Record(sql_state, text);
}

StatusRecord TestDsnConnection(const DsnKeyMap* map,
                               const DsnKeyMap& logging_map) {
  if (map == nullptr) return Record("HY000", "The provided section is null.");
  // Works on a copy, so the caller's map keeps its display names and its password after the test.
  DsnKeyMap settings = *map;
  StatusRecord valid = ValidateAuthenticationSettings(settings);
  if (!valid.IsEmpty()) {
    WipeText(settings["ProxyPwd"]);
    return valid;
  }
  TraceOptionsChange change;
  change.log_level = ParseOptionalInt(ValueOf(logging_map, "LogLevel"), 0);
  change.log_path = ValueOf(logging_map, "LogPath");
  // A missing or unreadable count stays unset, whereas an unreadable log level becomes 0.
  change.log_file_count =
      ParseOptionalInt(ValueOf(logging_map, "LogFileCount"), std::nullopt);
  change.log_file_size =
      ParseOptionalInt(ValueOf(logging_map, "LogFileSize"), std::nullopt);
  change.max_threads = ThreadCount(ValueOf(settings, "MaxThreads"));
  // Applied before the connect, so the attempt itself is logged under these options. They are not
  // put back afterwards, even when the test fails.
  UpdateTraceOptions(change);

  std::string text = BuildConnectionString(settings);
  // The password now also sits inside `text`, which is wiped separately on both ways out below.
  WipeText(settings["ProxyPwd"]);
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  StatusRecord allocated = TestConnection(&environment, &connection);
  if (!allocated.IsEmpty()) {
    WipeText(text);
    return allocated;
  }
  SQLRETURN rc = Frames::SQLDriverConnect(
      connection, nullptr, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS,
      nullptr, 0, nullptr, SQL_DRIVER_COMPLETE);
  WipeText(text);
  if (!Succeeded(rc)) {
    // Must be read before `FreeHandles`, because the diagnostics belong to the connection handle.
    StatusRecord failure = GetFirstDiagRecord(SQL_HANDLE_DBC, connection);
    FreeHandles(environment, connection, false);
    return failure;
  }
  StatusRecord info = GetInfoString(connection, SQL_DRIVER_VER, "Driver Version");
  // The second query runs only when the first succeeded, so the first failure is the one returned.
  if (info.IsEmpty()) {
    info = GetInfoString(connection, SQL_DRIVER_ODBC_VER, "ODBC Version");
  }
  FreeHandles(environment, connection, true);
  return info;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
