// The calling thread's stack of tracing contexts.
//
// Work that continues on another thread (completion-queue callbacks, stream
// readers) captures `CurrentOTelContext()` and re-attaches the contexts
// there, so spans made by that work get the right parents. Entries are
// pushed and popped in strict stack order.
#ifndef KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_CONTEXT_H
#define KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_CONTEXT_H

#include <vector>

#include "opentelemetry/context/context.h"

namespace korvel {
namespace cloud {
namespace internal {

// The contexts of the calling thread's stack, bottom first.
using OTelContext = std::vector<opentelemetry::context::Context>;

// Attaches `context` (making it the current runtime context) and pushes it.
void AttachOTelContext(opentelemetry::context::Context const& context);

// Pops the top entry when it holds this very context (the same shared data,
// not an equal value), which detaches it. Otherwise nothing happens.
void DetachOTelContext(opentelemetry::context::Context const& context);

OTelContext CurrentOTelContext();

// Attaches a captured stack for its lifetime and detaches it, top first,
// when it ends. Does nothing when the list is empty or its top is already
// the current runtime context (the work runs where it was captured).
class ScopedOTelContext {
 public:
  explicit ScopedOTelContext(OTelContext contexts);
  ~ScopedOTelContext();

  ScopedOTelContext(ScopedOTelContext const&) = delete;
  ScopedOTelContext& operator=(ScopedOTelContext const&) = delete;

 private:
  OTelContext contexts_;
  bool noop_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_CONTEXT_H
