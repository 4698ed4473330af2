// The identity of a span as it travels between processes: trace id, span id,
// trace flags, the trace state and whether it came from a remote parent. It
// is valid when both ids are non-zero.
#ifndef TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_H_
#define TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_H_

#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span_id.h"
#include "opentelemetry/trace/trace_flags.h"
#include "opentelemetry/trace/trace_id.h"
#include "opentelemetry/trace/trace_state.h"

namespace opentelemetry {
namespace trace {

class SpanContext final {
 public:
  // An invalid context (zero ids) with the given flags.
  SpanContext(bool sampled_flag, bool is_remote) noexcept
      : trace_flags_(static_cast<std::uint8_t>(sampled_flag ? 1 : 0)),
        is_remote_(is_remote),
        trace_state_(TraceState::GetDefault()) {}

  SpanContext(TraceId trace_id, SpanId span_id, TraceFlags trace_flags,
              bool is_remote,
              nostd::shared_ptr<TraceState> trace_state =
                  TraceState::GetDefault()) noexcept
      : trace_id_(trace_id),
        span_id_(span_id),
        trace_flags_(trace_flags),
        is_remote_(is_remote),
        trace_state_(trace_state ? std::move(trace_state)
                                 : TraceState::GetDefault()) {}

  static SpanContext GetInvalid() noexcept { return SpanContext(false, false); }

  bool IsValid() const noexcept {
    return trace_id_.IsValid() && span_id_.IsValid();
  }

  const TraceId& trace_id() const noexcept { return trace_id_; }
  const SpanId& span_id() const noexcept { return span_id_; }
  const TraceFlags& trace_flags() const noexcept { return trace_flags_; }
  const nostd::shared_ptr<TraceState>& trace_state() const noexcept {
    return trace_state_;
  }
  bool IsRemote() const noexcept { return is_remote_; }
  bool IsSampled() const noexcept { return trace_flags_.IsSampled(); }

  bool operator==(const SpanContext& that) const noexcept {
    return trace_id_ == that.trace_id_ && span_id_ == that.span_id_ &&
           trace_flags_ == that.trace_flags_;
  }
  bool operator!=(const SpanContext& that) const noexcept {
    return !(*this == that);
  }

 private:
  TraceId trace_id_;
  SpanId span_id_;
  TraceFlags trace_flags_;
  bool is_remote_;
  nostd::shared_ptr<TraceState> trace_state_;
};

}  // namespace trace
}  // namespace opentelemetry

#endif  // TW_OTEL_API_OPENTELEMETRY_TRACE_SPAN_CONTEXT_H_
