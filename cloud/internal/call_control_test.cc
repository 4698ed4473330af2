// Runs a cancel from a second thread: labelled for ThreadSanitizer.
#include "cloud/internal/call_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using Clock = CallControl::Clock;
using std::chrono::hours;
using std::chrono::milliseconds;

TEST(CallControlTest, CheckReportsCancelAndDeadlineWithTheTag) {
  CallControl open;
  EXPECT_TRUE(open.Check().ok());
  EXPECT_FALSE(open.Remaining().has_value());

  CallControl expired(Clock::now() - milliseconds(1), "too late", "query");
  auto s = expired.Check();
  EXPECT_EQ(s.code(), StatusCode::kDeadlineExceeded);
  EXPECT_EQ(s.message(), "too late");
  EXPECT_TRUE(IsCallDeadlineExpired(s));
  EXPECT_FALSE(IsCallCancelled(s));
  EXPECT_EQ(CallTag(s), "query");
  EXPECT_EQ(expired.Remaining(), milliseconds(0));

  CallControl cancelled(Clock::now() + hours(1), "unused", "login");
  cancelled.Cancel();
  s = cancelled.Check();
  EXPECT_EQ(s.code(), StatusCode::kCancelled);
  EXPECT_TRUE(IsCallCancelled(s));
  EXPECT_EQ(CallTag(s), "login");
  EXPECT_FALSE(IsCallCancelled(Status(StatusCode::kCancelled, "other")));
}

TEST(CallControlTest, WaitEndsAtTheDeadline) {
  CallControl control(Clock::now() + milliseconds(20), "expired");
  auto const start = Clock::now();
  auto s = control.Wait(hours(1));
  EXPECT_TRUE(IsCallDeadlineExpired(s));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

// A cancel from another thread wakes a wait on the control and on a child.
TEST(CallControlTest, CancelFromAnotherThreadWakesWaits) {
  for (bool through_parent : {false, true}) {
    SCOPED_TRACE(through_parent);
    auto parent = std::make_shared<CallControl>();
    auto child = std::make_shared<CallControl>(parent, std::nullopt, "");
    auto& waited = through_parent ? *child : *parent;
    Status result;
    std::thread waiter([&] { result = waited.Wait(hours(1)); });
    parent->Cancel();
    waiter.join();
    EXPECT_TRUE(IsCallCancelled(result)) << result;
  }
}

// A control with grace stops at once with its parent while nothing was
// sent; once sent it gives the request its grace (but not a back-off
// wait), then stops marked as sent. Its own cancel stops it at once.
TEST(CallControlTest, GraceStartsOnlyOnceTheRequestWasSent) {
  struct Case {
    const char* name;
    bool cancel_parent;  // else the parent's deadline has passed
    bool sent;
    milliseconds grace;
    bool stopped;
  };
  const Case cases[] = {
      {"cancel before sending", true, false, milliseconds(hours(1)), true},
      {"cancel after sending, within grace", true, true,
       milliseconds(hours(1)), false},
      {"cancel after sending, grace over", true, true, milliseconds(0), true},
      {"deadline before sending", false, false, milliseconds(hours(1)), true},
      {"deadline after sending, within grace", false, true,
       milliseconds(hours(1)), false},
      {"deadline after sending, grace over", false, true, milliseconds(0),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = c.cancel_parent
                      ? std::make_shared<CallControl>()
                      : std::make_shared<CallControl>(
                            Clock::now() - milliseconds(1), "too late", "query");
    auto submit = CallControl::WithGrace(parent, c.grace);
    EXPECT_TRUE(!c.cancel_parent || submit->Check().ok());
    if (c.sent) submit->MarkSent();
    if (c.cancel_parent) parent->Cancel();
    auto s = submit->Check();
    EXPECT_EQ(!s.ok(), c.stopped) << s;
    if (!c.stopped) {
      EXPECT_GT(submit->Remaining(), milliseconds(0));
      // A back-off wait is no answer awaited: it ends at once, so that no
      // new attempt follows the stop.
      EXPECT_TRUE(IsCallStoppedAfterSend(submit->Wait(hours(1))));
      continue;
    }
    EXPECT_EQ(IsCallCancelled(s), c.cancel_parent);
    EXPECT_EQ(IsCallDeadlineExpired(s), !c.cancel_parent);
    EXPECT_EQ(IsCallStoppedAfterSend(s), c.sent);
    // A stopped control's wait returns at once.
    EXPECT_FALSE(submit->Wait(hours(1)).ok());
    if (!c.cancel_parent) {
      EXPECT_EQ(CallTag(s), "query");
    }
  }
  auto parent = std::make_shared<CallControl>();
  auto submit = CallControl::WithGrace(parent, hours(1));
  submit->MarkSent();
  submit->Cancel();
  EXPECT_TRUE(IsCallCancelled(submit->Check()));
  EXPECT_FALSE(IsCallStoppedAfterSend(submit->Check()));
}

TEST(CallControlTest, FindCallControlPrefersTheOptions) {
  auto own = std::make_shared<CallControl>();
  auto current = std::make_shared<CallControl>();
  EXPECT_EQ(FindCallControl(Options{}), nullptr);
  OptionsSpan span(Options{}.set<CallControlOption>(current));
  EXPECT_EQ(FindCallControl(Options{}), current);
  EXPECT_EQ(FindCallControl(Options{}.set<CallControlOption>(own)), own);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
