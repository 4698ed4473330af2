/*
 * Builds the SQL texts that look up routines and their parameters. The four builders differ in
 * view and condition, and share QueryOfView, which resolves the path first and assembles the text
 * only if that succeeds. The routine name stays a named parameter, so whoever runs a query must
 * bind @procedure_name.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_queries.h"

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/information_schema_path.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Calls build before returning, so a lambda may capture its caller's arguments by reference.
template <typename Build>
odbc_internal::StatusRecordOr<std::string> QueryOfView(absl::string_view catalog,
                                                    absl::string_view dataset,
                                                    absl::string_view view,
                                                    Build build) {
  auto path = InformationSchemaPath(catalog, dataset, view);
  // A path failure is passed on unchanged and build is not run.
  if (!path.ok()) return *path.record();
  return build(*path);
}

}  // namespace

// The name is a LIKE pattern here, so "%" finds all routines of the three listed types; the other
// queries compare with equality.
odbc_internal::StatusRecordOr<std::string> RoutineSearchQuery(
    absl::string_view catalog, absl::string_view dataset,
    bool case_insensitive) {
  return QueryOfView(catalog, dataset, "ROUTINES", [&](const std::string& path) {
    return absl::StrCat(
        "SELECT routine_name, routine_schema, routine_type FROM ", path,
        " WHERE ",
        case_insensitive ? "LOWER(routine_name) LIKE LOWER(@procedure_name)"
                         : "routine_name LIKE @procedure_name",
        " AND routine_type IN ('PROCEDURE', 'FUNCTION', 'TABLE FUNCTION')");
  });
}

odbc_internal::StatusRecordOr<std::string> RoutineQuery(
    absl::string_view catalog, absl::string_view dataset) {
  return QueryOfView(catalog, dataset, "ROUTINES", [](const std::string& path) {
    return absl::StrCat("SELECT * FROM ", path,
                        " WHERE routine_name = @procedure_name");
  });
}

// An INOUT row counts on both sides: modes IN, INOUT and OUT give 2 inputs and 2 outputs. With no
// matching rows SUM yields NULL, which ReadParameterCount turns into 0. Keep the column order,
// since ProcedureFromRows reads the two counts by position.
odbc_internal::StatusRecordOr<std::string> ParameterCountQuery(
    absl::string_view catalog, absl::string_view dataset) {
  return QueryOfView(catalog, dataset, "PARAMETERS", [](const std::string& path) {
    return absl::StrCat(
        "SELECT SUM(CASE WHEN parameter_mode = 'IN' OR parameter_mode = "
        "'INOUT' OR parameter_mode IS NULL THEN 1 ELSE 0 END) AS "
        "num_input_params, SUM(CASE WHEN parameter_mode = 'OUT' OR "
        "parameter_mode = 'INOUT' THEN 1 ELSE 0 END) AS num_output_params "
        "FROM ",
        path, " WHERE specific_name = @procedure_name");
  });
}

odbc_internal::StatusRecordOr<std::string> ParameterQuery(
    absl::string_view catalog, absl::string_view dataset) {
  return QueryOfView(catalog, dataset, "PARAMETERS", [](const std::string& path) {
    return absl::StrCat("SELECT * FROM ", path,
                        " WHERE specific_name = @procedure_name");
  });
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
