/*
 * Prints a listing request and turns it into a REST request. The base endpoint comes from the
 * current options, so the options of the call must be installed when the request is built.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_request.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/base_endpoint.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string ListProjectsRequest::DebugString(absl::string_view name,
                                             TracingOptions const& options,
                                             int indent) const {
  return internal::DebugFormatter(name, options, indent)
      .Field("max_results", max_results)
      .Field("page_token", page_token)
      .Build();
}

StatusOr<rest_internal::RestRequest> BuildRestRequest(
    ListProjectsRequest const& request) {
  rest_internal::RestRequest rest(
      absl::StrCat(GetBaseEndpoint(internal::CurrentOptions()), "/projects"));
  // Zero and negative sizes send no parameter: 50 gives "maxResults" as "50", while 0 and -1 give
  // nothing.
  if (request.max_results > 0) {
    rest.AddQueryParameter("maxResults", absl::StrCat(request.max_results));
  }
  // An empty token means the first page, so the parameter is left out instead of being sent empty.
  if (!request.page_token.empty()) {
    rest.AddQueryParameter("pageToken", request.page_token);
  }
  return rest;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
