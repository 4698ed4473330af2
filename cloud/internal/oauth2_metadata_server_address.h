// Where the instance metadata server is reached.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_METADATA_SERVER_ADDRESS_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_METADATA_SERVER_ADDRESS_H

#include <string>

namespace korvel {
namespace cloud {
namespace oauth2_internal {

// KVX_METADATA_ROOT when it is set (even when empty), else the default host.
std::string MetadataServerHostname();

// "http": the metadata server is reached over plain HTTP.
std::string MetadataServerScheme();

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_METADATA_SERVER_ADDRESS_H
