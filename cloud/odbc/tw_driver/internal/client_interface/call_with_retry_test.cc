/*
 * Runs `CallWithRetry` on scripted outcomes and checks the attempts made, the waits between them,
 * the log lines and the final status. A `Script` plays the service, and a `RecordingSleeper` takes
 * each delay and moves a fake clock, so the tests do not really wait. No test opens a
 * `CallBoundScope`: with a bound on the thread, the wait would go to the bound and the sleeper
 * would record nothing.
 */
#include "cloud/odbc/tw_driver/internal/client_interface/call_with_retry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/client/fake_steady_clock.h"
#include "testing/driver/driver_log_capture.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {
namespace {

using ::korvel::cloud::odbc_tw_driver_internal::testing::DriverLogCapture;
using ::korvel::cloud::testing_util::RecordingSleeper;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ms = std::chrono::milliseconds;

Status RateLimited() {
  return Status(StatusCode::kPermissionDenied,
                "Exceeded rate limits: too many queries");
}
Status Deadline() { return Status(StatusCode::kDeadlineExceeded, "late"); }
// Has the same code as `Deadline()` and differs by the metadata entry that `IsRetried` looks up,
// which turns a retried failure into a final one.
Status Exhausted() {
  return Status(StatusCode::kDeadlineExceeded, "retry time used up",
                ErrorInfo("", "",
                          {{"kvtool-cpp.retry.reason", "retry-policy-exhausted"}}));
}

// Plays the outcomes in order, then succeeds with 42.
struct Script {
  std::vector<Status> failures;
  int calls = 0;
  // `calls` counts every attempt, the successful one included. With two failures, calls 0 and 1
  // fail and call 2 returns 42, leaving `calls` at 3.
  StatusOr<int> operator()() {
    const auto n = calls++;
    if (n < static_cast<int>(failures.size())) return failures[n];
    return 42;
  }
};

TEST(CallWithRetryTest, AttemptsSleepsAndResult) {
  struct Case {
    const char* name;
    std::int32_t max_retries;
    std::vector<Status> failures;
    int attempts;
    StatusCode code;
  };
  // `attempts` is at most 1 + `max_retries`: ten scripted refusals with a maximum of 6 stop after
  // 7 calls. Where a failure is final, one attempt is expected whatever the maximum; in "exhausted
  // deadline" the second scripted failure is never reached.
  const Case kCases[] = {
      {"success", 6, {}, 1, StatusCode::kOk},
      {"max 0 rate limit", 0, {RateLimited()}, 1, StatusCode::kPermissionDenied},
      {"two deadlines then success", 6, {Deadline(), Deadline()}, 3,
       StatusCode::kOk},
      {"always rate limited", 6, std::vector<Status>(10, RateLimited()), 7,
       StatusCode::kPermissionDenied},
      {"denied otherwise", 6,
       {Status(StatusCode::kPermissionDenied, "no access")}, 1,
       StatusCode::kPermissionDenied},
      {"other letter case", 6,
       {Status(StatusCode::kPermissionDenied, "exceeded rate limits")}, 1,
       StatusCode::kPermissionDenied},
      {"unavailable", 6, {Status(StatusCode::kUnavailable, "x")}, 1,
       StatusCode::kUnavailable},
      {"internal", 6, {Status(StatusCode::kInternal, "x")}, 1,
       StatusCode::kInternal},
      {"not found", 6, {Status(StatusCode::kNotFound, "x")}, 1,
       StatusCode::kNotFound},
      {"invalid", 6, {Status(StatusCode::kInvalidArgument, "x")}, 1,
       StatusCode::kInvalidArgument},
      {"exhausted deadline", 6, {Exhausted(), Deadline()}, 1,
       StatusCode::kDeadlineExceeded},
      {"rate limit then deadline then success", 2, {RateLimited(), Deadline()},
       3, StatusCode::kOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingSleeper sleeper;
    Script script{c.failures};
    // The lambda holds `script` by reference, so its count can be read afterwards. The sleeper is
    // passed by value, yet the waits are read back through the original.
    const auto result = CallWithRetry([&] { return script(); }, "Query",
                                      c.max_retries, 500, 20000, 2.0, sleeper);
    EXPECT_EQ(script.calls, c.attempts);
    EXPECT_EQ(result.status().code(), c.code);
    if (result.ok()) {
      EXPECT_EQ(*result, 42);
    }
    const auto sleeps = sleeper.sleeps();
    // There is a wait between two attempts but none after the last, so seven attempts make six
    // waits and a single attempt makes none.
    ASSERT_EQ(sleeps.size(), static_cast<std::size_t>(c.attempts - 1));
    // The windows of the backoff: 500-1000, 1000-2000, ... capped 10000-20000.
    const std::int64_t kLower[] = {500, 1000, 2000, 4000, 8000, 10000};
    // Each delay is random within its window, so only the limits are checked. The wait at index 4
    // lies in 8000 to 16000; at index 5 doubling 10000 gives the cap of 20000.
    for (std::size_t i = 0; i < sleeps.size(); ++i) {
      const auto lower = kLower[std::min<std::size_t>(i, 5)];
      EXPECT_GE(sleeps[i].count(), lower) << i;
      EXPECT_LT(sleeps[i].count(), std::min<std::int64_t>(2 * lower, 20000)) << i;
    }
  }
}

TEST(CallWithRetryTest, LogLines) {
  {
    DriverLogCapture log;
    RecordingSleeper sleeper;
    Script script{{Deadline(), Deadline()}};
    (void)CallWithRetry([&] { return script(); }, "GetTable", 6, 500, 20000,
                        2.0, sleeper);
    const auto sleeps = sleeper.sleeps();
    // Must hold before the expected lines are built, because they read both recorded delays to get
    // the exact numbers logged.
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_THAT(
        log.Texts(twlog::LogSeverity::kWarning),
        ElementsAre("GetTable failed (attempt 0): DEADLINE_EXCEEDED: late -- "
                    "retrying after " + std::to_string(sleeps[0].count()) + "ms",
                    "GetTable failed (attempt 1): DEADLINE_EXCEEDED: late -- "
                    "retrying after " + std::to_string(sleeps[1].count()) + "ms"));
    // Attempts are numbered from 0, so success on the third call is logged as attempt 2.
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kInfo),
                ElementsAre("GetTable succeeded on attempt 2"));
  }
  {
    DriverLogCapture log;
    Script script{{Status(StatusCode::kNotFound, "gone")}};
    (void)CallWithRetry([&] { return script(); }, "CancelJob", 6, 500, 20000,
                        2.0, RecordingSleeper());
    EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning),
                ElementsAre("CancelJob failed permanently: NOT_FOUND: gone"));
  }
  {
    // The last allowed attempt returns without another line or wait.
    DriverLogCapture log;
    RecordingSleeper sleeper;
    // With a maximum of 1 there are two calls and both fail, so the script never gets to its
    // success.
    Script script{{RateLimited(), RateLimited()}};
    (void)CallWithRetry([&] { return script(); }, "Query", 1, 500, 20000, 2.0,
                        sleeper);
    EXPECT_EQ(sleeper.sleeps().size(), 1u);
    EXPECT_EQ(log.Texts(twlog::LogSeverity::kWarning).size(), 1u);
    EXPECT_THAT(log.AllText(), HasSubstr("failed (attempt 0)"));
  }
}

// The fake clock moves by exactly the recorded delay, so code that reads this clock sees the time
// of the wait pass.
TEST(CallWithRetryTest, SleepsAdvanceTheFakeClock) {
  RecordingSleeper sleeper;
  Script script{{Deadline()}};
  const auto before = sleeper.clock()->Now();
  (void)CallWithRetry([&] { return script(); }, "Query", 1, 500, 20000, 2.0,
                      sleeper);
  EXPECT_EQ(sleeper.clock()->Now() - before, sleeper.sleeps().at(0));
}

// The result is a default-constructed StatusOr, so a caller sees an UNKNOWN error and not a
// success without a value.
TEST(CallWithRetryTest, NegativeMaximumMakesNoCall) {
  Script script;
  const auto result = CallWithRetry([&] { return script(); }, "Query", -1, 500,
                                    20000, 2.0, RecordingSleeper());
  EXPECT_EQ(script.calls, 0);
  EXPECT_EQ(result.status().code(), StatusCode::kUnknown);
  EXPECT_EQ(result.status().message(), "default");
}

// A scaling of 1.0 would never lengthen the delay. The policy is built before the first attempt,
// so the exception comes with no call made, even with a maximum of 0, where no delay would be
// needed.
TEST(CallWithRetryTest, InvalidBackoffThrows) {
  Script script;
  EXPECT_THROW(CallWithRetry([&] { return script(); }, "Query", 0, 500, 20000,
                             1.0, RecordingSleeper()),
               std::invalid_argument);
  EXPECT_EQ(script.calls, 0);
}

}  // namespace
}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
