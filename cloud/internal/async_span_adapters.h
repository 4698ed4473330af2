// Adapters that end a tracing span with the outcome of asynchronous work:
// EndSpanWithResult for a result in hand, EndSpanOnFuture for a future's
// result when it arrives, and TracedAsyncBackoff, the backoff timer of the
// asynchronous retry and polling loops, wrapped in a span when tracing is
// on for the call's options.
#ifndef KORVEL_CLOUD_INTERNAL_ASYNC_SPAN_ADAPTERS_H_
#define KORVEL_CLOUD_INTERNAL_ASYNC_SPAN_ADAPTERS_H_

#include "cloud/completion_queue.h"
#include "cloud/future.h"
#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/opentelemetry_context.h"
#include "cloud/options.h"
#include "cloud/status_or.h"
#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span.h"
#include <chrono>
#include <string>
#include <utility>

namespace korvel {
namespace cloud {
namespace internal {

// Ends `span` with the result's status and returns the result unchanged.
template <typename T>
StatusOr<T> EndSpanWithResult(
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span,
    StatusOr<T> result) {
  return EndSpan(*span, std::move(result));
}

// Ends `span` when `f` is satisfied, on the thread that satisfies it, and
// passes the result on unchanged. The trace context current now is
// detached there if it is still on top of that thread's context stack.
template <typename T>
future<StatusOr<T>> EndSpanOnFuture(
    future<StatusOr<T>> f,
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span) {
  auto context = opentelemetry::context::RuntimeContext::GetCurrent();
  return f.then([span = std::move(span), context = std::move(context)](
                    future<StatusOr<T>> ready) {
    auto result = ready.get();
    DetachOTelContext(context);
    return EndSpan(*span, std::move(result));
  });
}

// A relative timer of `delay` on `cq`; with tracing on for `options` the
// wait is a span named `span_name`, ended with the timer's outcome.
future<StatusOr<std::chrono::system_clock::time_point>> TracedAsyncBackoff(
    CompletionQueue& cq, Options const& options,
    std::chrono::milliseconds delay, std::string const& span_name);

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_ASYNC_SPAN_ADAPTERS_H_
