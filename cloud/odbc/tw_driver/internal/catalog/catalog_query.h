// Running the INFORMATION_SCHEMA queries of the catalog functions.
//
// A catalog result must be whole, so every query reads its entire answer:
// a response that is not complete, or that has a further page, is replaced
// by every page of its job merged (`GetAllQueryResults` on the response's
// job reference), within the given time-out. Nothing here touches a
// statement: the statement's result, job, page token and descriptors
// change only when the catalog worker installs its finished result, so a
// failing call leaves them as they were.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_QUERY_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_QUERY_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/client_interface/odbc_tw_client.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

// The call options of a catalog query: the connection's MaxRetries.
Options CatalogQueryOptions(const ConnectionHandle& connection);

// A statement's SQL_ATTR_QUERY_TIMEOUT (seconds) in milliseconds,
// saturating; 0 for none.
std::int64_t QueryTimeoutMilliseconds(SQLULEN seconds);

// The whole answer that starts with `first`: `first` itself when it is
// complete and has no page token, else every page of its job merged.
odbc_internal::StatusRecordOr<QueryResultsHolder> CompleteQueryResults(
    odbc_tarnwell_client_interface::ODBCTWClient& client,
    tarnwell_v2_minimal_internal::PostQueryResults first,
    std::int64_t timeout_ms, const Options& options);

// Posts `request` on the connection and returns its whole answer. The
// connection's open session is sent with it, and a session the service
// reports is adopted when the connection has none. "08S01" when the
// connection is not connected, "HY000" "Invalid or null TW Client within
// the connection handle" without a client.
odbc_internal::StatusRecordOr<QueryResultsHolder> RunCatalogQuery(
    ConnectionHandle& connection,
    tarnwell_v2_minimal_internal::PostQueryRequest request,
    std::int64_t timeout_ms);

// The rows of the whole answer of a jobs.query call of `project_id`.
odbc_internal::StatusRecordOr<
    std::vector<tarnwell_v2_minimal_internal::RowData>>
RunCatalogJobsQuery(odbc_tarnwell_client_interface::ODBCTWClient& client,
                    const std::string& project_id,
                    const tarnwell_v2_minimal_internal::QueryRequest& request,
                    std::int64_t timeout_ms, const Options& options);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CATALOG_CATALOG_QUERY_H_
