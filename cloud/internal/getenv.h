// Reading the process environment. The library only reads variables; it
// never changes the environment of the host process.
#ifndef KORVEL_CLOUD_INTERNAL_GETENV_H
#define KORVEL_CLOUD_INTERNAL_GETENV_H

#include <optional>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {

// The value of `variable` (possibly empty), or nothing when it is unset.
std::optional<std::string> GetEnv(char const* variable);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_GETENV_H
