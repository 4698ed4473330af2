// Parsing of a data source's QueryProperties setting.
//
// The setting is a comma-separated list of key=value pairs that become the
// connection properties of every query request. Values cannot hold "=", ","
// or ";". The pairs are kept in the order written, duplicates included.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_QUERY_PROPERTIES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_QUERY_PROPERTIES_H_

#include <string>
#include <utility>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using QueryPropertyList = std::vector<std::pair<std::string, std::string>>;

// An empty (or blank) text gives an empty list. The first malformed piece
// fails the whole parse with an "HY000" record naming the fault; the fault
// is also logged at ERROR, by position and length rather than by its text.
odbc_internal::StatusRecordOr<QueryPropertyList> ParseQueryProperties(
    absl::string_view text);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_QUERY_PROPERTIES_H_
