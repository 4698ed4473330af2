#include "testing/fake_service/rest/fake_clients.h"

#include <chrono>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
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
  return std::make_unique<rest_internal::CurlRestClient>(
      options.get<EndpointOption>(), std::move(factory), options,
      std::make_shared<oauth2_internal::AccessTokenCredentials>(AccessToken{
          token, std::chrono::system_clock::now() + std::chrono::hours(1)}));
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
