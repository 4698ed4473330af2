// The back-quoted INFORMATION_SCHEMA paths of the routine queries.
//
// The catalog and a dataset id are written into the query text (the
// service takes no parameter for a table path), so both are checked here
// before any text is built: a project id holds only ASCII letters, digits,
// "-", "." and ":"; a dataset id only ASCII letters, digits and "_". Names
// that pass cannot close the quotes or add text to the query. Every value
// compared in a query still travels as a bound parameter.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFORMATION_SCHEMA_PATH_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFORMATION_SCHEMA_PATH_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Non-empty, and only ASCII letters, digits, "-", "." and ":".
bool IsPlainProjectId(absl::string_view catalog);
// Non-empty, and only ASCII letters, digits and "_".
bool IsPlainDatasetId(absl::string_view dataset);

// "HY000" "Invalid catalog name" unless `IsPlainProjectId`; else success.
odbc_internal::StatusRecord CheckCatalogName(absl::string_view catalog);

// "`<catalog>.<dataset>.INFORMATION_SCHEMA.<view>`". A catalog that is not
// a plain project id gives "HY000" "Invalid catalog name", a dataset id
// that is not plain "HY000" "Invalid dataset name: <id>"; both are logged.
odbc_internal::StatusRecordOr<std::string> InformationSchemaPath(
    absl::string_view catalog, absl::string_view dataset,
    absl::string_view view);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_INFORMATION_SCHEMA_PATH_H_
