// The library's shared throw sites. Programming errors (an OK status given
// to a `StatusOr`, invalid policy parameters) and demands for the value of a
// failed `StatusOr` throw through these; the caller's frame catches them.
#ifndef KORVEL_CLOUD_INTERNAL_THROW_DELEGATE_H
#define KORVEL_CLOUD_INTERNAL_THROW_DELEGATE_H

#include <string>

namespace korvel {
namespace cloud {
class Status;
namespace internal {

[[noreturn]] void ThrowInvalidArgument(char const* msg);
[[noreturn]] void ThrowRuntimeError(char const* msg);
[[noreturn]] void ThrowRuntimeError(std::string const& msg);
[[noreturn]] void ThrowStatus(Status status);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_THROW_DELEGATE_H
