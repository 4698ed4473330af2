// Turning the JSON answer of a token endpoint into an `AccessToken`.
//
// One routine serves every kind: each passes the keys that must be present,
// its fixed error text and the error details to attach. The token expires
// at the caller's time plus "expires_in" seconds.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_RESPONSE_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_RESPONSE_H

#include <chrono>
#include <memory>
#include <string>

#include "absl/strings/string_view.h"
#include "absl/types/optional.h"
#include "absl/types/span.h"
#include "cloud/internal/access_token.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/rest_response.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// Succeeds when `body` is a JSON object holding every key of
// `required_keys` (presence is enough for the others), "access_token" is a
// string and "expires_in" a JSON integer from 0 to 2^31-1. Anything else is
// INVALID_ARGUMENT with `message` alone (never the body) and the details of
// `error_info`.
StatusOr<AccessToken> ParseAccessTokenResponse(
    absl::string_view body, std::chrono::system_clock::time_point now,
    absl::Span<char const* const> required_keys, std::string const& message,
    internal::ErrorInfoBuilder error_info);

// The answer of the refresh-token and JWT-bearer grants, whose status the
// caller found to be 2xx: "access_token", "expires_in" and "token_type" are
// required. The body is read up to 1 MiB; a read failure is returned.
StatusOr<AccessToken> ParseServiceAccountRefreshResponse(
    rest_internal::RestResponse& response,
    std::chrono::system_clock::time_point now);

// The same over a body already read (also the fuzzing entry point).
StatusOr<AccessToken> ParseServiceAccountRefreshResponseBody(
    absl::string_view body, std::chrono::system_clock::time_point now);

// The failure of a token endpoint whose answer has a status outside 2xx:
// the status `AsHttpErrorStatus` gives (its code from the HTTP status, the
// body as its message), except that an OAuth2 error body, {"error": ...,
// "error_description": ...}, is told in words: "invalid_grant: bad
// signature". The body is read up to 1 MiB; past that the limit's failure
// is returned.
Status TokenEndpointErrorStatus(
    std::unique_ptr<rest_internal::RestResponse> response);

// The words of an OAuth2 error body ("error", then ": " and
// "error_description" when it has one), or nullopt when `body` is no such
// body.
absl::optional<std::string> TokenEndpointErrorWords(absl::string_view body);

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_TOKEN_RESPONSE_H
