// The key map a connect works from: a connection string's pairs with their
// keys upper-cased, merged with the data source's section, and the logging
// keys it carries.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_KEYS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_KEYS_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_reader.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Upper-cases ASCII letters in place; other bytes stay.
void StringToUpper(std::string& text);

// The pairs of a connection string with upper-case keys. Of keys that
// differ only in case the first one written wins; pairs with an empty value
// are left out. Fails as `ParseConnectionString` does.
odbc_internal::StatusRecordOr<ConnectionKeyMap> BuildConnectionKeyMap(
    absl::string_view connection_string);

// Writes every value of the data source `dsn_name`'s section into `keys`
// (upper-cased keys, empty values included; of case twins in the section
// the first one written), logging each with secrets masked. A data source
// without a section merges nothing. A section that exists but cannot be
// read gives "HY000" naming the file, and nothing is merged.
odbc_internal::StatusRecord OverrideDsnSectionFromEnv(
    ConnectionKeyMap& keys, const std::string& dsn_name);
odbc_internal::StatusRecord OverrideDsnSectionFromEnv(
    const RegistryReader& reader, ConnectionKeyMap& keys,
    const std::string& dsn_name);

// The key map of a connection string: its pairs, and when it names a DSN
// that data source's section beneath them. The connection string's value
// always wins over the section's; an empty section value never blanks it.
// Reading the section may fail; the merge then holds the string's pairs
// alone.
ConnectionKeyMap MergeConnectionKeys(const RegistryReader& reader,
                                     const ConnectionKeyMap& string_keys);

// Applies LOGLEVEL, LOGPATH, LOGFILESIZE, LOGFILECOUNT and MAXTHREADS of
// `keys` (those present) to the process-wide logging options. A number
// that is missing or out of range counts as absent, with a WARNING naming
// the key. Always succeeds.
odbc_internal::StatusRecord ParseTraceOptions(const ConnectionKeyMap& keys);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CONNECTION_CONNECTION_KEYS_H_
