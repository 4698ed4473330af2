/*
 * Tests the W3C propagator together with the parts it relies on: trace state, composite
 * propagation, the thread's context stack and the default provider. An in-memory carrier stands in
 * for real headers, and fixed id bytes let the expected header text be written out literally. Most
 * parsing tests run a table of cases, with SCOPED_TRACE naming the one that failed. The runtime
 * context and provider tests touch thread or process state, so they leave the current context as
 * they found it.
 */
#include "opentelemetry/trace/propagation/http_trace_context.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opentelemetry/context/propagation/composite_propagator.h"
#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/default_span.h"
#include "opentelemetry/trace/provider.h"
#include "opentelemetry/trace/scope.h"

namespace opentelemetry {
namespace trace {
namespace propagation {
namespace {

// `headers` keeps the last value set for each name, while `order` records every Set call, repeats
// included, so tests can check the sequence of writes.
class MapCarrier : public context::propagation::TextMapCarrier {
 public:
  nostd::string_view Get(nostd::string_view key) const noexcept override {
    // The map compares std::string keys only, so the view has to be copied for the lookup.
    auto it = headers.find(std::string(key));
    if (it == headers.end()) return {};
    // The view points into the map and stays valid only while that entry is neither changed nor
    // erased.
    return it->second;
  }
  void Set(nostd::string_view key, nostd::string_view value) noexcept override {
    headers[std::string(key)] = std::string(value);
    order.emplace_back(key);
  }
  std::map<std::string, std::string> headers;
  std::vector<std::string> order;
};

// Wraps the span context in a non-recording span, which is enough for Inject because it reads
// nothing but the span's context.
context::Context ContextWithSpan(const SpanContext& sc) {
  return SetSpan(context::Context(), std::make_shared<DefaultSpan>(sc));
}

// These bytes spell the ids in the literal headers below: 0x4b, 0xf9 becomes "4bf9". Changing them
// means changing those strings too.
constexpr std::uint8_t kTraceBytes[16] = {0x4b, 0xf9, 0x2f, 0x35, 0x77, 0xb3,
                                          0x4d, 0xa6, 0xa3, 0xce, 0x92, 0x9d,
                                          0x0e, 0x0e, 0x47, 0x36};
constexpr std::uint8_t kSpanBytes[8] = {0x00, 0xf0, 0x67, 0xaa,
                                        0x0b, 0xa9, 0x02, 0xb7};

// Builds a local (not remote) span context without trace state, so injecting it yields no
// "tracestate" header.
SpanContext TestSpanContext(std::uint8_t flags) {
  return SpanContext(TraceId(kTraceBytes), SpanId(kSpanBytes), TraceFlags(flags),
                     false);
}

// One zero id is enough to suppress the header, even with the sampled flag set. The "not sampled"
// case shows that a clear flag does not suppress it.
TEST(HttpTraceContext, InjectWritesTraceparentOnlyForValidContexts) {
  struct Case {
    std::string name;
    SpanContext span_context;
    std::string expected;  // empty: no header at all
  } const cases[] = {
      {"sampled", TestSpanContext(1),
       "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01"},
      {"not sampled", TestSpanContext(0),
       "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-00"},
      {"zero trace id",
       SpanContext(TraceId(), SpanId(kSpanBytes), TraceFlags(1), false), ""},
      {"zero span id",
       SpanContext(TraceId(kTraceBytes), SpanId(), TraceFlags(1), false), ""},
      {"invalid", SpanContext::GetInvalid(), ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MapCarrier carrier;
    HttpTraceContext().Inject(carrier, ContextWithSpan(c.span_context));
    if (c.expected.empty()) {
      EXPECT_TRUE(carrier.headers.empty());
    } else {
      // operator[] inserts an empty string when the header is missing, which then fails the
      // comparison.
      EXPECT_EQ(carrier.headers["traceparent"], c.expected);
      EXPECT_EQ(carrier.headers.count("tracestate"), 0u);
    }
  }
}

TEST(HttpTraceContext, NoSpanInContextWritesNothing) {
  MapCarrier carrier;
  HttpTraceContext().Inject(carrier, context::Context());
  EXPECT_TRUE(carrier.headers.empty());
}

// Every valid case carries the same ids and flags 01, so one set of assertions after the loop's
// validity check serves them all.
TEST(HttpTraceContext, ExtractParsesValidAndRejectsMalformedHeaders) {
  struct Case {
    std::string traceparent;
    bool valid;
  } const cases[] = {
      {"00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01", true},
      {"  00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01 ", true},
      // A future version may append fields.
      {"01-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01-xyz", true},
      {"00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01-xyz", false},
      {"ff-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01", false},
      {"00-4BF92F3577B34DA6A3CE929D0E0E4736-00f067aa0ba902b7-01", false},
      {"00-00000000000000000000000000000000-00f067aa0ba902b7-01", false},
      {"00-4bf92f3577b34da6a3ce929d0e0e4736-0000000000000000-01", false},
      {"00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7", false},
      {"00_4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01", false},
      {"00-4bf92f3577b34da6a3ce929d0e0e473g-00f067aa0ba902b7-01", false},
      {"", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.traceparent);
    MapCarrier carrier;
    carrier.headers["traceparent"] = c.traceparent;
    // Present in every case, so a rejected traceparent also shows that a good tracestate is not
    // kept on its own.
    carrier.headers["tracestate"] = "vendor=value,other=1";
    context::Context original;
    auto result = HttpTraceContext().Extract(carrier, original);
    auto sc = GetSpan(result)->GetContext();
    EXPECT_EQ(sc.IsValid(), c.valid);
    if (!c.valid) {
      // Contexts compare by shared data, so this proves that Extract added no binding at all, not
      // even one holding an invalid span.
      EXPECT_TRUE(result == original);
      continue;
    }
    EXPECT_TRUE(sc.IsRemote());
    EXPECT_TRUE(sc.IsSampled());
    EXPECT_EQ(sc.trace_id(), TraceId(kTraceBytes));
    EXPECT_EQ(sc.span_id(), SpanId(kSpanBytes));
    EXPECT_EQ(sc.trace_state()->ToHeader(), "vendor=value,other=1");
  }
}

// The key "b@c" also covers the form with an "@" in the name.
TEST(HttpTraceContext, RoundTripKeepsTraceState) {
  auto state = TraceState::FromHeader("a=1,b@c=2");
  SpanContext sc(TraceId(kTraceBytes), SpanId(kSpanBytes), TraceFlags(1), false,
                 state);
  MapCarrier carrier;
  HttpTraceContext().Inject(carrier, ContextWithSpan(sc));
  EXPECT_EQ(carrier.headers["tracestate"], "a=1,b@c=2");
  context::Context empty;
  // GetContext returns by value, so the result outlives the temporary context and span in this
  // expression.
  auto extracted = GetSpan(HttpTraceContext().Extract(carrier, empty))->GetContext();
  // Extraction marks the span context as remote while `sc` is local, so the expected equality
  // holds across differing remote flags.
  EXPECT_EQ(extracted, sc);
  EXPECT_EQ(extracted.trace_state()->ToHeader(), "a=1,b@c=2");
}

// One bad member discards the whole list: "a=x,y" gives an empty state, not "a=x". Blank members
// are the exception and are skipped.
TEST(TraceState, FromHeaderRejectsInvalidLists) {
  struct Case {
    std::string header;
    std::string expected;
  } const cases[] = {
      {"a=1", "a=1"},
      {"a=1, ,b=2", "a=1,b=2"},
      {"", ""},
      {"A=1", ""},            // upper-case key
      {"a", ""},              // no "="
      {"a=1,a=2", ""},        // duplicate key
      {"a=", ""},             // empty value
      {"a=x,y", ""},          // member without "="
      {"a=b=c", ""},          // "=" in value
      {"t@sys=1", "t@sys=1"},
      {"t@=1", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.header);
    // FromHeader is dereferenced even for rejected input, so it must return an empty state there,
    // not null.
    EXPECT_EQ(TraceState::FromHeader(c.header)->ToHeader(), c.expected);
  }
}

TEST(TraceState, SetPutsNewestFirstAndReplaces) {
  // Setting b moves it to the front, giving b=3,a=1, and adding c then gives c=4,b=3,a=1.
  auto s = TraceState::FromHeader("a=1,b=2")->Set("b", "3")->Set("c", "4");
  EXPECT_EQ(s->ToHeader(), "c=4,b=3,a=1");
  // An invalid key leaves the list as it was.
  EXPECT_EQ(s->Set("Bad", "x")->ToHeader(), "c=4,b=3,a=1");
  EXPECT_EQ(s->Delete("b")->ToHeader(), "c=4,a=1");
  std::string v;
  EXPECT_TRUE(s->Get("a", v));
  EXPECT_EQ(v, "1");
  EXPECT_FALSE(s->Get("z", v));
}

TEST(CompositePropagator, InjectsInOrderAndListsAllFields) {
  std::vector<std::unique_ptr<context::propagation::TextMapPropagator>> ps;
  ps.push_back(std::make_unique<HttpTraceContext>());
  ps.push_back(nullptr);  // tolerated
  // The propagators are uniquely owned, so the vector must be moved in, and `ps` is not used
  // afterwards.
  context::propagation::CompositePropagator composite(std::move(ps));
  MapCarrier carrier;
  composite.Inject(carrier, ContextWithSpan(TestSpanContext(1)));
  // The test span has no trace state, so only one header is written, although Fields below lists
  // both names the propagator may write.
  EXPECT_EQ(carrier.order, std::vector<std::string>{"traceparent"});
  std::vector<std::string> fields;
  composite.Fields([&](nostd::string_view f) {
    fields.emplace_back(f);
    // Returning true asks for the next name; false would end the listing early.
    return true;
  });
  EXPECT_EQ(fields, (std::vector<std::string>{"traceparent", "tracestate"}));
}

TEST(RuntimeContext, TokensDetachInStackOrder) {
  // Taken from the thread instead of assumed empty, so the final check works whatever was attached
  // before.
  auto base = context::RuntimeContext::GetCurrent();
  // The explicit type selects the variant alternative that nostd::get asks for below. c2 extends
  // c1, so its value 2 hides 1 without removing it.
  auto c1 = base.SetValue("k", std::int64_t{1});
  auto c2 = c1.SetValue("k", std::int64_t{2});
  {
    auto t1 = context::RuntimeContext::Attach(c1);
    {
      // The inner block destroys t2 while t1 is still alive, so only c2 is popped and c1 becomes
      // current again.
      auto t2 = context::RuntimeContext::Attach(c2);
      EXPECT_TRUE(context::RuntimeContext::GetCurrent() == c2);
      EXPECT_EQ(nostd::get<std::int64_t>(context::RuntimeContext::GetValue("k")),
                2);
    }
    EXPECT_TRUE(context::RuntimeContext::GetCurrent() == c1);
  }
  EXPECT_TRUE(context::RuntimeContext::GetCurrent() == base);
}

TEST(RuntimeContext, ContextEqualityIsIdentityNotValue) {
  context::Context a("k", true);
  context::Context b("k", true);
  // Each constructor call allocates its own node, so equal keys and values still give unequal
  // contexts. The copy below shares a's node.
  EXPECT_FALSE(a == b);
  auto copy = a;
  EXPECT_TRUE(copy == a);
}

// Relies on no other tracer provider having been installed earlier in the process.
TEST(Provider, DefaultIsNoopAndScopeActivatesSpan) {
  auto tracer = Provider::GetTracerProvider()->GetTracer("t", "v");
  auto span = tracer->StartSpan("s", {{"k", "v"}});
  EXPECT_FALSE(span->IsRecording());
  EXPECT_FALSE(span->GetContext().IsValid());
  {
    Scope scope(span);
    // Compares pointers: the very same span object must come back, not merely one with an equal
    // context.
    EXPECT_EQ(Tracer::GetCurrentSpan(), span);
  }
  // Ending the scope must make the span inactive again, and the current span then has an invalid
  // context but is still not null.
  EXPECT_NE(Tracer::GetCurrentSpan(), span);
  EXPECT_FALSE(Tracer::GetCurrentSpan()->GetContext().IsValid());
}

}  // namespace
}  // namespace propagation
}  // namespace trace
}  // namespace opentelemetry
