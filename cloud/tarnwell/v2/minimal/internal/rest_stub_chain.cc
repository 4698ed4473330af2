/*
 * Holds the parts of building a stub chain that do not depend on the stub's type: completing the
 * options and making the transport.
 */
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_chain.h"

#include "cloud/credentials.h"
#include "cloud/internal/curl_rest_client.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options WithDefaultCredentials(Options options) {
  // Credentials that are already set are kept, whatever their kind.
  if (!options.has<UnifiedCredentialsOption>()) {
    options.set<UnifiedCredentialsOption>(
        MakeKorvelDefaultCredentials(Options{}));
  }
  return options;
}

std::unique_ptr<rest_internal::RestClient> MakeDefaultRestClient(
    Options const& options, char const* factory) {
  auto client = rest_internal::MakePooledRestClient(
      options.get<EndpointOption>(), options);
  // Logged once for each client made, not for each call.
  if (RpcLoggingEnabled(options)) LogRpcLoggingEnabled(factory);
  return client;
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
