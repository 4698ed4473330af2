// SQLForeignKeys: the column pairs of foreign keys, from one read of the
// foreign-key table's metadata when that table is named, else from an
// INFORMATION_SCHEMA query over the resolved dataset.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>
#include <variant>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_query.h"
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_query.h"
#include "cloud/odbc/tw_driver/internal/catalog/foreign_key_rows.h"
#include "cloud/odbc/tw_driver/internal/catalog/table_metadata.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_columns.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// The short `log` text goes to the log only, while `message` travels in the record that the
// application can read.
StatusRecord Refuse(const char* log, const std::string& state,
                    const char* message) {
  TW_LOG(ERROR) << "FetchForeignKeysFromDataSource:: " << log;
  return StatusRecord(state, message);
}

// The typed rows of a whole query answer.
odbc_internal::StatusRecordOr<ResultSet> QueryResultSet(
    const QueryResultsHolder& holder) {
  // The alternatives are picked by index, so reordering the variant in QueryResultsHolder would
  // change what these branches read. Indexes 1 and 2 still carry raw schema fields and rows to
  // convert, while index 3 is already a ResultSet and is copied out. Whatever is left, index 0
  // included, ends in the HY000 record.
  if (const auto* post = std::get_if<1>(&holder.results)) {
    return ProcessResultSetRows(post->schema.fields, post->rows);
  }
  if (const auto* page = std::get_if<2>(&holder.results)) {
    return ProcessResultSetRows(page->schema.fields, page->rows);
  }
  if (const auto* done = std::get_if<3>(&holder.results)) return *done;
  return StatusRecord(odbc_internal::SqlStateHY000(),
                      "Invalid query results object");
}

}  // namespace

// Answers from one table read. The names arrive already settled by FetchForeignKeysFromDataSource:
// one catalog and schema serve both sides, `fk_table` names the table to read, and `pk_table` may
// be empty, in which case it does not filter.
odbc_internal::StatusRecordOr<ResultSet> FetchForeignKeysFromTableMetadata(
    StatementHandle& statement, const std::string& catalog,
    const std::string& schema, const std::string& pk_table,
    const std::string& fk_table) {
  auto table =
      FetchTWTableData(statement.connection, catalog, schema, fk_table);
  ResultSet result;
  // The columns are set before the outcome of the read is looked at, because the not-found branch
  // returns this result with its schema and no rows.
  result.schema = ColumnSchemaFromList(ForeignKeysColumnList());
  if (!table.ok()) {
    const auto record = table.record_or_success();
    // The native error decides here, not the SQLSTATE. A table that does not exist has no foreign
    // keys, so 404 becomes a successful empty result, while another code, such as 403, is passed
    // on as a failure.
    if (record.native_error == 404) {
      TW_LOG(INFO) << "FetchForeignKeysFromTableMetadata:: Table not found: '"
                   << catalog << "." << schema << "." << fk_table << "'";
      return result;
    }
    TW_LOG(ERROR) << "FetchForeignKeysFromTableMetadata::FetchTWTableData:: "
                  << record.message;
    return record;
  }
  // The rows come back already sorted and are appended in that order; a table without matching
  // keys leaves the result empty but described.
  for (const DSRow& row :
       ForeignKeyRowsFromTable(*table, catalog, schema, pk_table, fk_table)) {
    result.rows.push_back(row);
  }
  return result;
}

// Validates the names, then chooses between the metadata read and the query. The checks run in a
// fixed order and the first failure wins, so with several bad arguments the order decides which
// SQLSTATE the application sees. None of them contacts the service.
odbc_internal::StatusRecordOr<ResultSet> FetchForeignKeysFromDataSource(
    StatementHandle& statement, const std::string& pk_catalog,
    const std::string& pk_schema, const std::string& pk_table,
    const std::string& fk_catalog, const std::string& fk_schema,
    const std::string& fk_table) {
  // The primary-key side wins and the foreign-key side fills in: "" and "sales" give "sales".
  // These are references to the parameters, not copies. Where both sides are given they may still
  // differ at this point, and the comparisons below rule that out before either name is used.
  const std::string& catalog = pk_catalog.empty() ? fk_catalog : pk_catalog;
  const std::string& schema = pk_schema.empty() ? fk_schema : pk_schema;
  if (catalog.empty()) {
    return Refuse(
        "Catalog name for both primary and foreign keys cannot be empty.",
        odbc_internal::SqlStateHY090(),
        "Catalog name for both primary and foreign keys cannot be empty. One "
        "of them needs to be provided");
  }
  // Only two given names can disagree; an empty one simply follows the other. The comparison is
  // exact, so names that differ in case are refused too.
  if (!pk_catalog.empty() && !fk_catalog.empty() && pk_catalog != fk_catalog) {
    return Refuse("PK and FK catalog names need to be the same.", "HYC00",
                  "Optional feature not supported by the data source: PK and "
                  "FK catalog needs to be the same");
  }
  if (schema.empty()) {
    return Refuse(
        "Schema name for both primary and foreign keys cannot be empty.",
        odbc_internal::SqlStateHY090(),
        "Schema name for both primary and foreign keys cannot be empty. One "
        "of them needs to be provided");
  }
  if (!pk_schema.empty() && !fk_schema.empty() && pk_schema != fk_schema) {
    return Refuse("PK and FK schema names need to be the same.", "HYC00",
                  "Optional feature not supported by the data source: PK and "
                  "FK schema needs to be the same");
  }
  // One table name is enough: the other side then stays open, and the answer covers each key that
  // the named table takes part in.
  if (pk_table.empty() && fk_table.empty()) {
    return Refuse("Both Primary and Foreign key table names cannot be empty.",
                  odbc_internal::SqlStateHY009(),
                  "Both Primary and Foreign key table names cannot be empty");
  }
  // This has to come before both paths, since the metadata read takes the connection pointer and
  // the query path dereferences it.
  if (statement.connection == nullptr) {
    return Refuse("Connection handle is null.", "HY013",
                  "Internal connection handle is null");
  }
  // Both table names take part in the choice, because naming the foreign-key table alone does not
  // settle it: a pattern such as "%" for the primary-key table needs the LIKE of the query path.
  if (UsesForeignKeyTableMetadata(pk_table, fk_table)) {
    return FetchForeignKeysFromTableMetadata(statement, catalog, schema,
                                             pk_table, fk_table);
  }
  // Names are bound as named string parameters and not pasted into the text, so quotes in a table
  // name cannot change the statement.
  const auto query = BuildForeignKeysQuery(catalog, schema, pk_table, fk_table);
  auto parameters = ConstructStringQueryParameters(query.parameters);
  if (!parameters.ok()) {
    TW_LOG(ERROR)
        << "FetchForeignKeysFromDataSource::ConstructStringQueryParameters:: "
        << parameters.record_or_success().message;
    return parameters.record_or_success();
  }
  auto request = ConstructNamedParametersPostQueryRequest(
      catalog, schema, query.text, *parameters);
  if (!request.ok()) {
    TW_LOG(ERROR) << "FetchForeignKeysFromDataSource::"
                     "ConstructNamedParametersPostQueryRequest:: "
                  << request.record_or_success().message;
    return request.record_or_success();
  }
  // The timeout is read from the statement for each call, so a changed SQL_ATTR_QUERY_TIMEOUT
  // applies to the next catalog call. Failing to read it ends the call before the query is sent.
  auto timeout = statement.GetAttribute(SQL_ATTR_QUERY_TIMEOUT);
  if (!timeout.ok()) return timeout.record_or_success();
  // The request is moved from and must not be used after this call.
  auto answer = RunCatalogQuery(*statement.connection, *std::move(request),
                                QueryTimeoutMilliseconds(*timeout));
  if (!answer.ok()) {
    TW_LOG(ERROR) << "FetchForeignKeysFromDataSource::FetchTWData:: "
                  << answer.record_or_success().message;
    return answer.record_or_success();
  }
  auto result = QueryResultSet(*answer);
  // A conversion failure is only logged here; the return below hands the same record to the
  // caller.
  if (!result.ok()) {
    TW_LOG(ERROR) << "SQLForeignKeys::ProcessQueryResults:: "
                  << result.record_or_success().message;
  }
  return result;
}

// The entry point turns raw ODBC arguments into strings, runs the fetch and leaves the rows or a
// diagnostic on the statement. Once Begin has produced a frame, each way out goes through Fail or
// Finish.
SQLRETURN SQLForeignKeysInternal(
    SQLHSTMT statement, SQLCHAR* pk_catalog, SQLSMALLINT pk_catalog_length,
    SQLCHAR* pk_schema, SQLSMALLINT pk_schema_length, SQLCHAR* pk_table,
    SQLSMALLINT pk_table_length, SQLCHAR* fk_catalog,
    SQLSMALLINT fk_catalog_length, SQLCHAR* fk_schema,
    SQLSMALLINT fk_schema_length, SQLCHAR* fk_table,
    SQLSMALLINT fk_table_length) {
  SQLRETURN code = SQL_SUCCESS;
  auto frame = CatalogFrame::Begin(statement, "SQLForeignKeys", true, &code);
  // Without a frame there is nothing to report through, so the code that Begin stored is returned
  // as it is.
  if (!frame) return code;
  // Either catalog names the project, or the connection's current one.
  const odbc_internal::StatusRecord project =
      frame->RequireProject(pk_catalog, pk_catalog_length);
  // The call fails only when neither side yields a project, and it then reports the record of the
  // primary-key side. With only the foreign-key catalog given, the first record is not empty but
  // the second check passes, and the call goes on.
  if (!project.IsEmpty() &&
      !frame->RequireProject(fk_catalog, fk_catalog_length).IsEmpty()) {
    return frame->Fail("", project);
  }
  // An absent catalog may be filled from the connection's current one on either side. So with
  // "current" as the current catalog, giving just "other" as one side makes the two differ and
  // ends in HYC00.
  auto result = FetchForeignKeysFromDataSource(
      frame->statement(),
      frame->CatalogArgument(pk_catalog, pk_catalog_length, ""),
      ReadNameArgument(pk_schema, pk_schema_length),
      ReadNameArgument(pk_table, pk_table_length),
      frame->CatalogArgument(fk_catalog, fk_catalog_length, ""),
      ReadNameArgument(fk_schema, fk_schema_length),
      ReadNameArgument(fk_table, fk_table_length));
  if (!result.ok()) return frame->Fail("FetchForeignKeysFromDataSource", result);
  return frame->Finish(*std::move(result), ForeignKeysColumnList());
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
