// One HTTP answer of the service as the REST client keeps it (status code,
// headers, whole body), and the steps every default stub ends with: turn
// the transport's response into that record, then into the call's response
// type with the type's `BuildFromHttpResponse`.
//
// An answer outside 200..299 never becomes a record: it is mapped to a
// `Status` from its HTTP status and the service's JSON error body. A final
// 1xx answer, which has no mapping, gives UNKNOWN "Unexpected HTTP status
// code: <n>".
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TARNWELL_HTTP_RESPONSE_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TARNWELL_HTTP_RESPONSE_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "absl/strings/string_view.h"
#include "cloud/internal/rest_response.h"
#include "cloud/status_or.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

struct TarnwellHttpResponse {
  std::int32_t http_status_code = 200;
  std::multimap<std::string, std::string> http_headers;
  std::string payload;

  // The body always prints as "REDACTED".
  std::string DebugString(absl::string_view name,
                          TracingOptions const& options = {},
                          int indent = 0) const;
};

// Takes the response and destroys it before returning, on every path.
StatusOr<TarnwellHttpResponse> BuildFromRestResponse(
    std::unique_ptr<rest_internal::RestResponse> response);

template <typename Response>
StatusOr<Response> ParseRestResponse(
    StatusOr<std::unique_ptr<rest_internal::RestResponse>> result) {
  if (!result) return std::move(result).status();
  auto http = BuildFromRestResponse(*std::move(result));
  if (!http) return std::move(http).status();
  return Response::BuildFromHttpResponse(*std::move(http));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TARNWELL_HTTP_RESPONSE_H
