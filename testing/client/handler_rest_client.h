// A REST client that answers in process through an `HttpTestHandler`, so
// that the credential kinds can be tested against the fake token endpoint
// without a network transfer. Form posts reach the handler as the server
// would see them (URL-encoded body, form content type); other verbs fail
// with UNIMPLEMENTED.
#ifndef KORVEL_TESTING_CLIENT_HANDLER_REST_CLIENT_H
#define KORVEL_TESTING_CLIENT_HANDLER_REST_CLIENT_H

#include <atomic>
#include <memory>

#include "cloud/internal/oauth2_http_client_factory.h"
#include "cloud/internal/rest_client.h"
#include "testing/http/http_test_server.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class HandlerRestClient : public rest_internal::RestClient {
 public:
  explicit HandlerRestClient(HttpTestHandler handler)
      : handler_(std::move(handler)) {}

  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Delete(
      rest_internal::RestContext&, rest_internal::RestRequest const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Get(
      rest_internal::RestContext&, rest_internal::RestRequest const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Patch(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext& context,
      rest_internal::RestRequest const& request,
      rest_internal::FormData const& form_data) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Post(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> Put(
      rest_internal::RestContext&, rest_internal::RestRequest const&,
      rest_internal::RestPayload const&) override;

 private:
  HttpTestHandler handler_;
};

// A factory of such clients; `calls`, when given, counts the clients made.
oauth2_internal::HttpClientFactory MakeHandlerClientFactory(
    HttpTestHandler handler,
    std::shared_ptr<std::atomic<int>> calls = nullptr);

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_HANDLER_REST_CLIENT_H
