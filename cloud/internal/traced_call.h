// The two shapes of a traced connection operation.
//
// `TracedUnaryCall` starts a client span named `name`, makes it the active
// span while `call` runs, ends it with the result's status and returns the
// result unchanged. `TracedRangeCall` does the same around the call that
// makes a range (which loads its first page), then hands the span to the
// range, which ends it when the walk ends (see `TracedStreamRange`).
// `TracedFutureCall` keeps the span active while `call` starts the work and
// ends it with the future's result when the future is satisfied (at once,
// on the calling thread, for a future that is satisfied already).
#ifndef KORVEL_CLOUD_INTERNAL_TRACED_CALL_H
#define KORVEL_CLOUD_INTERNAL_TRACED_CALL_H

#include <utility>

#include "cloud/future.h"
#include "cloud/internal/async_span_adapters.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/traced_stream_range.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename Call>
auto TracedUnaryCall(char const* name, Call&& call) {
  auto span = MakeSpan(name);
  ActiveSpanScope scope(span);
  return EndSpan(*span, std::forward<Call>(call)());
}

template <typename T, typename Call>
StreamRange<T> TracedRangeCall(char const* name, Call&& call) {
  auto span = MakeSpan(name);
  ActiveSpanScope scope(span);
  StreamRange<T> range = std::forward<Call>(call)();
  return MakeTracedStreamRange<T>(std::move(span), std::move(range));
}

template <typename Call>
auto TracedFutureCall(char const* name, Call&& call) {
  auto span = MakeSpan(name);
  ActiveSpanScope scope(span);
  return EndSpanOnFuture(std::forward<Call>(call)(), std::move(span));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRACED_CALL_H
