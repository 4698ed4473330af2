// The options every client takes from the environment.
//
// Each client's default-options function passes its options through
// `PopulateCommonOptions` before adding its own defaults. The environment
// wins over given values for the universe domain, endpoint, authority, user
// project and the tracing switch; given values win for the logging
// components; defaults fill only what is still absent.
#ifndef KORVEL_CLOUD_INTERNAL_POPULATE_COMMON_OPTIONS_H
#define KORVEL_CLOUD_INTERNAL_POPULATE_COMMON_OPTIONS_H

#include <set>
#include <string>

#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {

// `endpoint_env_var`, `emulator_env_var` and `authority_env_var` name the
// client's own variables; an empty name means none. `default_endpoint` is
// the client's host in the default universe.
Options PopulateCommonOptions(Options opts, std::string const& endpoint_env_var,
                              std::string const& emulator_env_var,
                              std::string const& authority_env_var,
                              std::string default_endpoint);

// The logging components named, comma-separated, by
// KORVEL_CLOUD_CPP_ENABLE_TRACING (empty pieces included, not trimmed); the
// empty set when the variable is unset.
std::set<std::string> DefaultTracingComponents();

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_POPULATE_COMMON_OPTIONS_H
