#include "cloud/internal/opentelemetry_context.h"

#include <memory>
#include <utility>

#include "opentelemetry/context/runtime_context.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

struct Entry {
  opentelemetry::context::Context context;
  std::unique_ptr<opentelemetry::context::Token> token;
};

// Thread-local objects are destroyed in the reverse order of their
// construction. Touching the runtime context first makes its stack outlive
// this one at thread exit, so the tokens released here detach safely.
std::vector<Entry>& ThreadStack() {
  thread_local bool const kRuntimeFirst =
      (opentelemetry::context::RuntimeContext::GetCurrent(), true);
  thread_local std::vector<Entry> stack;
  (void)kRuntimeFirst;
  return stack;
}

}  // namespace

void AttachOTelContext(opentelemetry::context::Context const& context) {
  auto token = opentelemetry::context::RuntimeContext::Attach(context);
  ThreadStack().push_back(Entry{context, std::move(token)});
}

void DetachOTelContext(opentelemetry::context::Context const& context) {
  auto& stack = ThreadStack();
  if (stack.empty() || !(stack.back().context == context)) return;
  auto entry = std::move(stack.back());
  stack.pop_back();
  // `entry.token` detaches the context here.
}

OTelContext CurrentOTelContext() {
  OTelContext result;
  auto const& stack = ThreadStack();
  result.reserve(stack.size());
  for (auto const& e : stack) result.push_back(e.context);
  return result;
}

ScopedOTelContext::ScopedOTelContext(OTelContext contexts)
    : contexts_(std::move(contexts)),
      noop_(contexts_.empty() ||
            contexts_.back() ==
                opentelemetry::context::RuntimeContext::GetCurrent()) {
  if (noop_) return;
  for (auto const& c : contexts_) AttachOTelContext(c);
}

ScopedOTelContext::~ScopedOTelContext() {
  if (noop_) return;
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
    DetachOTelContext(*it);
  }
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
