// The routine walk shared by SQLProcedures and SQLProcedureColumns: the
// datasets of one project matching the schema pattern, in each the
// routines matching the procedure pattern, and for each routine the
// caller's own reading.
//
// Every query is a catalog query (catalog_query.h): its whole answer is
// read and the statement is not changed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_WALK_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_WALK_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/catalog/procedure_arguments.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_rows.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

// One routine found by the routine search.
struct RoutineEntry {
  std::string name;
  std::string schema;
};

// What a walk needs of its call.
struct RoutineWalk {
  ConnectionHandle* connection = nullptr;
  std::string catalog;
  std::string schema_pattern;
  std::string procedure_pattern;
  SQLULEN metadata_id = 0;
  // Whether routine names are compared without regard to letter case.
  bool case_insensitive = false;
  // The statement's query time-out; 0 for none.
  std::int64_t timeout_ms = 0;
};

// The routines of `dataset` whose names are LIKE `walk.procedure_pattern`.
// "HY000" "Invalid dataset name: <id>" for a dataset id that cannot be
// written into a path (never sent); query failures as the service gave
// them.
odbc_internal::StatusRecordOr<std::vector<RoutineEntry>> GetFilteredProcedures(
    const RoutineWalk& walk, const std::string& dataset);

// Calls `per_routine` (catalog, dataset, routine name) for every routine
// the walk finds, dataset by dataset in listing order, and collects the
// values in that order. A project or a dataset answering 403 or 404 is
// skipped with a WARNING; any other failure ends the walk.
using PerRoutine = std::function<odbc_internal::StatusRecord(
    const std::string& catalog, const std::string& dataset,
    const std::string& routine)>;
odbc_internal::StatusRecord FetchProceduresData(const RoutineWalk& walk,
                                                const PerRoutine& per_routine);

// The SQLProcedures values of one routine: its ROUTINES row and parameter
// counts, each query's whole answer. A routine whose row has vanished gives
// a row of NULL names, counts 0 and type 0. "HY000" "Failed to fetch
// procedure data" and "Failed to fetch procedure parameter data" for failed
// queries (the service's message is logged, not passed on).
odbc_internal::StatusRecordOr<SQLProcedures> FetchTWSQLProcedureData(
    const RoutineWalk& walk, const std::string& dataset,
    const std::string& routine);

// `procedure` with its parameters in service order. "HY000" "Failed to
// fetch procedure data" for a failed query.
odbc_internal::StatusRecordOr<Procedure> FetchTWProcedureData(
    const RoutineWalk& walk, Procedure procedure);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_PROCEDURE_WALK_H_
