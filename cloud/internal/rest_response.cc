/*
 * Turns an HTTP answer into a `Status`, choosing the code from the number and, for an error, the
 * message and error info from the body. The overloads that take a response read its code, drain
 * its body with `ReadAll` and hand both to the overload that takes a string. The
 * `AsHttpErrorStatus` pair wraps `AsStatus` and replaces an OK result, so a caller that already
 * refused an answer cannot end up with success.
 */
#include "cloud/internal/rest_response.h"

#include <unordered_map>
#include <utility>

#include "cloud/internal/rest_parse_json_error.h"

namespace korvel {
namespace cloud {
namespace rest_internal {
namespace {

// The checks run upwards, so each range needs only its upper bound. 1xx and 2xx leave together as
// OK, which is why `AsHttpErrorStatus` has to look at the result again. For example, 302 gives
// UNKNOWN, 418 INVALID_ARGUMENT and 501 INTERNAL.
StatusCode MapHttpCodeToStatus(int code) {
  if (code < 100) return StatusCode::kUnknown;
  if (code < 300) return StatusCode::kOk;
  if (code < 400) {
    return (code == 304 || code == 308) ? StatusCode::kFailedPrecondition
                                        : StatusCode::kUnknown;
  }
  if (code < 500) {
    switch (code) {
      case 401:
        return StatusCode::kUnauthenticated;
      case 403:
      case 405:
        return StatusCode::kPermissionDenied;
      case 404:
      case 410:
        return StatusCode::kNotFound;
      case 408:
      case 429:
        return StatusCode::kUnavailable;
      case 409:
        return StatusCode::kAborted;
      case 412:
        return StatusCode::kFailedPrecondition;
      case 413:
      case 416:
        return StatusCode::kOutOfRange;
      default:
        return StatusCode::kInvalidArgument;
    }
  }
  if (code < 600) {
    switch (code) {
      case 500:
      case 502:
      case 503:
      case 504:
        return StatusCode::kUnavailable;
      default:
        return StatusCode::kInternal;
    }
  }
  return StatusCode::kUnknown;
}

}  // namespace

bool IsHttpError(int status_code) {
  return status_code < 200 || status_code >= 300;
}

bool IsHttpError(RestResponse const& response) {
  return IsHttpError(response.StatusCode());
}

Status AsStatus(int http_status_code, std::string payload) {
  auto const code = MapHttpCodeToStatus(http_status_code);
  // Success drops the payload unparsed, even one that holds an error object.
  if (code == StatusCode::kOk) return Status();
  if (payload.empty()) {
    auto const text = std::to_string(http_status_code);
    return Status(code, "Received HTTP status code: " + text,
                  ErrorInfo({}, {}, {{"http_status_code", text}}));
  }
  auto parsed = ParseJsonError(http_status_code, std::move(payload));
  return Status(code, std::move(parsed.first), std::move(parsed.second));
}

Status AsStatus(std::unique_ptr<RestResponse> response) {
  // No response maps like code 0: UNKNOWN with the message "Received HTTP status code: 0".
  if (!response) return AsStatus(0, std::string());
  // Taken first, because extracting the payload uses the response up.
  auto const code = response->StatusCode();
  auto body = ReadAll(std::move(*response).ExtractPayload());
  // An error body past the transport's limit is not kept for the message;
  // the call fails with the limit instead of a status that may be retried.
  if (!body && IsResponseTooLarge(body.status())) {
    return std::move(body).status();
  }
  return AsStatus(code, body ? *std::move(body) : std::string());
}

namespace {
Status UnexpectedHttpStatus(int http_status_code) {
  return Status(StatusCode::kUnknown,
                "Unexpected HTTP status code: " +
                    std::to_string(http_status_code),
                ErrorInfo({}, {},
                          {{"http_status_code",
                            std::to_string(http_status_code)}}));
}
}  // namespace

Status AsHttpErrorStatus(int http_status_code, std::string payload) {
  auto status = AsStatus(http_status_code, std::move(payload));
  if (status.ok()) return UnexpectedHttpStatus(http_status_code);
  return status;
}

Status AsHttpErrorStatus(std::unique_ptr<RestResponse> response) {
  // Saved before the move below empties `response`; the fallback message still needs the number.
  auto const code = response ? response->StatusCode() : 0;
  auto status = AsStatus(std::move(response));
  if (status.ok()) return UnexpectedHttpStatus(code);
  return status;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
