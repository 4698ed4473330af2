// The one HTTP client interface of the client library. A successful call
// means the server answered, whatever the HTTP status; callers test
// `IsHttpError` and map an error answer with `AsStatus`. A failed call (no
// answer: credentials, connection, TLS or transfer failure) returns the
// status of that failure.
#ifndef KORVEL_CLOUD_INTERNAL_REST_CLIENT_H
#define KORVEL_CLOUD_INTERNAL_REST_CLIENT_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "absl/types/span.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_request.h"
#include "cloud/internal/rest_response.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// Byte spans sent one after the other without copying; the caller owns the
// bytes until the call returns.
using RestPayload = std::vector<absl::Span<char const>>;
// Name/value pairs of an "application/x-www-form-urlencoded" body.
using FormData = std::vector<std::pair<std::string, std::string>>;

class RestClient {
 public:
  virtual ~RestClient() = default;
  virtual StatusOr<std::unique_ptr<RestResponse>> Delete(
      RestContext& context, RestRequest const& request) = 0;
  virtual StatusOr<std::unique_ptr<RestResponse>> Get(
      RestContext& context, RestRequest const& request) = 0;
  virtual StatusOr<std::unique_ptr<RestResponse>> Patch(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) = 0;
  virtual StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      FormData const& form_data) = 0;
  virtual StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) = 0;
  virtual StatusOr<std::unique_ptr<RestResponse>> Put(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) = 0;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_REST_CLIENT_H
