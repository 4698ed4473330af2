// The defaults of the job connection's options: endpoint and authority from
// the environment or the service's REST host, a 30-minute retry policy,
// exponential backoff from 1 s to 300 s, the idempotency policy and the pool
// size. Options already present keep their values.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTION_DEFAULTS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTION_DEFAULTS_H

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

Options TarnwellJobDefaultOptions(Options options);

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_OPTION_DEFAULTS_H
