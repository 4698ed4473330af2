// Tracing glue of the client library.
//
// A traced operation: check `TracingEnabled(options)`; `MakeSpan` (usually
// with `ClientSpanOptions()`); make it current with `ActiveSpanScope` while
// the call runs; inject the trace context into the request headers with the
// propagator from `MakePropagator`; end with `EndSpan(span, status)`, which
// records the outcome as "kv-cpp." attributes and the span status.
//
// No tracer provider is installed by the library, so unless the host
// installs one, spans are the API's no-op spans.
#ifndef KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_H
#define KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_H

#include <initializer_list>
#include <string>
#include <utility>

#include "cloud/internal/opentelemetry_context.h"
#include "cloud/options.h"
#include "cloud/status.h"
#include "cloud/status_or.h"
#include "opentelemetry/common/attribute_value.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/nostd/string_view.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/span_context.h"
#include "opentelemetry/trace/span_startoptions.h"

namespace korvel {
namespace cloud {
namespace internal {

// The error-metadata key (and value) marking a failure that happened inside
// the client library, before or without reaching the service.
constexpr char kErrorOriginKey[] = "kv-cpp.error.origin";
constexpr char kErrorOriginClient[] = "client";

using SpanAttributes = std::initializer_list<
    std::pair<opentelemetry::nostd::string_view,
              opentelemetry::common::AttributeValue>>;
using SpanLinks = std::initializer_list<
    std::pair<opentelemetry::trace::SpanContext, SpanAttributes>>;

// True only when `OpenTelemetryTracingOption` is present and true.
bool TracingEnabled(Options const& options);

// Start options of a client span, parent taken from the current context.
opentelemetry::trace::StartSpanOptions ClientSpanOptions();

// Starts a span of the library's tracer ("kv-cpp", version `VersionString`),
// a client span unless `options` say otherwise. Does not look at
// `TracingEnabled`; callers do.
opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeSpan(
    opentelemetry::nostd::string_view name,
    opentelemetry::trace::StartSpanOptions const& options = ClientSpanOptions());
opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeSpan(
    opentelemetry::nostd::string_view name, SpanAttributes attributes,
    opentelemetry::trace::StartSpanOptions const& options = ClientSpanOptions());
opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> MakeSpan(
    opentelemetry::nostd::string_view name, SpanAttributes attributes,
    SpanLinks links,
    opentelemetry::trace::StartSpanOptions const& options = ClientSpanOptions());

// Records "kv-cpp.status_code" and, for errors, the message, reason, domain
// and metadata, sets the span status and ends the span. Returns `status`.
Status EndSpan(opentelemetry::trace::Span& span, Status const& status);

template <typename T>
StatusOr<T> EndSpan(opentelemetry::trace::Span& span, StatusOr<T> value) {
  EndSpan(span, value.status());
  return value;
}

// Sets an attribute on the calling thread's active span when tracing is on.
void SetActiveSpanAttribute(Options const& options, std::string const& key,
                            std::string const& value);

// True when the status's error metadata maps "kv-cpp.error.origin" to
// exactly "client".
bool HasClientErrorOrigin(Status const& status);

// Makes `span` the active span through the per-thread context stack for the
// life of the scope.
class ActiveSpanScope {
 public:
  explicit ActiveSpanScope(
      opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span);
  ~ActiveSpanScope();

  ActiveSpanScope(ActiveSpanScope const&) = delete;
  ActiveSpanScope& operator=(ActiveSpanScope const&) = delete;

 private:
  opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span_;
  opentelemetry::context::Context context_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OPENTELEMETRY_H
