/*
 * Tests span creation and ending, the per-thread context stack, the hand-over of a call's context
 * to another thread, and the propagated headers. Most tests put a SpanCatcher in place before they
 * make spans and then inspect what it recorded. Recorded spans are indexed in the order they
 * ended, so a child comes before its parent. Tests of the stack compare its depth before and
 * after, and the propagator tests inject into a MapCarrier.
 */
#include "cloud/internal/opentelemetry.h"

#include <map>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/internal/call_context.h"
#include "cloud/internal/make_status.h"
#include "cloud/internal/opentelemetry_propagator.h"
#include "cloud/opentelemetry_options.h"
#include "cloud/version.h"
#include "opentelemetry/context/runtime_context.h"
#include "opentelemetry/trace/context.h"
#include "opentelemetry/trace/tracer.h"
#include "testing/client/opentelemetry_matchers.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

namespace otel = ::opentelemetry;
using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanKindIsClient;
using ::korvel::cloud::testing_util::SpanLacksAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::korvel::cloud::testing_util::SpanWithStatus;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Keeps each write twice: headers preserves the order and any repeats, while map serves lookups
// and holds the last value for a key.
class MapCarrier : public otel::context::propagation::TextMapCarrier {
 public:
  // The returned view points into map, so it lasts only until that key is written again or the
  // carrier goes away.
  otel::nostd::string_view Get(otel::nostd::string_view key) const noexcept override {
    auto it = map.find(std::string(key));
    return it == map.end() ? otel::nostd::string_view() : it->second;
  }
  void Set(otel::nostd::string_view key, otel::nostd::string_view value) noexcept override {
    headers.emplace_back(std::string(key), std::string(value));
    map[std::string(key)] = std::string(value);
  }
  std::vector<std::pair<std::string, std::string>> headers;
  std::map<std::string, std::string> map;
};

// An option that is absent counts the same as one set to false.
TEST(TracingEnabled, OnlyWhenTheOptionIsTrue) {
  EXPECT_FALSE(TracingEnabled(Options{}));
  EXPECT_FALSE(TracingEnabled(Options{}.set<OpenTelemetryTracingOption>(false)));
  EXPECT_TRUE(TracingEnabled(Options{}.set<OpenTelemetryTracingOption>(true)));
}

// Covers three outcomes: success, an error with metadata only, and an error with reason and domain
// only.
TEST(EndSpan, MapsStatusToAttributesAndSpanStatus) {
  SpanCatcher catcher;
  auto ok = MakeSpan("ok-span", ClientSpanOptions());
  EXPECT_EQ(EndSpan(*ok, Status()), Status());

  Status const not_found(StatusCode::kNotFound, "no such table",
                         ErrorInfo("", "", {{"a", "b"}}));
  auto nf = MakeSpan("nf-span");
  EXPECT_EQ(EndSpan(*nf, not_found), not_found);

  Status const detailed(StatusCode::kUnavailable, "try again",
                        ErrorInfo("REASON", "DOMAIN", {}));
  auto d = MakeSpan("detailed");
  // Wrapping the status in a StatusOr selects the template overload, which has to record the same
  // details and hand the value back.
  StatusOr<int> failed = detailed;
  EXPECT_EQ(EndSpan(*d, failed).status(), detailed);

  auto spans = catcher.GetSpans();
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_THAT(spans[0],
              AllOf(SpanNamed("ok-span"), SpanKindIsClient(),
                    SpanWithStatus(otel::trace::StatusCode::kOk, "")));
  // ElementsAre demands exactly this one attribute, so a success must not pick up any of the error
  // attributes.
  EXPECT_THAT(spans[0].attributes,
              ElementsAre(Pair("kv-cpp.status_code", testing_util::RecordedValue(std::string("OK")))));
  EXPECT_EQ(spans[0].instrumentation_name, "kv-cpp");
  EXPECT_EQ(spans[0].instrumentation_version, VersionString());
  EXPECT_TRUE(spans[0].ended);

  // The reason and domain were empty strings, and the attributes must then be absent, not blank.
  EXPECT_THAT(spans[1],
              AllOf(SpanWithStatus(otel::trace::StatusCode::kError, "no such table"),
                    SpanHasAttribute("kv-cpp.status_code", "NOT_FOUND"),
                    SpanHasAttribute("kv-cpp.error.message", "no such table"),
                    SpanHasAttribute("kv-cpp.error.metadata.a", "b"),
                    SpanLacksAttribute("kv-cpp.error.reason"),
                    SpanLacksAttribute("kv-cpp.error.domain")));
  EXPECT_THAT(spans[2], AllOf(SpanHasAttribute("kv-cpp.status_code", "UNAVAILABLE"),
                              SpanHasAttribute("kv-cpp.error.reason", "REASON"),
                              SpanHasAttribute("kv-cpp.error.domain", "DOMAIN")));
}

// Without start options every form makes a client span.
TEST(MakeSpan, DefaultsToAClientSpan) {
  SpanCatcher catcher;
  auto plain = MakeSpan("plain");
  auto with_attributes = MakeSpan("attributes", {{"k", "v"}});
  auto with_links = MakeSpan("links", {{"k", "v"}}, {});
  // The loop goes over pointers to the shared pointers, hence the double dereference to reach the
  // span.
  for (auto* span : {&plain, &with_attributes, &with_links}) {
    EndSpan(**span, Status());
  }
  auto spans = catcher.GetSpans();
  ASSERT_EQ(spans.size(), 3u);
  for (auto const& span : spans) {
    EXPECT_THAT(span, SpanKindIsClient()) << span.name;
  }
}

// The parent is never passed to the child explicitly; it comes from the context that
// ActiveSpanScope makes current.
TEST(MakeSpan, AttributesLinksAndParentFromActiveSpan) {
  SpanCatcher catcher;
  auto parent = MakeSpan("parent");
  {
    ActiveSpanScope scope(parent);
    // The parent also serves as the link target, so the link and the parent relation can be
    // checked against the same span context.
    auto child = MakeSpan("child", {{"rpc.system", "grpc"}, {"n", 3}},
                          {{parent->GetContext(), {{"k", "v"}}}});
    EndSpan(*child, Status());
  }
  EndSpan(*parent, Status());
  auto spans = catcher.GetSpans();
  ASSERT_EQ(spans.size(), 2u);
  // The child ended first, so it is at index 0 and the parent at index 1.
  auto const& child = spans[0];
  EXPECT_THAT(child, AllOf(SpanNamed("child"), SpanHasAttribute("rpc.system", "grpc"),
                           SpanHasAttribute("n", 3)));
  EXPECT_EQ(child.parent, parent->GetContext());
  EXPECT_EQ(child.span_context.trace_id(), parent->GetContext().trace_id());
  EXPECT_THAT(child.links, ElementsAre(parent->GetContext()));
  // The parent was started with no active span, so it is a root.
  EXPECT_FALSE(spans[1].parent.IsValid());
}

TEST(SetActiveSpanAttribute, OnlyWithTracingOnAndAnActiveSpan) {
  SpanCatcher catcher;
  auto const on = Options{}.set<OpenTelemetryTracingOption>(true);
  SetActiveSpanAttribute(on, "ignored", "no span");  // must not crash
  auto span = MakeSpan("s");
  {
    ActiveSpanScope scope(span);
    // The span is active here, so only the missing tracing option can keep this attribute out.
    SetActiveSpanAttribute(Options{}, "off", "x");
    SetActiveSpanAttribute(on, "kv-cpp.LRO_name", "op-1");
  }
  EndSpan(*span, Status());
  auto spans = catcher.GetSpans();
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_THAT(spans[0], AllOf(SpanHasAttribute("kv-cpp.LRO_name", "op-1"),
                              SpanLacksAttribute("off")));
}

// The comparison takes account of case and trailing spaces, and the value counts only under the
// expected key.
TEST(HasClientErrorOrigin, ExactMatchOnly) {
  struct Case {
    Status status;
    bool expected;
  } const cases[] = {
      {Status(), false},
      {Status(StatusCode::kCancelled, "c", ErrorInfo("", "", {{kErrorOriginKey, "client"}})),
       true},
      {Status(StatusCode::kCancelled, "c", ErrorInfo("", "", {{kErrorOriginKey, "Client"}})),
       false},
      {Status(StatusCode::kCancelled, "c", ErrorInfo("", "", {{kErrorOriginKey, "client "}})),
       false},
      {Status(StatusCode::kCancelled, "c", ErrorInfo("", "", {{"other", "client"}})), false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(HasClientErrorOrigin(c.status), c.expected) << c.status;
  }
}

TEST(OTelContextStack, DetachOnlyTheTopContext) {
  // Depths are compared with this starting point, so the test does not depend on the stack being
  // empty.
  auto const base = CurrentOTelContext();
  auto c1 = otel::context::RuntimeContext::GetCurrent().SetValue("k", std::int64_t{1});
  // SetValue makes a new context and leaves c1 as it was, so the two are distinct entries.
  auto c2 = c1.SetValue("k", std::int64_t{2});
  AttachOTelContext(c1);
  AttachOTelContext(c2);
  EXPECT_EQ(CurrentOTelContext().size(), base.size() + 2);
  DetachOTelContext(c1);  // not on top: ignored
  EXPECT_EQ(CurrentOTelContext().size(), base.size() + 2);
  DetachOTelContext(c1.SetValue("k", std::int64_t{2}));  // equal value, other data
  EXPECT_EQ(CurrentOTelContext().size(), base.size() + 2);
  // The ignored calls must leave the runtime's current context alone as well as the stack.
  EXPECT_TRUE(otel::context::RuntimeContext::GetCurrent() == c2);
  // Now the order is right: removing c2 exposes c1, which the next call can then remove.
  DetachOTelContext(c2);
  DetachOTelContext(c1);
  EXPECT_EQ(CurrentOTelContext().size(), base.size());
  EXPECT_FALSE(otel::context::RuntimeContext::GetCurrent() == c1);
}

struct TestOption {
  using Type = std::string;
};

// Concurrent; CI also runs this under ThreadSanitizer.
TEST(CallContext, CarriesOptionsAndSpanToAnotherThread) {
  SpanCatcher catcher;
  auto parent = MakeSpan("parent");
  // Held by pointer because the capture happens in the constructor, which has to run inside the
  // block below, while the result is needed after it.
  std::unique_ptr<CallContext> captured;
  {
    OptionsSpan options(Options{}.set<TestOption>("caller"));
    ActiveSpanScope scope(parent);
    // Once this block ends, the options and the active span are gone from this thread, so what the
    // worker sees can only come from the capture.
    captured = std::make_unique<CallContext>();
  }
  std::string seen_option;
  otel::trace::SpanContext seen_span = otel::trace::SpanContext::GetInvalid();
  std::string after_option = "unset";
  std::thread worker([&] {
    {
      ScopedCallContext scope(*captured);
      // Assertions on these values wait until after the join, which also makes the unlocked writes
      // visible to the main thread.
      seen_option = CurrentOptions().get<TestOption>();
      seen_span = otel::trace::Tracer::GetCurrentSpan()->GetContext();
      auto child = MakeSpan("child");
      EndSpan(*child, Status());
    }
    // The worker had no options of its own, so leaving the scope must bring back the empty default
    // and an empty context stack.
    after_option = CurrentOptions().get<TestOption>();
    EXPECT_THAT(CurrentOTelContext(), IsEmpty());
  });
  worker.join();
  EndSpan(*parent, Status());
  EXPECT_EQ(seen_option, "caller");
  EXPECT_EQ(seen_span, parent->GetContext());
  EXPECT_EQ(after_option, "");
  auto spans = catcher.GetSpans();
  ASSERT_EQ(spans.size(), 2u);
  // The child ended on the worker before the parent ended here, so it is at index 0.
  EXPECT_EQ(spans[0].parent, parent->GetContext());
}

// On the capturing thread the top captured context is already current, so attaching the stack
// again would only duplicate it. The options still have to change, because inner has replaced the
// ones that were captured.
TEST(ScopedCallContext, NoopOnTheCapturingThreadStillSwapsOptions) {
  auto span = MakeSpan("s");
  ActiveSpanScope scope(span);
  OptionsSpan outer(Options{}.set<TestOption>("outer"));
  CallContext captured;
  auto const depth = CurrentOTelContext().size();
  {
    OptionsSpan inner(Options{}.set<TestOption>("inner"));
    {
      ScopedCallContext same_thread(captured);
      EXPECT_EQ(CurrentOTelContext().size(), depth);  // nothing attached
      EXPECT_EQ(CurrentOptions().get<TestOption>(), "outer");
    }
    EXPECT_EQ(CurrentOptions().get<TestOption>(), "inner");
  }
  // An empty captured stack is the other case in which nothing may be attached, even though this
  // thread has an active span.
  CallContext empty;
  empty.otel_context.clear();
  {
    ScopedCallContext none(empty);
    EXPECT_EQ(CurrentOTelContext().size(), depth);
  }
}

// Builds a context that holds a span with a fixed trace id and the given span id and sampling
// flag. The context is returned without being attached, so a test must pass it to Inject itself.
otel::context::Context ContextWith(std::uint64_t span_id, bool sampled,
                                   SpanCatcher& catcher) {
  std::uint8_t t[16] = {0x4b, 0xf9, 0x2f, 0x35, 0x77, 0xb3, 0x4d, 0xa6,
                        0xa3, 0xce, 0x92, 0x9d, 0x0e, 0x0e, 0x47, 0x36};
  std::uint8_t s[8];
  // Fills the array from the end, which puts the most significant byte first: an id of 1 becomes
  // seven zero bytes followed by 01.
  for (int i = 7; i >= 0; --i, span_id >>= 8) s[i] = static_cast<std::uint8_t>(span_id);
  // The ids and flags have to be set before MakeSpan, because the span takes them when it starts.
  catcher.SetNextIds(otel::trace::TraceId(t), otel::trace::SpanId(s));
  catcher.SetTraceFlags(otel::trace::TraceFlags(sampled ? 1 : 0));
  auto span = MakeSpan("s");
  return otel::trace::SetSpan(otel::context::Context(), span);
}

// The same span id appears in decimal in one header and as 16 hex digits in the other. The largest
// id shows that the decimal form is unsigned, as a signed conversion would print -1, and an id of
// 1 shows that only the hex form is padded.
TEST(MakePropagator, CloudHeaderFirstThenW3C) {
  SpanCatcher catcher;
  struct Case {
    std::uint64_t span_id;
    bool sampled;
    std::string cloud;
    std::string traceparent;
  } const cases[] = {
      {0x00f067aa0ba902b7ULL, true,
       "4bf92f3577b34da6a3ce929d0e0e4736/67667974448284343;o=1",
       "00-4bf92f3577b34da6a3ce929d0e0e4736-00f067aa0ba902b7-01"},
      {0xffffffffffffffffULL, false,
       "4bf92f3577b34da6a3ce929d0e0e4736/18446744073709551615;o=0",
       "00-4bf92f3577b34da6a3ce929d0e0e4736-ffffffffffffffff-00"},
      {1, true, "4bf92f3577b34da6a3ce929d0e0e4736/1;o=1",
       "00-4bf92f3577b34da6a3ce929d0e0e4736-0000000000000001-01"},
  };
  auto propagator = MakePropagator();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.cloud);
    MapCarrier carrier;
    propagator->Inject(carrier, ContextWith(c.span_id, c.sampled, catcher));
    // Compares the ordered list and not the map, so swapping the two propagators would fail here.
    EXPECT_THAT(carrier.headers,
                ElementsAre(Pair("x-cloud-trace-context", c.cloud),
                            Pair("traceparent", c.traceparent)));
  }
  std::vector<std::string> fields;
  propagator->Fields([&](otel::nostd::string_view f) {
    fields.emplace_back(f);
    // Returning true asks for the next name; false would stop the listing early. "tracestate" is
    // listed although the spans above produce no such header.
    return true;
  });
  EXPECT_THAT(fields, ElementsAre("x-cloud-trace-context", "traceparent", "tracestate"));
}

// An invalid span context must silence both propagators, so a host without a tracer provider sends
// no trace headers.
TEST(MakePropagator, NoopProviderWritesNoHeaders) {
  auto span = MakeSpan("noop");  // no catcher: the default no-op provider
  EXPECT_FALSE(span->GetContext().IsValid());
  ActiveSpanScope scope(span);
  MapCarrier carrier;
  MakePropagator()->Inject(carrier, otel::context::RuntimeContext::GetCurrent());
  EXPECT_THAT(carrier.headers, IsEmpty());
  CloudTraceContext cloud;
  otel::context::Context ctx;
  // Context equality means the same shared data, so this shows that Extract returns the context it
  // was given and not a modified one.
  EXPECT_TRUE(cloud.Extract(carrier, ctx) == ctx);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
