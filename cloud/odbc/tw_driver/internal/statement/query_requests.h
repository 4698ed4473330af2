// The requests a statement sends: a query built from the connection's
// settings, the positional parameters of one parameter set filled from the
// application's bound buffers, and the named-parameter queries of the
// catalog functions.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_REQUESTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_REQUESTS_H_

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/statement/data_at_execution.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class ConnectionHandle;

// A query of the connection's project: dialect, query cache, billing limit,
// job-creation mode, default dataset, private-endpoint location, the query
// properties and the session (the open session's id as the "session_id"
// property, or, with sessions enabled and none open, a new session in the
// session location). The time-out is `timeout_seconds` × 1000 ms in 64
// bits, saturating; 0 means none. Never fails.
tarnwell_v2_minimal_internal::PostQueryRequest ConstructPostQueryRequest(
    const ConnectionHandle& connection, const std::string& query,
    SQLULEN timeout_seconds, const std::string& location);

// Fills the value of each of `parameters` (record 1, 2, ... of the two
// parameter descriptors) for parameter set `set_index`, and gives each
// parameter that has an IPD record the type ServiceParameterType chooses
// from the dry run's type it carries and that record. A NULL indicator,
// or a NULL put for a data-at-execution parameter, marks the value NULL
// without converting anything. A data-at-execution parameter gives the
// pseudo-state "SQL_NEED_DATA" unless `from_param_data`, when it converts
// from the bytes SQLPutData collected (never from its bound pointer, which
// is the application's token): the value `collected` holds for the set
// and parameter (none put: empty), or without `collected` the bytes in the
// APD record. INT64 values are rewritten as exact integer
// texts. Failures ("07002", "HY009", a conversion's record) leave the
// parameters before the failing one filled.
odbc_internal::StatusRecord ConstructPositionalQueryParams(
    const DescriptorHandle& apd, const DescriptorHandle& ipd,
    std::vector<tarnwell_v2_minimal_internal::QueryParameter>& parameters,
    bool from_param_data, SQLULEN set_index,
    const CollectedValues* collected = nullptr);

// A standard-dialect query with named parameters in `dataset` of `catalog`;
// "HY090" when the catalog, the dataset or the query is empty (checked in
// that order).
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::PostQueryRequest>
ConstructNamedParametersPostQueryRequest(
    const std::string& catalog, const std::string& dataset,
    const std::string& query,
    const std::vector<tarnwell_v2_minimal_internal::QueryParameter>&
        parameters);

// A STRING parameter; "HY000" "Invalid parameter name" for an empty name.
odbc_internal::StatusRecordOr<tarnwell_v2_minimal_internal::QueryParameter>
ConstructStringQueryParameter(const std::string& name,
                              const std::string& value);

// One STRING parameter per entry, in name order; the first failure ends it.
odbc_internal::StatusRecordOr<
    std::vector<tarnwell_v2_minimal_internal::QueryParameter>>
ConstructStringQueryParameters(
    const std::map<std::string, std::string>& values);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STATEMENT_QUERY_REQUESTS_H_
