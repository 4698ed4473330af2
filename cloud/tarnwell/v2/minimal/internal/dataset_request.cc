/*
 * Turns the two dataset requests into HTTP requests and into debug text. The base endpoint comes
 * from the thread's current options, not from an argument, so the caller must have an OptionsSpan
 * in place when a request is built, for later pages as well.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_request.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string GetDatasetRequest::DebugString(absl::string_view name,
                                           TracingOptions const& options,
                                           int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .Field("dataset_id", dataset_id)
      .Build();
}

std::string ListDatasetsRequest::DebugString(absl::string_view name,
                                             TracingOptions const& options,
                                             int indent) const {
  // Passes on unset fields too, unlike the HTTP request below, which omits them.
  return internal::DebugFormatter(name, options, indent)
      .Field("project_id", project_id)
      .FieldBool("all_datasets", all_datasets)
      .Field("max_results", max_results)
      .Field("page_token", page_token)
      .Field("filter", filter)
      .Build();
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    GetDatasetRequest const& request) {
  // PathSegment adds the leading slash as well as the escaping, hence no slash after the literals:
  // project "my/project" becomes "/projects/my%2Fproject".
  return rest_internal::RestRequest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                   PathSegment(request.project_id), "/datasets",
                   PathSegment(request.dataset_id)));
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListDatasetsRequest const& request) {
  rest_internal::RestRequest rest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects",
                   PathSegment(request.project_id), "/datasets"));
  // False is sent as no parameter, not as "all=false".
  if (request.all_datasets) rest.AddQueryParameter("all", "true");
  // Zero and negative values both leave the parameter out: 50 sends maxResults=50, -1 sends
  // nothing.
  if (request.max_results > 0) {
    rest.AddQueryParameter("maxResults", absl::StrCat(request.max_results));
  }
  // An empty token asks for the first page.
  if (!request.page_token.empty()) {
    rest.AddQueryParameter("pageToken", request.page_token);
  }
  if (!request.filter.empty()) rest.AddQueryParameter("filter", request.filter);
  return rest;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
