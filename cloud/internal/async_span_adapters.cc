/*
 * Starts a backoff timer on the queue and, when tracing is on, covers the wait with a span that
 * ends with the timer's outcome.
 */
#include "cloud/internal/async_span_adapters.h"

namespace korvel {
namespace cloud {
namespace internal {

future<StatusOr<std::chrono::system_clock::time_point>> TracedAsyncBackoff(
    CompletionQueue& cq, Options const& options,
    std::chrono::milliseconds delay, std::string const& span_name) {
  if (!TracingEnabled(options)) return cq.MakeRelativeTimer(delay);
  auto span = MakeSpan(span_name);
  // Has to be in place before EndSpanOnFuture(), which captures the current trace context in order
  // to detach it later.
  ActiveSpanScope scope(span);
  auto timer = cq.MakeRelativeTimer(delay);
  return EndSpanOnFuture(std::move(timer), std::move(span));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
