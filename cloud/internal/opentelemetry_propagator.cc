/*
 * Writes the active trace identity into outgoing request headers in two formats. MakePropagator
 * joins CloudTraceContext with the W3C propagator, and both read the span from the context passed
 * to Inject, not from the thread.
 */
#include "cloud/internal/opentelemetry_propagator.h"

#include <cstdint>
#include <string>
#include <vector>

#include "opentelemetry/context/propagation/composite_propagator.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/propagation/http_trace_context.h"

namespace korvel {
namespace cloud {
namespace internal {

namespace otel = ::opentelemetry;

otel::context::Context CloudTraceContext::Extract(
    otel::context::propagation::TextMapCarrier const&,
    otel::context::Context& context) noexcept {
  return context;
}

void CloudTraceContext::Inject(otel::context::propagation::TextMapCarrier& carrier,
                               otel::context::Context const& context) noexcept {
  auto const span_context = otel::trace::GetSpan(context)->GetContext();
  if (!span_context.IsValid()) return;
  // Two hex digits for each of the 16 bytes make 32 characters with no terminator, hence the
  // explicit length when the string is built.
  char trace_id[2 * otel::trace::TraceId::kSize];
  span_context.trace_id().ToLowerBase16(trace_id);
  std::uint64_t span_id = 0;
  // Folds the bytes together with the most significant first: 00 f0 67 aa 0b a9 02 b7 becomes
  // 0x00f067aa0ba902b7, written as 67667974448284343.
  for (auto b : span_context.span_id().Id()) span_id = (span_id << 8) | b;
  std::string value(trace_id, sizeof(trace_id));
  value += '/';
  value += std::to_string(span_id);
  value += span_context.IsSampled() ? ";o=1" : ";o=0";
  carrier.Set(kCloudTraceContextHeader, value);
}

bool CloudTraceContext::Fields(
    otel::nostd::function_ref<bool(otel::nostd::string_view)> callback)
    const noexcept {
  return callback(kCloudTraceContextHeader);
}

std::unique_ptr<otel::context::propagation::TextMapPropagator> MakePropagator() {
  std::vector<std::unique_ptr<otel::context::propagation::TextMapPropagator>>
      propagators;
  // The composite runs its members in list order, which fixes the order of the headers.
  propagators.push_back(std::make_unique<CloudTraceContext>());
  propagators.push_back(
      std::make_unique<otel::trace::propagation::HttpTraceContext>());
  return std::make_unique<otel::context::propagation::CompositePropagator>(
      std::move(propagators));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
