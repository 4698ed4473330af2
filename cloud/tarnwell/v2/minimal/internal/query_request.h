// The requests of the two query calls: post a statement to run
// (`PostQueryRequest`, whose body is a `QueryRequest`), and fetch one page
// of a query job's results (`GetQueryResultsRequest`). Each builds its HTTP
// request under the base endpoint of the call's current options.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_REQUEST_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_REQUEST_H

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_request.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Whether the service must create a job for a query. Only
// `JobCreationRequired` is ever built; empty means the service decides.
struct JobCreationMode {
  std::string value;

  static JobCreationMode JobCreationRequired() {
    return JobCreationMode{"JOB_CREATION_REQUIRED"};
  }

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct QueryRequest {
  std::string query;
  std::string kind;
  std::string parameter_mode;
  std::string location;
  std::string request_id;
  std::string query_results_format;
  bool dry_run = false;
  bool preserve_nulls = false;
  bool use_query_cache = false;
  bool use_legacy_sql = false;
  bool create_session = false;
  std::uint32_t max_results = 0;
  std::int64_t maximum_bytes_billed = 0;
  std::chrono::milliseconds timeout{0};
  std::vector<ConnectionProperty> connection_properties;
  std::vector<QueryParameter> query_parameters;
  std::map<std::string, std::string> labels;
  DatasetReference default_dataset;
  DataFormatOptions format_options;
  JobCreationMode job_creation_mode;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Every member always, except "queryResultsFormat" and "jobCreationMode",
// which are written only when not empty. "maximumBytesBilled" is decimal
// text, "timeoutMs" a number.
void to_json(nlohmann::json& j, QueryRequest const& r);

struct PostQueryRequest {
  std::string project_id;
  QueryRequest query_request;
  // Member names the stub leaves out of the body (never printed).
  std::vector<std::string> json_keys_to_omit;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct GetQueryResultsRequest {
  std::string project_id;
  std::string job_id;
  std::string page_token;
  std::string location;
  std::uint64_t start_index = 0;
  std::uint32_t max_results = 0;
  std::chrono::milliseconds timeout{0};

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Path ".../projects/<project>/queries", no parameters (sent as a POST).
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    PostQueryRequest const& request);
// Path ".../projects/<project>/queries/<job>"; "pageToken" and "location"
// when not empty, "startIndex" always, "maxResults" when not 0 and
// "timeoutMs" when positive, in that order.
StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetQueryResultsRequest const& request);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_REQUEST_H
