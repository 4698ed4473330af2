// The answers of the two query calls: `QueryResponse` holds the
// `PostQueryResults` of a posted statement, `GetQueryResultsResponse` the
// `GetQueryResults` of one page of a query job. No member is required; a
// member of the wrong type, or "rows" / "errors" present and neither null nor
// an array, refuses the answer with INTERNAL "Not a valid Json <Name>
// object: <what>". Each response keeps a copy of the HTTP answer.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_RESPONSE_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "absl/strings/string_view.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/dml_stats.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Arrow bytes are only stored and passed on. On the wire they are base64;
// reading accepts either alphabet with or without padding and leaves the
// field as it was when the text does not decode; writing uses the URL-safe
// alphabet without padding.
struct ArrowSchema {
  std::string serialized_schema;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ArrowSchema const& s);
void from_json(nlohmann::json const& j, ArrowSchema& s);

struct ArrowRecordBatch {
  std::string serialized_record_batch;
  std::int64_t row_count = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
void to_json(nlohmann::json& j, ArrowRecordBatch const& b);
void from_json(nlohmann::json const& j, ArrowRecordBatch& b);

struct PostQueryResults {
  std::string kind;
  std::string page_token;
  std::string statement_type;
  std::uint64_t total_rows = 0;
  std::int64_t total_bytes_processed = 0;
  std::int64_t num_dml_affected_rows = 0;
  bool job_complete = false;
  bool cache_hit = false;
  TableSchema schema;
  JobReference job_reference;
  RowTable rows;
  std::vector<ErrorProto> errors;
  SessionInfo session_info;
  DmlStats dml_stats;
  ArrowSchema arrow_schema;
  ArrowRecordBatch arrow_record_batch;
  std::int64_t page_row_count = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};
// The 14 members always; the Arrow members only when their bytes are not
// empty, "pageRowCount" (as text) only when positive.
void to_json(nlohmann::json& j, PostQueryResults const& r);

struct GetQueryResults {
  std::string kind;
  std::string etag;
  std::string page_token;
  TableSchema schema;
  JobReference job_reference;
  std::int64_t total_bytes_processed = 0;
  std::uint64_t total_rows = 0;
  std::int64_t num_dml_affected_rows = 0;
  bool job_complete = false;
  bool cache_hit = false;
  RowTable rows;
  std::vector<ErrorProto> errors;
  ArrowSchema arrow_schema;
  ArrowRecordBatch arrow_record_batch;
  std::int64_t page_row_count = 0;

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct QueryResponse {
  PostQueryResults query_results;
  TarnwellHttpResponse http_response;

  static StatusOr<QueryResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);
  // Keeps the answer it is given without a copy of its body.
  static StatusOr<QueryResponse> BuildFromHttpResponse(
      TarnwellHttpResponse&& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

struct GetQueryResultsResponse {
  GetQueryResults get_query_results;
  TarnwellHttpResponse http_response;

  // Reads neither "statementType", "sessionInfo" nor "dmlStats".
  static StatusOr<GetQueryResultsResponse> BuildFromHttpResponse(
      TarnwellHttpResponse const& http_response);
  static StatusOr<GetQueryResultsResponse> BuildFromHttpResponse(
      TarnwellHttpResponse&& http_response);

  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_QUERY_RESPONSE_H
