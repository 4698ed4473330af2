/*
 * Starts, annotates and ends spans through the OpenTelemetry API. Each MakeSpan overload goes
 * through GetTracer, and EndSpan turns a Status into attributes and a span status before ending
 * the span. ActiveSpanScope puts a span on the per-thread context stack, which is where
 * SetActiveSpanAttribute and the parent lookup of new spans find it.
 */
#include "cloud/internal/opentelemetry.h"

#include "cloud/opentelemetry_options.h"
#include "cloud/version.h"
#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/provider.h"
#include "opentelemetry/trace/tracer.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

namespace otel = ::opentelemetry;

otel::nostd::shared_ptr<otel::trace::Tracer> GetTracer() {
  // Allocated once and never freed, so the string stays valid for spans started during static
  // destruction.
  static auto const* const kVersion = new std::string(VersionString());
  // The provider is looked up on each call, so one that the host installs later is used from then
  // on.
  return otel::trace::Provider::GetTracerProvider()->GetTracer("kv-cpp",
                                                              *kVersion, "");
}

}  // namespace

bool TracingEnabled(Options const& options) {
  return options.get<OpenTelemetryTracingOption>();
}

otel::trace::StartSpanOptions ClientSpanOptions() {
  otel::trace::StartSpanOptions options;
  options.kind = otel::trace::SpanKind::kClient;
  return options;
}

otel::nostd::shared_ptr<otel::trace::Span> MakeSpan(
    otel::nostd::string_view name, otel::trace::StartSpanOptions const& options) {
  return GetTracer()->StartSpan(name, options);
}

otel::nostd::shared_ptr<otel::trace::Span> MakeSpan(
    otel::nostd::string_view name, SpanAttributes attributes,
    otel::trace::StartSpanOptions const& options) {
  // NullSpanContext stands for an empty list of links.
  return GetTracer()->StartSpan(
      name, otel::common::KeyValueIterableView<SpanAttributes>(attributes),
      otel::trace::NullSpanContext(), options);
}

otel::nostd::shared_ptr<otel::trace::Span> MakeSpan(
    otel::nostd::string_view name, SpanAttributes attributes, SpanLinks links,
    otel::trace::StartSpanOptions const& options) {
  return GetTracer()->StartSpan(
      name, otel::common::KeyValueIterableView<SpanAttributes>(attributes),
      otel::trace::SpanContextKeyValueIterableView<SpanLinks>(links), options);
}

Status EndSpan(otel::trace::Span& span, Status const& status) {
  auto const code = StatusCodeToString(status.code());
  // Set on success too, so every span ended here carries its code.
  span.SetAttribute("kv-cpp.status_code", code);
  if (status.ok()) {
    span.SetStatus(otel::trace::StatusCode::kOk, "");
  } else {
    span.SetStatus(otel::trace::StatusCode::kError, status.message());
    span.SetAttribute("kv-cpp.error.message", status.message());
    auto const& info = status.error_info();
    // Empty fields are left out, so a missing attribute means that the status had no such detail.
    if (!info.reason().empty()) {
      span.SetAttribute("kv-cpp.error.reason", info.reason());
    }
    if (!info.domain().empty()) {
      span.SetAttribute("kv-cpp.error.domain", info.domain());
    }
    for (auto const& kv : info.metadata()) {
      span.SetAttribute("kv-cpp.error.metadata." + kv.first, kv.second);
    }
  }
  // Ending comes last because a span that has ended no longer records changes.
  span.End();
  return status;
}

void SetActiveSpanAttribute(Options const& options, std::string const& key,
                            std::string const& value) {
  if (!TracingEnabled(options)) return;
  // Without an active span GetSpan returns an invalid placeholder span and not null, so the next
  // line needs no check.
  auto span = otel::trace::GetSpan(otel::context::RuntimeContext::GetCurrent());
  span->SetAttribute(key, value);
}

bool HasClientErrorOrigin(Status const& status) {
  auto const& metadata = status.error_info().metadata();
  auto it = metadata.find(kErrorOriginKey);
  return it != metadata.end() && it->second == kErrorOriginClient;
}

// span_ is declared before context_, so it already holds the span when the context is built from
// it. The context is kept because detaching compares identity, and a rebuilt one would not match.
ActiveSpanScope::ActiveSpanScope(otel::nostd::shared_ptr<otel::trace::Span> span)
    : span_(std::move(span)),
      context_(otel::context::RuntimeContext::GetCurrent().SetValue(
          otel::trace::kSpanKey, span_)) {
  AttachOTelContext(context_);
}

// Detaching does nothing unless this context is on top, so scopes have to end on the thread that
// made them, in reverse order.
ActiveSpanScope::~ActiveSpanScope() { DetachOTelContext(context_); }

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
