/*
 * Keeps one mutex-guarded provider for the whole process. Readers copy the shared pointer under
 * the lock, so a replaced provider lives on until its last holder lets go.
 */
#include "opentelemetry/trace/provider.h"

#include <memory>
#include <mutex>

#include "opentelemetry/trace/noop.h"

namespace opentelemetry {
namespace trace {
namespace {

struct ProviderState {
  std::mutex mu;
  nostd::shared_ptr<TracerProvider> provider =
      std::make_shared<NoopTracerProvider>();
};

// Never destroyed, so that spans ended during process exit still find it.
ProviderState& State() {
  static auto* const kState = new ProviderState;
  return *kState;
}

}  // namespace

nostd::shared_ptr<TracerProvider> Provider::GetTracerProvider() noexcept {
  auto& state = State();
  std::lock_guard<std::mutex> lk(state.mu);
  return state.provider;
}

void Provider::SetTracerProvider(
    const nostd::shared_ptr<TracerProvider>& provider) noexcept {
  auto replacement =
      provider ? provider : std::make_shared<NoopTracerProvider>();
  auto& state = State();
  std::lock_guard<std::mutex> lk(state.mu);
  // The old provider moves into `replacement`, which is destroyed after the lock is released, so a
  // provider destructor that calls back into this class does not deadlock.
  state.provider.swap(replacement);
}

}  // namespace trace
}  // namespace opentelemetry
