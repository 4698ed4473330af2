/*
 * Turns messages and statuses into exceptions, so callers need no throw expression of their own.
 * None of these functions returns, and a status travels inside RuntimeStatusError.
 */
#include "cloud/internal/throw_delegate.h"

#include <stdexcept>

#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace internal {

void ThrowInvalidArgument(char const* msg) { throw std::invalid_argument(msg); }

void ThrowRuntimeError(char const* msg) { throw std::runtime_error(msg); }

void ThrowRuntimeError(std::string const& msg) {
  throw std::runtime_error(msg);
}

void ThrowStatus(Status status) { throw RuntimeStatusError(std::move(status)); }

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
