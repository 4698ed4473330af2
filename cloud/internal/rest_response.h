// The answer of a REST call that reached the server: status code, headers
// and a body read through an `HttpPayload`, plus the mapping of an
// unsuccessful HTTP answer to a `Status`.
#ifndef KORVEL_CLOUD_INTERNAL_REST_RESPONSE_H
#define KORVEL_CLOUD_INTERNAL_REST_RESPONSE_H

#include <memory>
#include <string>

#include "cloud/internal/http_payload.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class RestResponse {
 public:
  virtual ~RestResponse() = default;
  // The HTTP status code of the final response.
  virtual int StatusCode() const = 0;
  // Lower-case names; the transport adds ":curl-peer", the server's address.
  virtual HttpResponseHeaders Headers() const = 0;
  // Moves the body out; afterwards the response is only destroyed.
  virtual std::unique_ptr<HttpPayload> ExtractPayload() && = 0;
};

// True for status codes below 200 or from 300 on.
bool IsHttpError(int status_code);
bool IsHttpError(RestResponse const& response);

// The status of an HTTP answer; OK for 100 to 299. An empty body gives
// "Received HTTP status code: <code>"; otherwise the service's error body is
// read by `ParseJsonError`.
Status AsStatus(int http_status_code, std::string payload);
// Drains the body (a failed read counts as an empty body, a body past the
// transport's limit fails with that limit) and maps it.
Status AsStatus(std::unique_ptr<RestResponse> response);

// For a response `IsHttpError` refused: its status, never OK. A final 1xx
// answer (which `AsStatus` maps to OK) is UNKNOWN "Unexpected HTTP status
// code: <code>".
Status AsHttpErrorStatus(int http_status_code, std::string payload);
Status AsHttpErrorStatus(std::unique_ptr<RestResponse> response);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_RESPONSE_H
