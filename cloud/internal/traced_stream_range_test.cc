/*
 * Walks traced ranges over small in-memory sequences and checks when the span ends, with which
 * status, and that it ends once. A `SpanCatcher` is created before the range in each test, and the
 * inner scopes separate what happens during the walk from what happens when the range is
 * destroyed.
 */
#include "cloud/internal/traced_stream_range.h"

#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/client/opentelemetry_matchers.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::korvel::cloud::testing_util::SpanCatcher;
using ::korvel::cloud::testing_util::SpanHasAttribute;
using ::korvel::cloud::testing_util::SpanNamed;
using ::korvel::cloud::testing_util::SpanWithStatus;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A range over `items`, then `end` (OK ends it, an error is its last
// element).
StreamRange<int> RangeOf(std::vector<int> items, Status end) {
  // Copied into the lambda, which is `mutable` so that its own copy can advance from call to call.
  std::size_t next = 0;
  return MakeStreamRange<int>(
      [items = std::move(items), end = std::move(end),
       next]() mutable -> std::variant<Status, int> {
        if (next < items.size()) return items[next++];
        return end;
      });
}

StreamRange<int> Traced(StreamRange<int> inner) {
  return MakeTracedStreamRange(MakeSpan("op"), std::move(inner));
}

TEST(TracedStreamRangeTest, WalkedToTheEndEndsTheSpanOk) {
  SpanCatcher catcher;
  std::vector<int> seen;
  {
    auto range = Traced(RangeOf({1, 2, 3}, Status()));
    for (auto& v : range) {
      ASSERT_TRUE(v.ok());
      seen.push_back(*v);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // The span ends when the walk reaches the end, not at destruction.
    EXPECT_THAT(catcher.GetSpans(),
                ElementsAre(AllOf(SpanNamed("op"),
                                  SpanHasAttribute("kv-cpp.status_code", "OK"))));
  }
  // The earlier GetSpans() call already took the finished span, so an empty result shows that
  // destroying the range did not end a second one.
  EXPECT_THAT(catcher.GetSpans(), IsEmpty());
}

TEST(TracedStreamRangeTest, AnErrorElementEndsTheSpanWithTheError) {
  SpanCatcher catcher;
  auto range = Traced(
      RangeOf({1}, Status(StatusCode::kPermissionDenied, "no access")));
  std::vector<StatusOr<int>> seen;
  for (auto& v : range) seen.push_back(v);
  // The error arrives as one last element after the value, so the loop sees two elements and then
  // stops.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(*seen[0], 1);
  EXPECT_EQ(seen[1].status().code(), StatusCode::kPermissionDenied);
  EXPECT_EQ(seen[1].status().message(), "no access");
  EXPECT_THAT(
      catcher.GetSpans(),
      ElementsAre(AllOf(
          SpanNamed("op"),
          SpanWithStatus(opentelemetry::trace::StatusCode::kError, "no access"),
          SpanHasAttribute("kv-cpp.status_code", "PERMISSION_DENIED"))));
}

TEST(TracedStreamRangeTest, DroppedAfterTwoElementsEndsTheSpanOk) {
  SpanCatcher catcher;
  {
    // Four elements leave the walk unfinished: Advance() steps the inner iterator before it
    // returns a value, so the inner range is one element ahead of the caller but still short of
    // its end.
    auto range = Traced(RangeOf({1, 2, 3, 4}, Status()));
    auto it = range.begin();
    EXPECT_EQ(**it, 1);
    ++it;
    EXPECT_EQ(**it, 2);
    // Still open here; it is the destructor of the traced range, at the end of this block, that
    // ends the span with OK.
    EXPECT_THAT(catcher.GetSpans(), IsEmpty());
  }
  EXPECT_THAT(catcher.GetSpans(),
              ElementsAre(AllOf(SpanNamed("op"),
                                SpanHasAttribute("kv-cpp.status_code", "OK"))));
}

TEST(TracedStreamRangeTest, AnEmptyRangeEndsTheSpanOkOnce) {
  SpanCatcher catcher;
  {
    // Advance() finds the end on its first call and ends the span; the destructor then calls End()
    // again, where the `ended_` flag prevents a second ending.
    auto range = Traced(RangeOf({}, Status()));
    EXPECT_EQ(range.begin(), range.end());
  }
  EXPECT_THAT(catcher.GetSpans(), ElementsAre(SpanNamed("op")));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
