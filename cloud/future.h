// The client library's futures and promises: future<T>, promise<T>, their
// void forms, and make_ready_future. Every asynchronous operation of the
// library (gRPC calls, timers, polling loops) hands its result through them.
#ifndef KORVEL_CLOUD_FUTURE_H_
#define KORVEL_CLOUD_FUTURE_H_

#include "cloud/future_generic.h"
#include "cloud/future_void.h"
#include <type_traits>
#include <utility>

namespace korvel {
namespace cloud {

// A future that is satisfied from the start with `value`.
template <typename T>
future<std::decay_t<T>> make_ready_future(T&& value) {
  promise<std::decay_t<T>> p([] {});
  p.set_value(std::forward<T>(value));
  return p.get_future();
}

inline future<void> make_ready_future() {
  promise<void> p([] {});
  p.set_value();
  return p.get_future();
}

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_FUTURE_H_
