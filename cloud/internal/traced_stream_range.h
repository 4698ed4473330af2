// A range that keeps an operation's span open while the caller walks it.
//
// A traced list call starts its span, makes the inner call and wraps the
// inner range with `MakeTracedStreamRange`. The span ends once, with the
// status that ends the walk: OK after the last element, the error when an
// error element is reached, and OK when the range is dropped before its
// end. The elements pass through unchanged.
#ifndef KORVEL_CLOUD_INTERNAL_TRACED_STREAM_RANGE_H
#define KORVEL_CLOUD_INTERNAL_TRACED_STREAM_RANGE_H

#include <memory>
#include <utility>
#include <variant>

#include "cloud/internal/opentelemetry.h"
#include "cloud/internal/stream_range.h"
#include "cloud/status.h"
#include "opentelemetry/nostd/shared_ptr.h"
#include "opentelemetry/trace/span.h"

namespace korvel {
namespace cloud {
namespace internal {

template <typename T>
class TracedStreamRange {
 public:
  TracedStreamRange(
      opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span,
      StreamRange<T> range)
      : span_(std::move(span)), range_(std::move(range)), it_(range_.begin()) {}

  // The iterator points into `range_`: the object never moves.
  TracedStreamRange(TracedStreamRange const&) = delete;
  TracedStreamRange& operator=(TracedStreamRange const&) = delete;

  ~TracedStreamRange() { End(Status()); }

  std::variant<Status, T> Advance() {
    if (it_ == range_.end()) return End(Status());
    auto element = std::move(*it_);
    ++it_;
    if (!element) return End(std::move(element).status());
    return *std::move(element);
  }

 private:
  Status End(Status status) {
    if (ended_) return status;
    ended_ = true;
    return EndSpan(*span_, status);
  }

  opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span_;
  StreamRange<T> range_;
  typename StreamRange<T>::iterator it_;
  bool ended_ = false;
};

// The range the caller walks; it captures the calling thread's call context
// like any other range.
template <typename T>
StreamRange<T> MakeTracedStreamRange(
    opentelemetry::nostd::shared_ptr<opentelemetry::trace::Span> span,
    StreamRange<T> range) {
  auto traced =
      std::make_shared<TracedStreamRange<T>>(std::move(span), std::move(range));
  return MakeStreamRange<T>(
      [traced = std::move(traced)] { return traced->Advance(); });
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_TRACED_STREAM_RANGE_H
