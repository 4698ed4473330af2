// Forward declarations of the client library's future and promise types and
// the value-type mapping they share: a future<void> keeps a shared state over
// the empty tag FutureVoid, every other future<T> one over T.
#ifndef KORVEL_CLOUD_INTERNAL_FUTURE_FWD_H_
#define KORVEL_CLOUD_INTERNAL_FUTURE_FWD_H_

#include <type_traits>

namespace korvel {
namespace cloud {

template <typename T>
class future;
template <typename T>
class promise;

namespace internal {

// The value alternative of a future<void>'s shared state; it carries nothing.
struct FutureVoid {};

template <typename T>
class future_shared_state;

template <typename T>
using FutureValueType =
    std::conditional_t<std::is_void<T>::value, FutureVoid, T>;

// True for future<X>, false for anything else.
template <typename T>
struct IsFuture : std::false_type {};
template <typename T>
struct IsFuture<future<T>> : std::true_type {};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_FUTURE_FWD_H_
