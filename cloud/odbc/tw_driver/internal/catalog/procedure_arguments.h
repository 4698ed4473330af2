// The routine and parameter values shared by SQLProcedures and
// SQLProcedureColumns, and the check of their name arguments.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ARGUMENTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ARGUMENTS_H_

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// One row of a routine's PARAMETERS view, as texts.
struct ProcedureParameter {
  std::string catalog;
  std::string schema;
  std::string procedure_name;
  std::string ordinal_position;
  std::string parameter_mode;
  std::string nullability;  // "YES" or "NO"
  std::string parameter_name;
  std::string data_type;
};

// A routine and, once read, its parameters in service order.
struct Procedure {
  std::string catalog;
  std::string schema;
  std::string procedure_name;
  std::vector<ProcedureParameter> parameters;
};

// Checks the catalog, schema and procedure arguments, the first failure
// winning: a negative length other than SQL_NTS ("HY090" "Invalid catalog
// length", "Invalid schema length", "Invalid procedure name length"); with
// `metadata_id` 1 a null pointer ("HY009" "Catalog name cannot be NULL",
// "Schema name cannot be NULL", "Procedure name cannot be NULL"); a catalog
// holding pattern characters ("HY090" "Catalog name cannot be a search
// pattern"); an empty text ("HY000" "Catalog cannot be empty", "Dataset
// cannot be empty", "Procedure name cannot be empty"). With `metadata_id`
// 0 a null schema or procedure pointer is the pattern "%", as ODBC defines
// a null pattern argument. Failures are logged. On success the `Procedure`
// with the three texts and no parameters.
odbc_internal::StatusRecordOr<Procedure> ValidateProcedureColumnParameters(
    const SQLCHAR* catalog, SQLSMALLINT catalog_length, const SQLCHAR* schema,
    SQLSMALLINT schema_length, const SQLCHAR* procedure,
    SQLSMALLINT procedure_length, SQLULEN metadata_id);

// The same checks over texts already read (a routine found by a search).
odbc_internal::StatusRecordOr<Procedure> ValidateProcedureColumnParameters(
    const std::string& catalog, const std::string& schema,
    const std::string& procedure);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_ARGUMENTS_H_
