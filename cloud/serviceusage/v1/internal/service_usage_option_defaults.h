// The Service Usage connection's options completed with every default:
// endpoint and authority (from the environment, the caller or the default
// host, a URI-written endpoint reduced to "host:port"), the gRPC defaults
// and the four policies.
#ifndef KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_OPTION_DEFAULTS_H
#define KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_OPTION_DEFAULTS_H

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace serviceusage_v1_internal {

Options ServiceUsageDefaultOptions(Options options);

}  // namespace serviceusage_v1_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_SERVICEUSAGE_V1_INTERNAL_SERVICE_USAGE_OPTION_DEFAULTS_H
