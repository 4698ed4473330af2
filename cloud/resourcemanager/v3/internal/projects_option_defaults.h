// The defaults of the Projects connection: endpoint and authority (from the
// environment, the caller or the resource-manager host), the gRPC defaults
// and the four policies where the caller gave none.
#ifndef KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_OPTION_DEFAULTS_H
#define KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_OPTION_DEFAULTS_H

#include <string>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace resourcemanager_v3_internal {

// An endpoint or authority written as a URI is reduced to "host:port".
Options ProjectsDefaultOptions(std::string const& location, Options options);

}  // namespace resourcemanager_v3_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_RESOURCEMANAGER_V3_INTERNAL_PROJECTS_OPTION_DEFAULTS_H
