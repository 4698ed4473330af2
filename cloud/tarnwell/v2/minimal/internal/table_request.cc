#include "cloud/tarnwell/v2/minimal/internal/table_request.h"

#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string GetTableRequest::DebugString(absl::string_view name,
                                         TracingOptions const& options,
                                         int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Field("table_id", table_id)
      .FieldVector("selected_fields", selected_fields)
      .SubMessage("view", view)
      .Build();
}

std::string ListTablesRequest::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Field("max_results", max_results)
      .Field("page_token", page_token)
      .Build();
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetTableRequest const& request) {
  rest_internal::RestRequest rest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                   PathSegment(request.project_id), "/datasets",
                   PathSegment(request.dataset_id), "/tables",
                   PathSegment(request.table_id)));
  if (!request.selected_fields.empty()) {
    rest.AddQueryParameter("selectedFields",
                           absl::StrJoin(request.selected_fields, ","));
  }
  if (!request.view.value.empty()) {
    rest.AddQueryParameter("view", request.view.value);
  }
  return rest;
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListTablesRequest const& request) {
  rest_internal::RestRequest rest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                   PathSegment(request.project_id), "/datasets",
                   PathSegment(request.dataset_id), "/tables"));
  if (request.max_results > 0) {
    rest.AddQueryParameter("maxResults", absl::StrCat(request.max_results));
  }
  if (!request.page_token.empty()) {
    rest.AddQueryParameter("pageToken", request.page_token);
  }
  return rest;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
