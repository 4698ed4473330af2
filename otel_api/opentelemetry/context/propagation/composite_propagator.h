// Runs several propagators as one, in the order given: injection writes each
// one's headers in turn, extraction feeds each one the previous result.
#ifndef TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_COMPOSITE_PROPAGATOR_H_
#define TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_COMPOSITE_PROPAGATOR_H_

#include <memory>
#include <utility>
#include <vector>

#include "opentelemetry/context/propagation/text_map_propagator.h"

namespace opentelemetry {
namespace context {
namespace propagation {

class CompositePropagator final : public TextMapPropagator {
 public:
  explicit CompositePropagator(
      std::vector<std::unique_ptr<TextMapPropagator>> propagators)
      : propagators_(std::move(propagators)) {}

  void Inject(TextMapCarrier& carrier, const Context& context) noexcept override {
    for (auto const& p : propagators_) {
      if (p) p->Inject(carrier, context);
    }
  }

  Context Extract(const TextMapCarrier& carrier,
                  Context& context) noexcept override {
    Context result = context;
    for (auto const& p : propagators_) {
      if (p) result = p->Extract(carrier, result);
    }
    return result;
  }

  bool Fields(nostd::function_ref<bool(nostd::string_view)> callback)
      const noexcept override {
    for (auto const& p : propagators_) {
      if (p && !p->Fields(callback)) return false;
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<TextMapPropagator>> propagators_;
};

}  // namespace propagation
}  // namespace context
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_CONTEXT_PROPAGATION_COMPOSITE_PROPAGATOR_H_
