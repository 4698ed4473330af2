/*
 * Supplies the host and the scheme of the metadata server; the environment is read on each call,
 * so a changed variable shows at the next call.
 */
#include "cloud/internal/oauth2_metadata_server_address.h"

#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/getenv.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

using ::korvel::cloud::internal::GetEnv;
using ::korvel::cloud::internal::kMetadataServerHost;


std::string MetadataServerHostname() {
  return GetEnv("KVX_METADATA_ROOT").value_or(kMetadataServerHost);
}

std::string MetadataServerScheme() { return "http"; }

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel
