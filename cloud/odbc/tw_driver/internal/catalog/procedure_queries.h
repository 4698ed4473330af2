// The INFORMATION_SCHEMA queries behind SQLProcedures and
// SQLProcedureColumns. Each reads one view of one dataset, addressed by
// the back-quoted path `InformationSchemaPath` builds (and checks), and
// compares with the one named STRING parameter "procedure_name"; no value
// is ever written into the text.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_QUERIES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_QUERIES_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The name of the one query parameter of every routine query.
inline constexpr char kProcedureNameParameter[] = "procedure_name";

// The routine search: routine_name, routine_schema and routine_type of the
// procedures, functions and table functions whose name is LIKE the
// parameter; with `case_insensitive` both sides are lower-cased first.
odbc_internal::StatusRecordOr<std::string> RoutineSearchQuery(
    absl::string_view catalog, absl::string_view dataset,
    bool case_insensitive);

// Every column of the routine whose name equals the parameter.
odbc_internal::StatusRecordOr<std::string> RoutineQuery(
    absl::string_view catalog, absl::string_view dataset);

// num_input_params (modes IN, INOUT and NULL) and num_output_params (OUT
// and INOUT) over the parameter rows of the routine named by the
// parameter.
odbc_internal::StatusRecordOr<std::string> ParameterCountQuery(
    absl::string_view catalog, absl::string_view dataset);

// Every column of the parameter rows of the routine named by the
// parameter.
odbc_internal::StatusRecordOr<std::string> ParameterQuery(
    absl::string_view catalog, absl::string_view dataset);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_QUERIES_H_
