/*
 * Connects the client library's REST stack to a running fake warehouse: the endpoint options feed
 * the transport, and `CallFake` sends one request through such a transport and flattens the
 * outcome into a `FakeReply`. A failed call comes back as text in the reply, not as an exception
 * or a status object.
 */
#include "testing/fake_service/rest/fake_clients.h"

#include <chrono>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/http_payload.h"
#include "cloud/internal/oauth2_access_token_credentials.h"

namespace korvel {
namespace cloud {
namespace fake_service {

Options FakeEndpointOptions(FakeWarehouse const& fake, bool tls) {
  return Options{}
      .set<EndpointOption>(tls ? fake.server().tls_url() : fake.server().plain_url())
      .set<CARootsFilePathOption>(fake.server().pki().ca().certificate_path);
}

std::unique_ptr<rest_internal::RestClient> FakeTransport(Options const& options,
                                                         std::string const& token) {
  auto factory = std::make_shared<rest_internal::PooledCurlHandleFactory>(4, options);
  // The token's expiry is set one hour after this call, so a transport kept longer than that holds
  // an expired token.
  return std::make_unique<rest_internal::CurlRestClient>(
      options.get<EndpointOption>(), std::move(factory), options,
      std::make_shared<oauth2_internal::AccessTokenCredentials>(AccessToken{
          token, std::chrono::system_clock::now() + std::chrono::hours(1)}));
}

FakeReply CallFake(rest_internal::RestClient& client, std::string const& method,
                   std::string const& path, std::string const& body) {
  rest_internal::RestContext context;
  rest_internal::RestRequest request(path);
  StatusOr<std::unique_ptr<rest_internal::RestResponse>> response;
  // A method text other than "GET" is sent as a POST.
  if (method == "GET") {
    response = client.Get(context, request);
  } else {
    if (!body.empty() && body[0] == '{') {
      request.AddHeader("content-type", "application/json");
    }
    response = client.Post(context, request,
                           {absl::Span<char const>(body.data(), body.size())});
  }
  FakeReply reply;
  if (!response.ok()) {
    reply.error = response.status().message();
    return reply;
  }
  // The status is read first, since `ExtractPayload` consumes the response it is moved from.
  auto const status = static_cast<int>((*response)->StatusCode());
  auto text = rest_internal::ReadAll(std::move(**response).ExtractPayload());
  if (!text.ok()) {
    reply.error = text.status().message();
    return reply;
  }
  // Set once the body was read to its end: a reply whose body broke off keeps status 0 and carries
  // the error instead.
  reply.status = status;
  reply.body = nlohmann::json::parse(*text, nullptr, false);
  return reply;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
