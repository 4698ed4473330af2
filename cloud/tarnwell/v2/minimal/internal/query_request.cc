#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"
#include "cloud/tarnwell/v2/minimal/internal/common_v2_resources.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string JobCreationMode::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("value", value)
      .Build();
}

void to_json(nlohmann::json& j, QueryRequest const& r) {
  auto properties = nlohmann::json::array();
  for (auto const& p : r.connection_properties) properties.push_back(p);
  j = nlohmann::json{{"query", r.query},
                     {"kind", r.kind},
                     {"parameterMode", r.parameter_mode},
                     {"location", r.location},
                     {"requestId", r.request_id},
                     {"dryRun", r.dry_run},
                     {"preserveNulls", r.preserve_nulls},
                     {"useQueryCache", r.use_query_cache},
                     {"useLegacySql", r.use_legacy_sql},
                     {"createSession", r.create_session},
                     {"maxResults", r.max_results},
                     {"connectionProperties", std::move(properties)},
                     {"queryParameters", JsonArrayOf(r.query_parameters)},
                     {"labels", nlohmann::json::object()},
                     {"defaultDataset", r.default_dataset},
                     {"formatOptions", r.format_options}};
  for (auto const& kv : r.labels) j["labels"][kv.first] = kv.second;
  JsonSetInt64String(j, "maximumBytesBilled", r.maximum_bytes_billed);
  if (!r.query_results_format.empty()) {
    j["queryResultsFormat"] = r.query_results_format;
  }
  if (!r.job_creation_mode.value.empty()) {
    j["jobCreationMode"] = r.job_creation_mode.value;
  }
  j["timeoutMs"] = static_cast<std::int64_t>(r.timeout.count());
}

std::string QueryRequest::DebugString(absl::string_view name,
                                      TracingOptions const& options,
                                      int indent) const {
  internal::DebugFormatter f(name, options, indent);
  f.Field("query", query)
      .Field("kind", kind)
      .Field("parameter_mode", parameter_mode)
      .Field("location", location)
      .Field("request_id", request_id)
      .FieldBool("dry_run", dry_run)
      .FieldBool("preserve_nulls", preserve_nulls)
      .FieldBool("use_query_cache", use_query_cache)
      .FieldBool("use_legacy_sql", use_legacy_sql)
      .FieldBool("create_session", create_session)
      .Field("max_results", max_results)
      .Field("maximum_bytes_billed", maximum_bytes_billed)
      .Field("timeout", timeout);
  DebugRecords(f, "connection_properties", connection_properties);
  DebugRecords(f, "query_parameters", query_parameters);
  return f.FieldMap("labels", labels)
      .SubMessage("default_dataset", default_dataset)
      .SubMessage("format_options", format_options)
      .SubMessage("job_creation_mode", job_creation_mode)
      .Field("query_results_format", query_results_format)
      .Build();
}

std::string PostQueryRequest::DebugString(absl::string_view name,
                                          TracingOptions const& options,
                                          int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .SubMessage("query_request", query_request)
      .Build();
}

std::string GetQueryResultsRequest::DebugString(absl::string_view name,
                                                TracingOptions const& options,
                                                int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("job_id", job_id)
      .Field("page_token", page_token)
      .Field("location", location)
      .Field("start_index", start_index)
      .Field("max_results", max_results)
      .Field("timeout", timeout)
      .Build();
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    PostQueryRequest const& request) {
  return rest_internal::RestRequest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                   PathSegment(request.project_id), "/queries"));
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetQueryResultsRequest const& request) {
  rest_internal::RestRequest rest(absl::StrCat(
      GetBaseEndpoint(internal::CurrentOptions()), "/projects",
      PathSegment(request.project_id), "/queries", PathSegment(request.job_id)));
  if (!request.page_token.empty()) {
    rest.AddQueryParameter("pageToken", request.page_token);
  }
  if (!request.location.empty()) {
    rest.AddQueryParameter("location", request.location);
  }
  rest.AddQueryParameter("startIndex", absl::StrCat(request.start_index));
  if (request.max_results != 0) {
    rest.AddQueryParameter("maxResults", absl::StrCat(request.max_results));
  }
  if (request.timeout.count() > 0) {
    rest.AddQueryParameter("timeoutMs", absl::StrCat(request.timeout.count()));
  }
  return rest;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
