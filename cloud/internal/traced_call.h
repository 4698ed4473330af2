// The two shapes of a traced connection operation.
//
// `TracedUnaryCall` starts a client span named `name`, makes it the active
// span while `call` runs, ends it with the result's status and returns the
// result unchanged. `TracedRangeCall` does the same around the call that
// makes a range (which loads its first page), then hands the span to the
// range, which ends it when the walk ends (see `TracedStreamRange`).
#ifndef KORVEL_CLOUD_INTERNAL_TRACED_CALL_H
#define KORVEL_CLOUD_INTERNAL_TRACED_CALL_H

#include <utility>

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

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRACED_CALL_H
