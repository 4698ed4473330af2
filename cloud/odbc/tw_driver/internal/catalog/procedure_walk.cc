/*
 * Finds the routines of one project and reads their details, one query after another.
 * FetchProceduresData lists the datasets, searches each through GetFilteredProcedures and hands
 * each name found to a callback. The callbacks use FetchTWSQLProcedureData or
 * FetchTWProcedureData, which go back to the service for that one routine through RoutineRows. The
 * RoutineWalk carries the connection, patterns and time-out through these steps and is not changed
 * here. Failures travel up as status records, and an empty record means success.
 */
#include "cloud/odbc/tw_driver/internal/catalog/procedure_walk.h"

#include <memory>
#include <utility>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_listing.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_query.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_column_rows.h"
#include "cloud/odbc/tw_driver/internal/catalog/procedure_queries.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/rows_results.h"
#include "cloud/odbc/tw_driver/internal/statement/query_requests.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

using Client = std::shared_ptr<ci::ODBCTWClient>;

// The connection's client, or the record of why there is none.
odbc_internal::StatusRecordOr<Client> ConnectedClient(const RoutineWalk& walk,
                                                      const char* where) {
  // The null test must stay first, since the second operand dereferences the pointer.
  if (walk.connection == nullptr || !walk.connection->connected) {
    TW_LOG(ERROR) << where << ":: Connection to the data source is broken.";
    return odbc_internal::StatusRecord(
        odbc_internal::SqlState08S01(),
        "Connection to the data source is broken");
  }
  Client client = walk.connection->client;
  if (!client) {
    TW_LOG(ERROR) << where
                  << ":: Invalid or null TW Client within the connection "
                     "handle.";
    return odbc_internal::StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Invalid or null TW Client within the connection handle");
  }
  // The shared pointer keeps the client alive for as long as the caller holds it.
  return client;
}

// The named-parameter request of `query` with "procedure_name" = `value`.
odbc_internal::StatusRecordOr<tw::PostQueryRequest> RoutineRequest(
    const std::string& catalog, const std::string& dataset,
    const std::string& query, const std::string& value) {
  // The routine name or pattern travels as a query parameter and is not written into the SQL text,
  // so quotes in it cannot change the query.
  auto parameter = ConstructStringQueryParameter(kProcedureNameParameter, value);
  if (!parameter.ok()) return parameter.record_or_success();
  return ConstructNamedParametersPostQueryRequest(catalog, dataset, query,
                                                  {*parameter});
}

// The rows of one routine query through jobs.query; `failure` replaces the
// service's record (which is logged).
odbc_internal::StatusRecordOr<std::vector<tw::RowData>> RoutineRows(
    const RoutineWalk& walk, ci::ODBCTWClient& client,
    const std::string& dataset, const odbc_internal::StatusRecordOr<std::string>& query,
    const std::string& routine, const char* where, const char* failure) {
  // Callers pass the query builder's result unopened, so its failure is returned here before
  // anything is sent. This record and the request's keep their own text; only a failed run is
  // replaced by `failure`.
  if (!query.ok()) return query.record_or_success();
  auto request = RoutineRequest(walk.catalog, dataset, *query, routine);
  if (!request.ok()) return request.record_or_success();
  // Dereferences walk.connection, so callers must have passed ConnectedClient first, as both Fetch
  // functions below do.
  auto rows = RunCatalogJobsQuery(client, walk.catalog, request->query_request,
                                  walk.timeout_ms,
                                  CatalogQueryOptions(*walk.connection));
  if (!rows.ok()) {
    TW_LOG(ERROR) << where << ":: " << failure << ": "
                  << rows.record_or_success().message;
    return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(),
                                       failure);
  }
  return rows;
}

}  // namespace

odbc_internal::StatusRecordOr<std::vector<RoutineEntry>> GetFilteredProcedures(
    const RoutineWalk& walk, const std::string& dataset) {
  // Built before the connection is looked at, so a dataset id that cannot stand in a path is
  // refused without a call.
  auto query =
      RoutineSearchQuery(walk.catalog, dataset, walk.case_insensitive);
  if (!query.ok()) return query.record_or_success();
  auto request =
      RoutineRequest(walk.catalog, dataset, *query, walk.procedure_pattern);
  if (!request.ok()) {
    TW_LOG(ERROR)
        << "GetFilteredProcedures::ConstructNamedParametersPostQueryRequest:: "
        << request.record_or_success().message;
    return request.record_or_success();
  }
  // Guards the dereference in the next step for direct callers; FetchProceduresData has already
  // checked the connection.
  if (walk.connection == nullptr) {
    return odbc_internal::StatusRecord("HY013",
                                       "Internal connection handle is null");
  }
  auto answer = RunCatalogQuery(*walk.connection, *std::move(request),
                                walk.timeout_ms);
  if (!answer.ok()) {
    TW_LOG(ERROR) << "GetFilteredProcedures::FetchTWData:: "
                  << answer.record_or_success().message;
    // The service's record is passed on unchanged, because FetchProceduresData must still tell an
    // inaccessible dataset from other failures. A replacement text, as RoutineRows uses, would
    // hide that.
    return answer.record_or_success();
  }
  auto rows = GetRowsResults(*answer);
  if (!rows.ok()) {
    TW_LOG(ERROR) << "GetFilteredProcedures::GetRowsResults:: "
                  << rows.record_or_success().message;
    return rows.record_or_success();
  }
  std::vector<RoutineEntry> entries;
  for (const auto& row : *rows) {
    RoutineEntry entry;
    // A row with too few cells leaves the matching field empty instead of failing the search.
    if (!row.columns.empty()) entry.name = row.columns[0].value;
    if (row.columns.size() > 1) entry.schema = row.columns[1].value;
    entries.push_back(std::move(entry));
  }
  return entries;
}

odbc_internal::StatusRecord FetchProceduresData(const RoutineWalk& walk,
                                                const PerRoutine& per_routine) {
  auto client = ConnectedClient(walk, "FetchProceduresData");
  if (!client.ok()) return client.record_or_success();
  auto datasets = GetFilteredDatasetIds(**client, walk.catalog,
                                        walk.schema_pattern, walk.metadata_id);
  if (!datasets.ok()) {
    const auto record = datasets.record_or_success();
    // An inaccessible project counts as having no routines: the empty record returned below is
    // success, so the caller goes on to build a result without rows.
    if (!IsInaccessible(record)) return record;
    TW_LOG(WARNING) << "FetchProceduresData:: Skipping inaccessible project: '"
                    << walk.catalog << "': " << record.message;
    return odbc_internal::StatusRecord();
  }
  for (const auto& dataset : *datasets) {
    auto routines = GetFilteredProcedures(walk, dataset);
    if (!routines.ok()) {
      const auto record = routines.record_or_success();
      if (!IsInaccessible(record)) return record;
      TW_LOG(WARNING) << "FetchProceduresData:: Skipping inaccessible "
                         "dataset: '"
                      << dataset << "': " << record.message;
      // Only this dataset is dropped; routines already handed over from earlier datasets stay, and
      // the next dataset is tried.
      continue;
    }
    for (const auto& routine : *routines) {
      // Runs before the next routine is looked at, so the callback sees routines in listing order.
      // It gets the dataset id used for the search, not the entry's schema cell.
      auto done = per_routine(walk.catalog, dataset, routine.name);
      // The first failure of a reading ends the whole walk. It is not tested with IsInaccessible,
      // so the skipping above covers only the listing and the searches.
      if (!done.IsEmpty()) return done;
    }
  }
  return odbc_internal::StatusRecord();
}

odbc_internal::StatusRecordOr<SQLProcedures> FetchTWSQLProcedureData(
    const RoutineWalk& walk, const std::string& dataset,
    const std::string& routine) {
  auto client = ConnectedClient(walk, "FetchTWSQLProcedureData");
  if (!client.ok()) return client.record_or_success();
  auto routine_rows = RoutineRows(
      walk, **client, dataset, RoutineQuery(walk.catalog, dataset), routine,
      "FetchTWSQLProcedureData", "Failed to fetch procedure data");
  if (!routine_rows.ok()) return routine_rows.record_or_success();
  // The routine can be dropped between the search and this read. The default value then stands for
  // it, and the count query is not sent.
  if (routine_rows->empty()) return SQLProcedures{};
  auto count_rows = RoutineRows(walk, **client, dataset,
                                ParameterCountQuery(walk.catalog, dataset),
                                routine, "FetchTWSQLProcedureData",
                                "Failed to fetch procedure parameter data");
  if (!count_rows.ok()) return count_rows.record_or_success();
  // front() is valid because the empty answer was handled above. An empty `count_rows` is passed
  // on and becomes the "No parameter data found" failure.
  return ProcedureFromRows(routine_rows->front(), *count_rows);
}

// Takes `procedure` by value, fills in its parameters and returns it, so a failure leaves the
// caller with a record and no half-filled routine. Its schema field is the dataset id.
odbc_internal::StatusRecordOr<Procedure> FetchTWProcedureData(
    const RoutineWalk& walk, Procedure procedure) {
  auto client = ConnectedClient(walk, "FetchTWProcedureData");
  if (!client.ok()) return client.record_or_success();
  auto rows = RoutineRows(walk, **client, procedure.schema,
                          ParameterQuery(procedure.catalog, procedure.schema),
                          procedure.procedure_name, "FetchTWProcedureData::Query",
                          "Failed to fetch procedure data");
  if (!rows.ok()) return rows.record_or_success();
  // The query answered but a row may still be malformed; that record keeps its own message, such
  // as "Invalid ordinal position".
  auto parameters = ParseProcedureParameters(*rows);
  if (!parameters.ok()) return parameters.record_or_success();
  procedure.parameters = *std::move(parameters);
  return procedure;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
