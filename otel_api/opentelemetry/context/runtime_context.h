// The calling thread's current context. `Attach` makes a context current and
// returns a token; destroying the token detaches it again, restoring the
// context that was current before. Contexts attached on one thread are
// invisible to every other thread.
#ifndef TW_OTEL_API_OPENTELEMETRY_CONTEXT_RUNTIME_CONTEXT_H_
#define TW_OTEL_API_OPENTELEMETRY_CONTEXT_RUNTIME_CONTEXT_H_

#include "opentelemetry/context/context.h"
#include "opentelemetry/nostd/unique_ptr.h"

namespace opentelemetry {
namespace context {

class RuntimeContext;

class Token {
 public:
  ~Token();
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  bool operator==(const Context& other) const noexcept {
    return context_ == other;
  }

 private:
  friend class RuntimeContext;
  explicit Token(const Context& context) : context_(context) {}

  const Context context_;
};

class RuntimeContext {
 public:
  // The context on top of the calling thread's stack, or an empty context.
  static Context GetCurrent() noexcept;

  static nostd::unique_ptr<Token> Attach(const Context& context) noexcept;

  // Pops the token's context and everything attached after it. Returns false
  // (and changes nothing) when the token's context is not on the stack.
  static bool Detach(Token& token) noexcept;

  // A copy of `context` (or of the current context when null) with `key`
  // bound to `value`. The current context itself is not changed.
  static Context SetValue(nostd::string_view key, const ContextValue& value,
                          Context* context = nullptr) noexcept;

  static ContextValue GetValue(nostd::string_view key,
                               Context* context = nullptr) noexcept;
};

}  // namespace context
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_CONTEXT_RUNTIME_CONTEXT_H_
