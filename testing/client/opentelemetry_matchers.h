// A recording tracer provider for tests of traced code.
//
// While a `SpanCatcher` lives, it is the process-wide tracer provider: spans
// are valid, sampled and recording, get predictable ids (or ones the test
// chooses), take their parent from the start options or the current
// context, and record attributes, events, status and end. `GetSpans`
// returns the spans ended so far. The previous provider comes back when the
// catcher is destroyed.
//
//   SpanCatcher catcher;
//   ... run traced code ...
//   EXPECT_THAT(catcher.GetSpans(),
//               ElementsAre(AllOf(SpanNamed("op"), SpanHasAttribute(
//                   "kv-cpp.status_code", "OK"))));
#ifndef KORVEL_TESTING_CLIENT_OPENTELEMETRY_MATCHERS_H
#define KORVEL_TESTING_CLIENT_OPENTELEMETRY_MATCHERS_H

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <gmock/gmock.h>

#include "opentelemetry/common/attribute_value.h"
#include "opentelemetry/trace/span_context.h"
#include "opentelemetry/trace/span_metadata.h"
#include "opentelemetry/trace/tracer_provider.h"

namespace korvel {
namespace cloud {
namespace testing_util {

// An attribute value with owned text; integers widened to 64 bits.
struct RecordedValue {
  RecordedValue() = default;
  template <typename T,
            typename = std::enable_if_t<std::is_constructible_v<
                std::variant<bool, std::int64_t, std::uint64_t, double, std::string>,
                T>>>
  RecordedValue(T&& v)  // NOLINT: implicit for easy comparisons
      : value(std::forward<T>(v)) {}

  std::variant<bool, std::int64_t, std::uint64_t, double, std::string> value;

  friend bool operator==(RecordedValue const& a, RecordedValue const& b) {
    return a.value == b.value;
  }
  friend bool operator!=(RecordedValue const& a, RecordedValue const& b) {
    return !(a == b);
  }
};
RecordedValue ToRecordedValue(opentelemetry::common::AttributeValue const& v);
std::ostream& operator<<(std::ostream& os, RecordedValue const& v);

struct SpanEvent {
  std::string name;
  std::map<std::string, RecordedValue> attributes;
  // Zero when the event was added without a timestamp.
  std::chrono::system_clock::time_point timestamp;
};

struct SpanData {
  std::string name;
  std::string instrumentation_name;
  std::string instrumentation_version;
  // Zero when the span was started without a start time.
  std::chrono::system_clock::time_point start_time;
  opentelemetry::trace::SpanKind kind = opentelemetry::trace::SpanKind::kInternal;
  opentelemetry::trace::SpanContext span_context =
      opentelemetry::trace::SpanContext::GetInvalid();
  // Invalid for a root span.
  opentelemetry::trace::SpanContext parent =
      opentelemetry::trace::SpanContext::GetInvalid();
  std::map<std::string, RecordedValue> attributes;
  std::vector<SpanEvent> events;
  std::vector<opentelemetry::trace::SpanContext> links;
  opentelemetry::trace::StatusCode status = opentelemetry::trace::StatusCode::kUnset;
  std::string status_description;
  bool ended = false;
};
std::ostream& operator<<(std::ostream& os, SpanData const& span);

class SpanCatcher {
 public:
  SpanCatcher();
  ~SpanCatcher();
  SpanCatcher(SpanCatcher const&) = delete;
  SpanCatcher& operator=(SpanCatcher const&) = delete;

  // The spans ended since the last call, in the order they ended.
  std::vector<SpanData> GetSpans();

  // Ids for the next span started; root spans otherwise get the trace id
  // 0x...01, 0x...02 and span ids 1, 2, ... in start order.
  void SetNextIds(opentelemetry::trace::TraceId trace_id,
                  opentelemetry::trace::SpanId span_id);
  // Trace flags of spans started from now on (default: sampled).
  void SetTraceFlags(opentelemetry::trace::TraceFlags flags);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<opentelemetry::trace::TracerProvider> previous_;
};

MATCHER_P(SpanNamed, name, "span named " + ::testing::PrintToString(name)) {
  return arg.name == name;
}

MATCHER(SpanKindIsClient, "a client span") {
  return arg.kind == opentelemetry::trace::SpanKind::kClient;
}

MATCHER_P2(SpanWithStatus, code, description,
           "span with status " + ::testing::PrintToString(static_cast<int>(code)) +
               " " + ::testing::PrintToString(description)) {
  return arg.status == code && arg.status_description == description;
}

// `value` is compared with the recorded value after the same conversion.
MATCHER_P2(SpanHasAttribute, key, value,
           "span with attribute " + ::testing::PrintToString(key)) {
  auto it = arg.attributes.find(key);
  if (it == arg.attributes.end()) {
    *result_listener << "no attribute " << key;
    return false;
  }
  auto const expected = ::korvel::cloud::testing_util::ToRecordedValue(
      opentelemetry::common::AttributeValue(value));
  if (it->second == expected) return true;
  *result_listener << "value is " << it->second;
  return false;
}

MATCHER_P(SpanLacksAttribute, key,
          "span without attribute " + ::testing::PrintToString(key)) {
  return arg.attributes.count(key) == 0;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_OPENTELEMETRY_MATCHERS_H
