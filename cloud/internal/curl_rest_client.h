// The REST client over libcurl, and the factories that build one.
//
// Each call takes a handle from the client's handle factory, adds the
// authorization headers of its credentials, the host header, the call's
// and the request's headers and the URL, and returns the response once its
// headers are in; the body is read from the response's payload.
//
// Credentials go only to the client's own endpoint: a request whose path is
// a complete URL for another scheme, host or port is sent without them.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_REST_CLIENT_H
#define KORVEL_CLOUD_INTERNAL_CURL_REST_CLIENT_H

#include <memory>
#include <string>

#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_impl.h"
#include "cloud/internal/oauth2_credentials.h"
#include "cloud/internal/rest_client.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The pool size of `MakePooledRestClient` without `ConnectionPoolSizeOption`.
inline constexpr std::size_t kDefaultPooledCurlHandleFactorySize = 10;

class CurlRestClient : public RestClient {
 public:
  CurlRestClient(std::string endpoint,
                 std::shared_ptr<CurlHandleFactory> factory, Options options);
  // With these token credentials, whatever the options say.
  CurlRestClient(std::string endpoint,
                 std::shared_ptr<CurlHandleFactory> factory, Options options,
                 std::shared_ptr<oauth2_internal::Credentials> credentials);
  ~CurlRestClient() override = default;

  StatusOr<std::unique_ptr<RestResponse>> Delete(
      RestContext& context, RestRequest const& request) override;
  StatusOr<std::unique_ptr<RestResponse>> Get(
      RestContext& context, RestRequest const& request) override;
  StatusOr<std::unique_ptr<RestResponse>> Patch(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;
  StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      FormData const& form_data) override;
  StatusOr<std::unique_ptr<RestResponse>> Post(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;
  StatusOr<std::unique_ptr<RestResponse>> Put(
      RestContext& context, RestRequest const& request,
      RestPayload const& payload) override;

  // The host header value for `endpoint`, or "" for none.
  static std::string HostHeader(Options const& options,
                                std::string const& endpoint);
  // Whether credentials may go with `request`: relative paths always; a
  // complete URL only to the endpoint's scheme, host and port, or to the
  // authority's host.
  static bool SendsCredentialsTo(std::string const& endpoint,
                                 std::string const& authority,
                                 std::string const& path);

 private:
  StatusOr<std::unique_ptr<CurlImpl>> CreateCurlImpl(
      RestContext const& context, RestRequest const& request,
      Options const& options);
  StatusOr<std::unique_ptr<RestResponse>> Finish(
      Status status, std::unique_ptr<CurlImpl> impl, Options options);
  Status MakeRequestWithPayload(HttpMethod method, RestContext& context,
                                RestRequest const& request, CurlImpl& impl,
                                RestPayload const& payload);
  StatusOr<std::unique_ptr<RestResponse>> PayloadVerb(
      HttpMethod method, RestContext& context, RestRequest const& request,
      RestPayload const& payload);

  std::string endpoint_;
  std::shared_ptr<CurlHandleFactory> handle_factory_;
  std::shared_ptr<oauth2_internal::Credentials> credentials_;
  Options options_;
  std::string tls_curves_;
};

// The handle factory a pooled client takes its handles from, instead of a
// pool of its own: clients of one endpoint that share it share their
// connections.
struct CurlHandleFactoryOption {
  using Type = std::shared_ptr<CurlHandleFactory>;
};

// A client that takes a fresh handle per call.
std::unique_ptr<RestClient> MakeDefaultRestClient(std::string endpoint,
                                                  Options options);
// A client over a pool of `ConnectionPoolSizeOption` handles (10 when
// absent; 0 takes a fresh handle per call), or over the factory of
// `CurlHandleFactoryOption` when one is set.
std::unique_ptr<RestClient> MakePooledRestClient(std::string endpoint,
                                                 Options options);
std::unique_ptr<RestClient> MakeCurlClient(
    std::string endpoint, std::shared_ptr<CurlHandleFactory> factory,
    Options options);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_REST_CLIENT_H
