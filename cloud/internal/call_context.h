// What deferred work keeps of the thread that created it: the current
// options and the stack of tracing contexts. Capture a `CallContext` where
// the work is created; install it with `ScopedCallContext` where it runs
// (and where its callback is destroyed), so logging, retry policies and
// spans there see the caller's options and trace.
#ifndef KORVEL_CLOUD_INTERNAL_CALL_CONTEXT_H
#define KORVEL_CLOUD_INTERNAL_CALL_CONTEXT_H

#include <memory>
#include <utility>

#include "cloud/internal/opentelemetry_context.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace internal {

struct CallContext {
  // Captures the calling thread's current options and tracing contexts.
  CallContext()
      : options(SaveCurrentOptions()), otel_context(CurrentOTelContext()) {}

  std::shared_ptr<Options const> options;
  OTelContext otel_context;
};

// Must be created and destroyed on the same thread. Destruction detaches the
// tracing contexts first, then restores the previous options.
class ScopedCallContext {
 public:
  explicit ScopedCallContext(CallContext call_context)
      : options_(std::move(call_context.options)),
        otel_(std::move(call_context.otel_context)) {}

  ScopedCallContext(ScopedCallContext const&) = delete;
  ScopedCallContext& operator=(ScopedCallContext const&) = delete;

 private:
  OptionsSpan options_;
  ScopedOTelContext otel_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CALL_CONTEXT_H
