// Concurrent; CI also runs this under ThreadSanitizer.
#include "cloud/internal/async_span_adapters.h"
#include "cloud/internal/background_threads_impl.h"
#include "cloud/opentelemetry_options.h"
#include "testing/client/opentelemetry_matchers.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::testing::AllOf;
using ::testing::ElementsAre;
using TimePoint = std::chrono::system_clock::time_point;

// Runs the same 1 ms wait with tracing off, with tracing on, and on a queue that is already shut
// down. The last case shows that a failed timer still ends its span, with the failure as its
// status.
TEST(TracedAsyncBackoffTest, SpanOnlyWithTracingOn) {
  struct Case {
    std::string name;
    bool tracing;
    bool shut_down;
    // Also decides whether `status_code` is looked at: with 0 spans there is nothing to compare it
    // with.
    std::size_t spans;
    std::string status_code;
  };
  std::vector<Case> cases = {
      {"tracing off", false, false, 0, ""},
      {"tracing on", true, false, 1, "OK"},
      {"tracing on, queue shut down", true, true, 1, "CANCELLED"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    SpanCatcher catcher;
    AutomaticallyCreatedBackgroundThreadsImpl<> threads(1);
    auto cq = threads.cq();
    // Comes before the timer is requested, so the timer fails and the wait has an error to report.
    if (c.shut_down) threads.Shutdown();
    auto options = Options{}.set<OpenTelemetryTracingOption>(c.tracing);
    auto r = TracedAsyncBackoff(cq, options, std::chrono::milliseconds(1),
                                "Async Backoff")
                 .get();
    EXPECT_EQ(r.ok(), !c.shut_down);
    // Nothing stays attached to this thread, also when the timer ended
    // at once on it.
    EXPECT_TRUE(CurrentOTelContext().empty());
    auto spans = catcher.GetSpans();
    // Fatal on a mismatch, because spans[0] is read below.
    ASSERT_EQ(spans.size(), c.spans);
    if (c.spans == 1) {
      EXPECT_THAT(spans[0],
                  AllOf(SpanNamed("Async Backoff"),
                        SpanHasAttribute("kv-cpp.status_code", c.status_code)));
    }
  }
}

// The test holds the promise, so it controls when the span may end. The catcher must have nothing
// before set_value() and the finished span after it.
TEST(EndSpanOnFutureTest, EndsTheSpanWhenTheResultArrives) {
  SpanCatcher catcher;
  promise<StatusOr<int>> p;
  auto f = EndSpanOnFuture(p.get_future(), MakeSpan("op"));
  EXPECT_TRUE(catcher.GetSpans().empty());
  // Runs the continuation on this thread: it ends the span with UNAVAILABLE and passes the same
  // error on to `f`.
  p.set_value(Status(StatusCode::kUnavailable, "try again"));
  auto r = f.get();
  EXPECT_EQ(r.status().code(), StatusCode::kUnavailable);
  EXPECT_THAT(catcher.GetSpans(),
              ElementsAre(AllOf(SpanNamed("op"),
                                SpanHasAttribute("kv-cpp.status_code",
                                                 "UNAVAILABLE"))));
}

TEST(EndSpanWithResultTest, PassesTheValueThrough) {
  SpanCatcher catcher;
  // The result is in hand, so the span is already ended when this returns, and the value 42 comes
  // back unchanged.
  auto r = EndSpanWithResult(MakeSpan("op"), StatusOr<int>(42));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 42);
  EXPECT_THAT(catcher.GetSpans(),
              ElementsAre(SpanHasAttribute("kv-cpp.status_code", "OK")));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
