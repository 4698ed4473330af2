// Reads the service's JSON error body into a message and an `ErrorInfo`.
#ifndef KORVEL_CLOUD_INTERNAL_REST_PARSE_JSON_ERROR_H
#define KORVEL_CLOUD_INTERNAL_REST_PARSE_JSON_ERROR_H

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The "@type" of the error detail that carries reason, domain and metadata:
// protobuf's standard type URL of the rpc ErrorInfo message.
inline constexpr char kErrorInfoDetailType[] =
    "type.googleapis.com/korvel.rpc.ErrorInfo";

// "error"."message" and the detail list's `ErrorInfo`; for a body of any
// other shape the whole body as message and an empty `ErrorInfo`.
std::pair<std::string, ErrorInfo> ParseJsonError(int http_status_code,
                                                 std::string payload);

// The first qualifying error-info detail of the array `details`, with
// "http_status_code" and the location fields added; empty when none
// qualifies or `details` is not an array.
ErrorInfo MakeErrorInfo(int http_status_code, nlohmann::json const& details);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_PARSE_JSON_ERROR_H
