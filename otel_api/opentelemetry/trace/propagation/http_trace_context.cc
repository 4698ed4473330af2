/*
 * Formats the active span's identity as W3C header text and parses it back, keeping no state
 * between calls. Inject takes the span from the context with GetSpan and writes through the
 * carrier. Extract passes both header values to ExtractImpl and stores the result in the context
 * as a DefaultSpan. An invalid span context is the one signal for "nothing to do" in both
 * directions, so neither path reports errors.
 */
#include "opentelemetry/trace/propagation/http_trace_context.h"

#include <cstdint>
#include <memory>
#include <string>

#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/default_span.h"

namespace opentelemetry {
namespace trace {
namespace propagation {
namespace {

constexpr std::size_t kTraceParentSize = 55;  // 2+1+32+1+16+1+2

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not allowed by the W3C format
}

// Decodes exactly `2 * size` lower-case hex digits into `out`.
bool DecodeHex(nostd::string_view hex, std::uint8_t* out, std::size_t size) {
  // The loop indexes without bounds checks, so the length must be checked first. On a bad digit
  // `out` may already be partly written, and callers discard it.
  if (hex.size() != 2 * size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // For example "f0" gives 15 * 16 + 0 = 240.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

// Narrows the view without copying. A value made only of blanks becomes empty and then fails the
// caller's size check.
nostd::string_view Trim(nostd::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

void HttpTraceContext::Inject(context::propagation::TextMapCarrier& carrier,
                              const context::Context& context) noexcept {
  // GetSpan falls back to an invalid span and never returns null, so the result can be
  // dereferenced directly.
  auto span_context = GetSpan(context)->GetContext();
  if (!span_context.IsValid()) return;
  char trace_id[2 * TraceId::kSize];
  char span_id[2 * SpanId::kSize];
  char flags[2];
  span_context.trace_id().ToLowerBase16(trace_id);
  span_context.span_id().ToLowerBase16(span_id);
  span_context.trace_flags().ToLowerBase16(flags);
  std::string header = "00-";
  // The digit buffers have no terminating zero, so the length must be given.
  header.append(trace_id, sizeof(trace_id));
  header += '-';
  header.append(span_id, sizeof(span_id));
  header += '-';
  header.append(flags, sizeof(flags));
  carrier.Set(kTraceParent, header);
  auto const& state = span_context.trace_state();
  if (state && !state->Empty()) {
    auto state_header = state->ToHeader();
    carrier.Set(kTraceState, state_header);
  }
}

SpanContext HttpTraceContext::ExtractImpl(nostd::string_view trace_parent,
                                          nostd::string_view trace_state) noexcept {
  trace_parent = Trim(trace_parent);
  // Version 00 has exactly four fields; later versions may append more after
  // a further "-", which this reader ignores.
  if (trace_parent.size() < kTraceParentSize) return SpanContext::GetInvalid();
  std::uint8_t version;
  // The W3C format forbids version ff. `version` is read only after DecodeHex has succeeded in
  // setting it.
  if (!DecodeHex(trace_parent.substr(0, 2), &version, 1) || version == 0xFF) {
    return SpanContext::GetInvalid();
  }
  // The fields sit at 0-1, 3-34, 36-51 and 53-54, with dashes between them. The size check above
  // makes these indexes valid.
  if (trace_parent[2] != '-' || trace_parent[35] != '-' ||
      trace_parent[52] != '-') {
    return SpanContext::GetInvalid();
  }
  // Exactly 55 characters suit any accepted version. A longer value needs a non-zero version and a
  // dash at index 55, so "-xyz" may follow version 01 but not 00.
  if (trace_parent.size() > kTraceParentSize &&
      (version == 0 || trace_parent[kTraceParentSize] != '-')) {
    return SpanContext::GetInvalid();
  }
  std::uint8_t trace_id[TraceId::kSize];
  std::uint8_t span_id[SpanId::kSize];
  std::uint8_t flags;
  if (!DecodeHex(trace_parent.substr(3, 32), trace_id, TraceId::kSize) ||
      !DecodeHex(trace_parent.substr(36, 16), span_id, SpanId::kSize) ||
      !DecodeHex(trace_parent.substr(53, 2), &flags, 1)) {
    return SpanContext::GetInvalid();
  }
  TraceId tid{nostd::span<const std::uint8_t, TraceId::kSize>(trace_id)};
  SpanId sid{nostd::span<const std::uint8_t, SpanId::kSize>(span_id)};
  // All-zero ids are well-formed hex, so they pass DecodeHex and have to be refused here.
  if (!tid.IsValid() || !sid.IsValid()) return SpanContext::GetInvalid();
  return SpanContext(tid, sid, TraceFlags(flags), /*is_remote=*/true,
                     TraceState::FromHeader(trace_state));
}

context::Context HttpTraceContext::Extract(
    const context::propagation::TextMapCarrier& carrier,
    context::Context& context) noexcept {
  auto span_context =
      ExtractImpl(carrier.Get(kTraceParent), carrier.Get(kTraceState));
  // The returned copy shares the caller's data and so still compares equal to it.
  if (!span_context.IsValid()) return context;
  return SetSpan(context, std::make_shared<DefaultSpan>(span_context));
}

bool HttpTraceContext::Fields(
    nostd::function_ref<bool(nostd::string_view)> callback) const noexcept {
  // A false return for the first name stops the listing before the second.
  return callback(kTraceParent) && callback(kTraceState);
}

}  // namespace propagation
}  // namespace trace
}  // namespace opentelemetry
