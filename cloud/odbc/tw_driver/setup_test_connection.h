// The setup window's connection test: the entered settings proved by a
// connect through the driver's own export frames (never by exported name,
// which inside a Driver Manager process would reach the Driver Manager's
// functions), with nothing stored. The test also applies the window's
// logging options to the process.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_SETUP_TEST_CONNECTION_H_
#define TW_CLOUD_ODBC_TW_DRIVER_SETUP_TEST_CONNECTION_H_

#include <sql.h>

#include <cstdint>
#include <optional>
#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Empty on success. A null map is "HY000" "The provided section is null.".
odbc_internal::StatusRecord TestDsnConnection(const DsnKeyMap* map,
                                              const DsnKeyMap& logging_map);

// Checks the mechanism (by display name) and its file path; on success the
// mechanism becomes its number, and Application Default Credentials drops
// the file path. Missing `KeyFilePath` is added empty.
odbc_internal::StatusRecord ValidateAuthenticationSettings(DsnKeyMap& map);

// "key=value;" for every non-empty value in key order; a value holding
// ";", "{", "}" or outer white space is braced ("}" doubled), so that it
// reads back whole.
std::string BuildConnectionString(const DsnKeyMap& map);

// Fresh environment (ODBC 3) and connection handles.
odbc_internal::StatusRecord TestConnection(SQLHENV* environment,
                                           SQLHDBC* connection);

// Proves SQLGetInfo answers `info_type` with a non-empty text.
odbc_internal::StatusRecord GetInfoString(SQLHDBC connection,
                                          SQLUSMALLINT info_type,
                                          const std::string& what);

// The handle's first diagnostic record ("HY000" "Connection failed (no
// diagnostic returned)" when there is none).
odbc_internal::StatusRecord GetFirstDiagRecord(SQLSMALLINT handle_type,
                                               SQLHANDLE handle);

// The leading decimal number of `text` (white space and a sign allowed,
// the rest ignored) when it fits 32 bits; else `fallback`. Locale-free.
std::optional<std::int32_t> ParseOptionalInt(
    absl::string_view text, std::optional<std::int32_t> fallback);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_SETUP_TEST_CONNECTION_H_
