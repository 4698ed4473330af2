#include "cloud/internal/getenv.h"

#include <cstdlib>

namespace korvel {
namespace cloud {
namespace internal {

std::optional<std::string> GetEnv(char const* variable) {
  if (variable == nullptr || *variable == '\0') return std::nullopt;
  // Copy at once: the pointer is only valid until the environment changes.
  auto const* value = std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
