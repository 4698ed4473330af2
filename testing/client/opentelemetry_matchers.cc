/*
 * Replaces the global OpenTelemetry tracer provider with one that keeps finished spans in memory.
 * The provider makes tracers, tracers make spans, and they all hold the same `State`, which hands
 * out ids at the start of a span and receives a copy at its end. A running span guards its data
 * with its own mutex; the state's mutex guards the finished list, the counter and the settings for
 * coming spans.
 */
#include "testing/client/opentelemetry_matchers.h"

#include <utility>

#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/provider.h"
#include "opentelemetry/trace/span.h"
#include "opentelemetry/trace/tracer.h"

namespace korvel {
namespace cloud {
namespace testing_util {

namespace otel = ::opentelemetry;

// Width is lost but signedness is kept: an int32 5 and an int64 5 both become int64 5 and compare
// equal, while a uint32 5 becomes uint64 5, another alternative of the variant, and differs from
// them.
RecordedValue ToRecordedValue(otel::common::AttributeValue const& v) {
  struct Visitor {
    RecordedValue operator()(bool x) const { return RecordedValue(x); }
    RecordedValue operator()(std::int32_t x) const {
      return RecordedValue(std::int64_t{x});
    }
    RecordedValue operator()(std::int64_t x) const { return RecordedValue(x); }
    RecordedValue operator()(std::uint32_t x) const {
      return RecordedValue(std::uint64_t{x});
    }
    RecordedValue operator()(std::uint64_t x) const { return RecordedValue(x); }
    RecordedValue operator()(double x) const { return RecordedValue(x); }
    // Copies the text, so the record can outlive the caller's buffer. Null becomes empty text,
    // because a std::string must not be built from a null pointer.
    RecordedValue operator()(char const* x) const {
      return std::string(x == nullptr ? "" : x);
    }
    RecordedValue operator()(otel::nostd::string_view x) const {
      return std::string(x);
    }
  };
  return otel::nostd::visit(Visitor{}, v);
}

std::ostream& operator<<(std::ostream& os, RecordedValue const& v) {
  std::visit([&os](auto const& x) { os << x; }, v.value);
  return os;
}

std::ostream& operator<<(std::ostream& os, SpanData const& span) {
  os << "Span{name=" << span.name << ", kind=" << static_cast<int>(span.kind)
     << ", status=" << static_cast<int>(span.status) << " "
     << span.status_description << ", attributes={";
  char const* sep = "";
  for (auto const& kv : span.attributes) {
    os << sep << kv.first << "=" << kv.second;
    sep = ", ";
  }
  return os << "}, ended=" << span.ended << "}";
}

// Held by shared_ptr, so a tracer or span that outlives the catcher can still lock the mutex and
// store its result.
struct SpanCatcher::State {
  std::mutex mu;
  std::vector<SpanData> ended;
  std::uint64_t counter = 0;
  std::optional<std::pair<otel::trace::TraceId, otel::trace::SpanId>> next_ids;
  otel::trace::TraceFlags flags{otel::trace::TraceFlags::kIsSampled};
};

namespace {

// Writes n in big-endian order into the last eight bytes: 258 gives byte 14 = 1 and byte 15 = 2.
// OpenTelemetry treats an all-zero id as invalid, so n must not be 0.
otel::trace::TraceId CounterTraceId(std::uint64_t n) {
  std::uint8_t bytes[otel::trace::TraceId::kSize] = {};
  for (int i = 15; i >= 8; --i, n >>= 8) bytes[i] = static_cast<std::uint8_t>(n);
  return otel::trace::TraceId(bytes);
}

otel::trace::SpanId CounterSpanId(std::uint64_t n) {
  std::uint8_t bytes[otel::trace::SpanId::kSize] = {};
  for (int i = 7; i >= 0; --i, n >>= 8) bytes[i] = static_cast<std::uint8_t>(n);
  return otel::trace::SpanId(bytes);
}

class RecordingSpan : public otel::trace::Span {
 public:
  RecordingSpan(std::shared_ptr<SpanCatcher::State> state, SpanData data)
      : state_(std::move(state)), data_(std::move(data)) {}

  void SetAttribute(otel::nostd::string_view key,
                    otel::common::AttributeValue const& value) noexcept override {
    std::lock_guard<std::mutex> lk(mu_);
    // An ended span ignores changes, here and in the other setters, so it stays equal to the copy
    // given to the catcher.
    if (data_.ended) return;
    data_.attributes[std::string(key)] = ToRecordedValue(value);
  }
  void AddEvent(otel::nostd::string_view name) noexcept override {
    AddEvent(name, otel::common::SystemTimestamp(),
             otel::common::NoopKeyValueIterable());
  }
  void AddEvent(otel::nostd::string_view name,
                otel::common::SystemTimestamp ts) noexcept override {
    AddEvent(name, ts, otel::common::NoopKeyValueIterable());
  }
  void AddEvent(otel::nostd::string_view name, otel::common::SystemTimestamp ts,
                otel::common::KeyValueIterable const& attributes) noexcept override {
    // Built before the lock is taken, so the caller's iterable runs without the mutex held. On an
    // ended span the event is built and then dropped.
    SpanEvent event{std::string(name), {}, ts};
    attributes.ForEachKeyValue(
        [&](otel::nostd::string_view k, otel::common::AttributeValue v) {
          event.attributes[std::string(k)] = ToRecordedValue(v);
          return true;
        });
    std::lock_guard<std::mutex> lk(mu_);
    if (!data_.ended) data_.events.push_back(std::move(event));
  }
  using otel::trace::Span::AddEvent;
  void SetStatus(otel::trace::StatusCode code,
                 otel::nostd::string_view description) noexcept override {
    std::lock_guard<std::mutex> lk(mu_);
    if (data_.ended) return;
    data_.status = code;
    data_.status_description = std::string(description);
  }
  void UpdateName(otel::nostd::string_view name) noexcept override {
    std::lock_guard<std::mutex> lk(mu_);
    if (!data_.ended) data_.name = std::string(name);
  }
  // Only the first call has an effect, so a span is listed once. The copy is made under the span's
  // mutex, which is released before the state's mutex is taken; the two are never held together,
  // so they cannot deadlock.
  void End(otel::trace::EndSpanOptions const&) noexcept override {
    SpanData copy;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (data_.ended) return;
      data_.ended = true;
      copy = data_;
    }
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->ended.push_back(std::move(copy));
  }
  // Needs no lock: the context is set before the span is built and no method changes it.
  otel::trace::SpanContext GetContext() const noexcept override {
    return data_.span_context;
  }
  bool IsRecording() const noexcept override {
    std::lock_guard<std::mutex> lk(mu_);
    return !data_.ended;
  }

 private:
  std::shared_ptr<SpanCatcher::State> state_;
  mutable std::mutex mu_;
  SpanData data_;
};

class RecordingTracer : public otel::trace::Tracer {
 public:
  RecordingTracer(std::shared_ptr<SpanCatcher::State> state, std::string name,
                  std::string version)
      : state_(std::move(state)),
        name_(std::move(name)),
        version_(std::move(version)) {}

  using otel::trace::Tracer::StartSpan;
  otel::nostd::shared_ptr<otel::trace::Span> StartSpan(
      otel::nostd::string_view name,
      otel::common::KeyValueIterable const& attributes,
      otel::trace::SpanContextKeyValueIterable const& links,
      otel::trace::StartSpanOptions const& options) noexcept override {
    SpanData data;
    data.name = std::string(name);
    data.instrumentation_name = name_;
    data.instrumentation_version = version_;
    data.kind = options.kind;
    data.start_time = options.start_system_time;
    data.parent = Parent(options);
    attributes.ForEachKeyValue(
        [&](otel::nostd::string_view k, otel::common::AttributeValue v) {
          data.attributes[std::string(k)] = ToRecordedValue(v);
          return true;
        });
    links.ForEachKeyValue(
        [&](otel::trace::SpanContext sc, otel::common::KeyValueIterable const&) {
          data.links.push_back(sc);
          return true;
        });
    {
      std::lock_guard<std::mutex> lk(state_->mu);
      // Incremented before use, so numbering starts at 1. Every start takes a number, children
      // included: a root, its child and a second root get span ids 1, 2 and 3, but trace ids 1, 1
      // and 3.
      auto const n = ++state_->counter;
      auto trace_id = data.parent.IsValid() ? data.parent.trace_id()
                                            : CounterTraceId(n);
      auto span_id = CounterSpanId(n);
      // Chosen ids serve one span only, and replace even a trace id inherited from a parent.
      if (state_->next_ids) {
        trace_id = state_->next_ids->first;
        span_id = state_->next_ids->second;
        state_->next_ids.reset();
      }
      data.span_context =
          otel::trace::SpanContext(trace_id, span_id, state_->flags, false);
    }
    return std::make_shared<RecordingSpan>(state_, std::move(data));
  }

 private:
  // A valid span context in the options wins; an invalid one, the default, falls back to the
  // current context. A `Context` in the options is final: if it holds no span, the new span is a
  // root even when the current context has one.
  static otel::trace::SpanContext Parent(
      otel::trace::StartSpanOptions const& options) {
    if (auto const* sc = otel::nostd::get_if<otel::trace::SpanContext>(&options.parent)) {
      if (sc->IsValid()) return *sc;
    } else if (auto const* ctx =
                   otel::nostd::get_if<otel::context::Context>(&options.parent)) {
      return otel::trace::GetSpan(*ctx)->GetContext();
    }
    return otel::trace::GetSpan(otel::context::RuntimeContext::GetCurrent())
        ->GetContext();
  }

  std::shared_ptr<SpanCatcher::State> state_;
  std::string name_;
  std::string version_;
};

class RecordingTracerProvider : public otel::trace::TracerProvider {
 public:
  explicit RecordingTracerProvider(std::shared_ptr<SpanCatcher::State> state)
      : state_(std::move(state)) {}

  // Makes a new tracer on each call; span numbering still runs on across tracers, because the
  // counter is in the shared state.
  otel::nostd::shared_ptr<otel::trace::Tracer> GetTracer(
      otel::nostd::string_view name, otel::nostd::string_view version,
      otel::nostd::string_view) noexcept override {
    return std::make_shared<RecordingTracer>(state_, std::string(name),
                                             std::string(version));
  }

 private:
  std::shared_ptr<SpanCatcher::State> state_;
};

}  // namespace

// The old provider is read before the body installs the new one. Nested catchers must end in
// reverse order of creation, or the wrong provider stays installed.
SpanCatcher::SpanCatcher()
    : state_(std::make_shared<State>()),
      previous_(otel::trace::Provider::GetTracerProvider()) {
  otel::trace::Provider::SetTracerProvider(
      std::make_shared<RecordingTracerProvider>(state_));
}

SpanCatcher::~SpanCatcher() {
  otel::trace::Provider::SetTracerProvider(previous_);
}

std::vector<SpanData> SpanCatcher::GetSpans() {
  std::lock_guard<std::mutex> lk(state_->mu);
  return std::exchange(state_->ended, {});
}

void SpanCatcher::SetNextIds(otel::trace::TraceId trace_id,
                             otel::trace::SpanId span_id) {
  std::lock_guard<std::mutex> lk(state_->mu);
  state_->next_ids = std::make_pair(trace_id, span_id);
}

void SpanCatcher::SetTraceFlags(otel::trace::TraceFlags flags) {
  std::lock_guard<std::mutex> lk(state_->mu);
  state_->flags = flags;
}

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel
