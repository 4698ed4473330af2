/*
 * Turns a transport response into a record with status, headers and whole body, or into an error
 * Status, and prints such a record without its body. The checks run from null to 1xx to HTTP
 * error, and only a response that passes them has its payload read. Ownership moves along the way:
 * the error mapping and the payload read each consume the response, so what is needed later is
 * taken out first.
 */
#include "cloud/tarnwell/v2/minimal/internal/tarnwell_http_response.h"

#include "absl/strings/str_cat.h"
#include "cloud/internal/debug_formatter.h"
#include "cloud/internal/http_payload.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::string TarnwellHttpResponse::DebugString(absl::string_view name,
                                              TracingOptions const& options,
                                              int indent) const {
  internal::DebugFormatter f(name, options, indent);
  f.Field("status_code", http_status_code);
  // One block per header, duplicates kept in their order.
  for (auto const& h : http_headers) f.FieldMap("http_headers", {h});
  // The literal is printed whatever the payload holds, so even its length or emptiness does not
  // show.
  return f.Field("payload", "REDACTED").Build();
}

StatusOr<TarnwellHttpResponse> BuildFromRestResponse(
    std::unique_ptr<rest_internal::RestResponse> response) {
  if (!response) {
    return internal::InvalidArgumentError(
        "RestResponse argument passed in is null", KV_ERROR_INFO());
  }
  // Saved now because AsStatus below takes the response away, and the fallback message still needs
  // the code.
  auto const code = response->StatusCode();
  if (code >= 100 && code < 200) {
    return internal::UnknownError(
        absl::StrCat("Unexpected HTTP status code: ", code), KV_ERROR_INFO());
  }
  if (rest_internal::IsHttpError(*response)) {
    auto status = rest_internal::AsStatus(std::move(response));
    if (!status.ok()) return status;
    // Reached when the mapping yields an OK status for an error response. OK cannot stand in for a
    // missing record, so the caller gets UNKNOWN with the code.
    return internal::UnknownError(
        absl::StrCat("Unexpected HTTP status code: ", code), KV_ERROR_INFO());
  }
  TarnwellHttpResponse result;
  result.http_status_code = code;
  // Headers are read before ExtractPayload, which is called on the response as an rvalue and may
  // leave it unusable.
  result.http_headers = response->Headers();
  auto payload = rest_internal::ReadAll(std::move(*response).ExtractPayload(),
                                        rest_internal::kDefaultReadSize);
  // Destroys the response here, on success and on a failed read alike, instead of leaving it to
  // the end of the parameter's lifetime.
  response.reset();
  // A body that fails partway discards the status code and headers too; no partial record is
  // returned.
  if (!payload) return std::move(payload).status();
  result.payload = *std::move(payload);
  return result;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
