/*
 * Keeps each thread's attached contexts in a vector whose last element is the current one. Attach
 * pushes a copy and hands out a token, and destroying that token calls Detach, which pops it.
 */
#include "opentelemetry/context/runtime_context.h"

#include <vector>

namespace opentelemetry {
namespace context {
namespace {

// The stack is created on a thread's first use of it. A token must be destroyed on the thread that
// attached it, because Detach searches only the calling thread's stack.
std::vector<Context>& ThreadStack() {
  thread_local std::vector<Context> stack;
  return stack;
}

}  // namespace

Token::~Token() { RuntimeContext::Detach(*this); }

Context RuntimeContext::GetCurrent() noexcept {
  auto& stack = ThreadStack();
  if (stack.empty()) return Context();
  return stack.back();
}

nostd::unique_ptr<Token> RuntimeContext::Attach(const Context& context) noexcept {
  ThreadStack().push_back(context);
  return nostd::unique_ptr<Token>(new Token(context));
}

bool RuntimeContext::Detach(Token& token) noexcept {
  auto& stack = ThreadStack();
  // Searching from the top matches the latest attachment: with a, b, a on the stack, a token for a
  // removes only the last entry.
  auto it = stack.end();
  while (it != stack.begin()) {
    --it;
    if (token == *it) {
      stack.erase(it, stack.end());
      return true;
    }
  }
  return false;
}

Context RuntimeContext::SetValue(nostd::string_view key,
                                 const ContextValue& value,
                                 Context* context) noexcept {
  Context base = context != nullptr ? *context : GetCurrent();
  return base.SetValue(key, value);
}

ContextValue RuntimeContext::GetValue(nostd::string_view key,
                                      Context* context) noexcept {
  Context base = context != nullptr ? *context : GetCurrent();
  return base.GetValue(key);
}

}  // namespace context
}  // namespace opentelemetry
