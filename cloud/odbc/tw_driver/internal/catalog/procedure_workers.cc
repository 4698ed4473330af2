// SQLProcedures and SQLProcedureColumns: the routines of one project and
// their parameters, found through the INFORMATION_SCHEMA views of each
// matching dataset.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_query.h"
#include "cloud/odbc/tw_driver/internal/catalog/information_schema_path.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_arguments.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_column_rows.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_rows.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_walk.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The checked routine arguments of one call, and the walk over them.
struct RoutineCall {
  // The validated arguments; the walk's catalog and patterns are copied from here.
  Procedure names;
  RoutineWalk walk;
};

// Frame steps 2 to 5 of both workers: METADATA_ID, the connection, the
// default catalog, the argument checks, the catalog's form and the query
// time-out. On failure `code` holds the call's SQLRETURN.
std::optional<RoutineCall> BeginRoutineCall(
    const CatalogFrame& frame, const SQLCHAR* catalog,
    SQLSMALLINT catalog_length, const SQLCHAR* schema,
    SQLSMALLINT schema_length, const SQLCHAR* procedure,
    SQLSMALLINT procedure_length, SQLRETURN& code) {
  // Read first because the argument checks depend on it: with METADATA_ID set, a null schema name
  // is an error instead of the pattern "%".
  auto metadata_id = frame.MetadataId();
  if (!metadata_id.ok()) {
    code = frame.Fail("GetAttribute", metadata_id);
    return std::nullopt;
  }
  auto connection = frame.RequireConnection();
  // Asked only once a connection is known to exist, so the first of the two failures is the one
  // reported.
  if (connection.IsEmpty()) connection = frame.RequireConnected();
  if (!connection.IsEmpty()) {
    code = frame.Fail("", connection);
    return std::nullopt;
  }
  // Looks at the catalog argument as the application gave it, so it must run before the default
  // replaces it below.
  auto project = frame.RequireProject(catalog, catalog_length);
  if (!project.IsEmpty()) {
    code = frame.Fail("", project);
    return std::nullopt;
  }
  // A missing catalog is the connection's current one (empty when it has
  // none); the text then stands where the argument did.
  std::string current;
  if (TakesCurrentCatalog(catalog, catalog_length)) {
    current = frame.CatalogArgument(catalog, catalog_length, "");
    // `catalog` now points into `current`, which therefore lives at function scope and must not
    // change until validation has read it.
    catalog = reinterpret_cast<const SQLCHAR*>(current.c_str());
    catalog_length = SQL_NTS;
  }
  auto validated = ValidateProcedureColumnParameters(
      catalog, catalog_length, schema, schema_length, procedure,
      procedure_length, *metadata_id);
  if (!validated.ok()) {
    code = frame.Fail("ValidateProcedureColumnParameters", validated);
    return std::nullopt;
  }
  // Tests the resolved name, so a default catalog from the connection is checked as strictly as
  // one passed in.
  auto catalog_name = CheckCatalogName(validated->catalog);
  if (!catalog_name.IsEmpty()) {
    code = frame.Fail("CheckCatalogName", catalog_name);
    return std::nullopt;
  }
  auto timeout = frame.statement().GetAttribute(SQL_ATTR_QUERY_TIMEOUT);
  if (!timeout.ok()) {
    code = frame.Fail("GetAttribute", timeout);
    return std::nullopt;
  }
  // Built only after the last check, so a returned call is complete. `validated` is moved from
  // here and must not be read afterwards.
  RoutineCall call;
  call.names = *std::move(validated);
  call.walk.connection = frame.connection();
  call.walk.catalog = call.names.catalog;
  call.walk.schema_pattern = call.names.schema;
  call.walk.procedure_pattern = call.names.procedure_name;
  call.walk.metadata_id = *metadata_id;
  // The attribute counts seconds and the walk milliseconds: 7 becomes 7000.
  call.walk.timeout_ms = QueryTimeoutMilliseconds(*timeout);
  return call;
}

}  // namespace

// Collects one value per routine during the walk and installs a result only at the end. A failure
// midway returns through Fail before Finish, so rows gathered so far are discarded and a result
// already open on the statement stays as it was.
SQLRETURN SQLProcedureInternal(SQLHSTMT statement, SQLCHAR* catalog,
                               SQLSMALLINT catalog_length, SQLCHAR* schema,
                               SQLSMALLINT schema_length, SQLCHAR* procedure,
                               SQLSMALLINT procedure_length) {
  SQLRETURN code = SQL_SUCCESS;
  auto frame = CatalogFrame::Begin(statement, "SQLProcedure", true, &code);
  if (!frame) return code;
  auto call = BeginRoutineCall(*frame, catalog, catalog_length, schema,
                               schema_length, procedure, procedure_length, code);
  if (!call) return code;
  std::vector<SQLProcedures> procedures;
  const RoutineWalk& walk = call->walk;
  // The lambda captures locals by reference, which holds because FetchProceduresData calls it only
  // before returning.
  auto walked = FetchProceduresData(
      walk, [&](const std::string& /*catalog*/, const std::string& dataset,
                const std::string& routine) {
        // Up to two more queries per routine found, one for its row and one for its parameter
        // counts.
        auto row = FetchTWSQLProcedureData(walk, dataset, routine);
        if (!row.ok()) return row.record_or_success();
        procedures.push_back(*std::move(row));
        return odbc_internal::StatusRecord();
      });
  if (!walked.IsEmpty()) return frame->Fail("FetchTWSQLProceduresData", walked);
  return frame->Finish(ProcessProcedures(procedures), ProceduresColumnList());
}

// Works in two passes: the walk first reads the parameters of each matching routine, then the rows
// are built from them in the same order. The column filter is applied in the second pass, so it
// does not reduce the number of queries.
SQLRETURN SQLProcedureColumnsInternal(
    SQLHSTMT statement, SQLCHAR* catalog, SQLSMALLINT catalog_length,
    SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* procedure,
    SQLSMALLINT procedure_length, SQLCHAR* column, SQLSMALLINT column_length) {
  SQLRETURN code = SQL_SUCCESS;
  auto frame =
      CatalogFrame::Begin(statement, "SQLProcedureColumns", true, &code);
  if (!frame) return code;
  auto call = BeginRoutineCall(*frame, catalog, catalog_length, schema,
                               schema_length, procedure, procedure_length, code);
  if (!call) return code;
  // Checked after the shared arguments, so an error in the catalog, schema or procedure is
  // reported first. SQL_NTS is the one negative length allowed; -5, for example, gives HY090.
  if (column_length < 0 && column_length != SQL_NTS) {
    return frame->Fail(
        "ValidateProcedureColumnParameters",
        odbc_internal::StatusRecord(odbc_internal::SqlStateHY090(),
                                    "Invalid column name length"));
  }
  // Length 0 selects every parameter; a null pointer is the pattern "%".
  std::string column_text =
      column_length == 0 ? std::string()
                         : ReadNameArgument(column, column_length,
                                            kMatchAllPattern);
  RoutineWalk& walk = call->walk;
  // Done after validation and before the walk, which reads these patterns. With METADATA_ID on,
  // "camelproc" is searched as "CAMELPROC" and would miss the routine CamelProc if the search
  // minded case. SQLProcedureInternal has no such step and keeps its patterns as given.
  if (walk.metadata_id == SQL_TRUE) {
    NormalizeIdentifierArgument(walk.schema_pattern);
    NormalizeIdentifierArgument(walk.procedure_pattern);
    NormalizeIdentifierArgument(column_text);
    // Identifiers are upper-cased, so the routine search ignores case.
    walk.case_insensitive = true;
  }
  std::vector<Procedure> procedures;
  auto walked = FetchProceduresData(
      walk, [&](const std::string& catalog_name, const std::string& dataset,
                const std::string& routine) {
        // The walk's patterns cannot name a single routine, so a Procedure is made from the names
        // just found. A name refused here ends the walk.
        auto names =
            ValidateProcedureColumnParameters(catalog_name, dataset, routine);
        if (!names.ok()) return names.record_or_success();
        auto read = FetchTWProcedureData(walk, *std::move(names));
        if (!read.ok()) return read.record_or_success();
        procedures.push_back(*std::move(read));
        return odbc_internal::StatusRecord();
      });
  if (!walked.IsEmpty()) return frame->Fail("FetchTWProceduresData", walked);
  ResultSet result;
  // Set before the loop, so a walk without routines or parameters still has its columns described.
  result.schema = CreateProcedureColumnRowSchema();
  for (const auto& routine : procedures) {
    // Filters one routine's parameters by `column_text`; an unusable value fails the whole call,
    // even when earlier routines gave good rows.
    auto rows = ProcessProcedureColumnResults(routine, column_text,
                                              walk.metadata_id);
    if (!rows.ok()) return frame->Fail("ProcessProcedureColumnResults", rows);
    // Append reports failure by its return value; ignoring it would finish with rows missing.
    if (!result.rows.Append(rows->rows)) {
      return frame->Fail("ProcessProcedureColumnResults",
                         odbc_internal::StatusRecord(
                             odbc_internal::SqlStateHY001(),
                             "Memory allocation error"));
    }
  }
  return frame->Finish(std::move(result), ProcedureColumnsColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
