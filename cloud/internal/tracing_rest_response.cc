/*
 * Carries the span of a request from the response wrapper to the payload wrapper, where the body
 * reads report to it. ExtractPayload hands the span over, and Read then adds an event for each
 * call and decides from the result whether the span ends.
 */
#include "cloud/internal/tracing_rest_response.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "cloud/internal/opentelemetry.h"
#include "opentelemetry/common/key_value_iterable_view.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

namespace otel = ::opentelemetry;

TracingHttpPayload::TracingHttpPayload(
    std::unique_ptr<HttpPayload> impl,
    otel::nostd::shared_ptr<otel::trace::Span> span)
    : impl_(std::move(impl)), span_(std::move(span)) {}

StatusOr<std::size_t> TracingHttpPayload::Read(absl::Span<char> buffer) {
  internal::ActiveSpanScope scope(span_);
  auto const read_start = std::chrono::system_clock::now();
  // The system clock gives the event its timestamp; the steady clock measures the latency, so a
  // clock adjustment during the read cannot distort it.
  auto const steady_start = std::chrono::steady_clock::now();
  auto result = impl_->Read(buffer);
  auto const latency = static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - steady_start)
          .count());
  auto const buffer_size = static_cast<std::int64_t>(buffer.size());
  if (!result) {
    // The attribute holds only a view, so `code` has to live until AddEvent has run.
    auto const code = StatusCodeToString(result.status().code());
    internal::SpanAttributes attributes = {
        {"read.status.code", otel::nostd::string_view(code)},
        {"read.buffer.size", buffer_size},
        {"read.latency.us", latency}};
    // Added before EndSpan, because an ended span records no further events.
    span_->AddEvent("kv-cpp.read", read_start,
                    otel::common::KeyValueIterableView<internal::SpanAttributes>(
                        attributes));
    return internal::EndSpan(*span_, std::move(result));
  }
  internal::SpanAttributes attributes = {
      {"read.buffer.size", buffer_size},
      {"read.returned.size", static_cast<std::int64_t>(*result)},
      {"read.latency.us", latency}};
  span_->AddEvent(
      "kv-cpp.read", read_start,
      otel::common::KeyValueIterableView<internal::SpanAttributes>(attributes));
  // Reads of 3, 3, 3 and 0 bytes end the span on the fourth call; a reader that stops before the
  // zero leaves it open.
  if (*result == 0) internal::EndSpan(*span_, Status());
  return result;
}

TracingRestResponse::TracingRestResponse(
    std::unique_ptr<RestResponse> impl,
    otel::nostd::shared_ptr<otel::trace::Span> span)
    : impl_(std::move(impl)), span_(std::move(span)) {}

// The span is moved out, so this wrapper holds none afterwards.
std::unique_ptr<HttpPayload> TracingRestResponse::ExtractPayload() && {
  auto payload = std::move(*impl_).ExtractPayload();
  return std::make_unique<TracingHttpPayload>(std::move(payload),
                                              std::move(span_));
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
