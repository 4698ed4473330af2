/*
 * Tests the statuses that end a retry loop, the choice between waiting and stopping, and the
 * traced sleeper. Table-driven cases call the error functions with a failed and with an OK last
 * status and compare code, message and metadata. NextRetryDelay runs against mocked policies, so
 * each case dictates the policy's answers and also checks how often the policies are asked. The
 * sleeper tests record the delays passed through and the spans caught.
 */
#include "cloud/internal/retry_loop_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cloud/opentelemetry_options.h"
#include "testing/client/opentelemetry_matchers.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::_;
using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;
using ::testing::Return;
using ms = std::chrono::milliseconds;

// Answers are set per test, so combinations can be tried without waiting for a real deadline to
// pass.
class MockRetryPolicy : public RetryPolicy {
 public:
  MOCK_METHOD(bool, OnFailure, (Status const&), (override));
  MOCK_METHOD(bool, IsExhausted, (), (const, override));
  MOCK_METHOD(bool, IsPermanentFailure, (Status const&), (const, override));
  MOCK_METHOD(std::unique_ptr<RetryPolicy>, clone, (), (const, override));
};

// OnCompletion is the call that matters here: its count shows whether the backoff advanced.
class MockBackoffPolicy : public BackoffPolicy {
 public:
  MOCK_METHOD(std::unique_ptr<BackoffPolicy>, clone, (), (const, override));
  MOCK_METHOD(ms, OnCompletion, (), (override));
};

// The metadata holds one key that wrapping must overwrite ("stale") and one that it must leave
// alone ("keep"). Each call builds a new status, so a test may alter its copy.
Status LastError() {
  return Status(StatusCode::kNotFound, "no such table",
                ErrorInfo("NOT_FOUND", "svc.domain",
                          {{"kvtool-cpp.retry.function", "stale"},
                           {"keep", "me"}}));
}

// With a real last error, each function must keep the code, reason and domain and change only the
// message prefix and the retry keys.
TEST(RetryLoopErrorsTest, WrapLastError) {
  struct Case {
    std::string name;
    std::function<Status(Status, char const*)> f;
    std::string prefix;
    std::string reason;
    char const* on_entry;  // nullptr when the key must be absent
  } const cases[] = {
      {"non-idempotent", RetryLoopNonIdempotentError,
       "Error in non-idempotent operation: ", "non-idempotent", nullptr},
      {"permanent", RetryLoopPermanentError,
       "Permanent error, with a last message of ", "permanent-error",
       nullptr},
      {"exhausted", RetryLoopPolicyExhaustedError,
       "Retry policy exhausted, with a last message of ",
       "retry-policy-exhausted", "false"},
      {"cancelled", RetryLoopCancelled,
       "Retry loop cancelled, with a last message of ", "cancelled", nullptr},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto last = LastError();
    // The retry info and the payload are attached so that their absence from the result, checked
    // at the end of the loop, proves they were dropped.
    SetRetryInfo(last, RetryInfo(std::chrono::seconds(1)));
    SetPayload(last, "k", "v");
    auto const s = c.f(last, "GetDataset");
    EXPECT_EQ(s.code(), StatusCode::kNotFound);
    EXPECT_EQ(s.message(), c.prefix + "no such table");
    EXPECT_EQ(s.error_info().reason(), "NOT_FOUND");
    EXPECT_EQ(s.error_info().domain(), "svc.domain");
    auto const& md = s.error_info().metadata();
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.original-message",
                                  "no such table")));
    // The last error already had "stale" under this key, so this shows that the new value replaces
    // the old one.
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.function", "GetDataset")));
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    EXPECT_THAT(md, Contains(Pair("keep", "me")));
    if (c.on_entry) {
      EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.on-entry", c.on_entry)));
    } else {
      // Only the exhausted error sets this key; finding it elsewhere would blur the reasons for
      // stopping.
      EXPECT_THAT(md, Not(Contains(Pair("kvtool-cpp.retry.on-entry", _))));
    }
    EXPECT_EQ(GetRetryInfo(s), std::nullopt);
    EXPECT_EQ(GetPayload(s, "k"), std::nullopt);
  }
}

// With an OK last status there is no error to wrap, so these functions must make one with a code
// of their own.
TEST(RetryLoopErrorsTest, OkLastStatus) {
  struct Case {
    std::string name;
    std::function<Status(Status, char const*)> f;
    StatusCode code;
    std::string message;
    std::string reason;
    std::string function;
  } const cases[] = {
      {"permanent", RetryLoopPermanentError, StatusCode::kUnknown,
       "Retry policy treats kOk as permanent error", "permanent-error",
       "RetryLoopPermanentError"},
      {"exhausted", RetryLoopPolicyExhaustedError,
       StatusCode::kDeadlineExceeded,
       "Retry policy exhausted before first request attempt",
       "retry-policy-exhausted", "RetryLoopPolicyExhaustedError"},
      {"cancelled", RetryLoopCancelled, StatusCode::kCancelled,
       "Retry policy cancelled", "cancelled", "RetryLoopCancelled"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const s = c.f(Status(), "Loc");
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(s.message(), c.message);
    // The fresh error's reason is the name of its code, unlike a wrapped error, which keeps the
    // reason it came with.
    EXPECT_EQ(s.error_info().reason(), StatusCodeToString(c.code));
    EXPECT_EQ(s.error_info().domain(), "kvtool-cpp");
    auto const& md = s.error_info().metadata();
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.function", "Loc")));
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.retry.original-message", "")));
    // Expects the name of the function that built the error, so moving the error construction into
    // a common helper would break this check.
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.source.function", c.function)));
    EXPECT_THAT(md, Contains(Pair("kvtool-cpp.version", "v3.10.0")));
  }
  // Kept out of the table because this function hands an OK status back instead of making an
  // error.
  EXPECT_TRUE(RetryLoopNonIdempotentError(Status(), "Loc").ok());
  EXPECT_THAT(RetryLoopPolicyExhaustedError(Status(), "Loc")
                  .error_info()
                  .metadata(),
              Contains(Pair("kvtool-cpp.retry.on-entry", "true")));
}

// Compares whole statuses, so the flag must pick the function and nothing may be added on the way.
TEST(RetryLoopErrorsTest, FinalErrorChoosesByFlag) {
  EXPECT_EQ(RetryLoopFinalError(true, LastError(), "L"),
            RetryLoopPolicyExhaustedError(LastError(), "L"));
  EXPECT_EQ(RetryLoopFinalError(false, LastError(), "L"),
            RetryLoopPermanentError(LastError(), "L"));
}

struct DelayCase {
  std::string name;
  // The mocked answer of OnFailure; `exhausted` below is the answer of IsExhausted. They are set
  // separately and need not agree.
  bool on_failure;
  bool exhausted;
  Idempotency idempotency;
  bool server_retries;
  bool with_retry_info;
  // Whether OnCompletion must be called once or not at all. It is true even when the server's
  // delay is the one returned.
  bool expect_backoff;
  // Either a delay or the reason of the ending status.
  ms delay;
  // Empty means that a delay is expected; otherwise `delay` is not looked at.
  std::string reason;
};

// The telling rows are the server ones: "server delay wins" has a policy that refuses and a
// non-idempotent call, yet waits 1500 ms, while "server delay but exhausted" has a policy that
// agrees and still ends the loop.
TEST(NextRetryDelayTest, Decisions) {
  DelayCase const cases[] = {
      {"transient idempotent", true, false, Idempotency::kIdempotent, false,
       false, true, ms(42), ""},
      {"non-idempotent", true, false, Idempotency::kNonIdempotent, false,
       false, false, ms(0), "non-idempotent"},
      {"permanent", false, false, Idempotency::kIdempotent, false, false,
       false, ms(0), "permanent-error"},
      {"exhausted", false, true, Idempotency::kIdempotent, false, false,
       false, ms(0), "retry-policy-exhausted"},
      {"retry info ignored when off", true, false, Idempotency::kIdempotent,
       false, true, true, ms(42), ""},
      {"server delay wins", false, false, Idempotency::kNonIdempotent, true,
       true, true, ms(1500), ""},
      {"server delay but exhausted", true, true, Idempotency::kIdempotent,
       true, true, false, ms(0), "retry-policy-exhausted"},
      {"server retries without info", true, false, Idempotency::kIdempotent,
       true, false, true, ms(42), ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = Status(StatusCode::kUnavailable, "try again");
    if (c.with_retry_info) {
      // The 999 extra microseconds show truncation: the expected delay is 1500 ms, where rounding
      // would give 1501.
      SetRetryInfo(status, RetryInfo(std::chrono::microseconds(1500999)));
    }
    MockRetryPolicy retry;
    MockBackoffPolicy backoff;
    // OnFailure is asked exactly once, whatever the path.
    EXPECT_CALL(retry, OnFailure(status)).WillOnce(Return(c.on_failure));
    // Allows any number of calls, including none, because some paths return without asking.
    EXPECT_CALL(retry, IsExhausted()).WillRepeatedly(Return(c.exhausted));
    if (c.expect_backoff) {
      // In the "server delay wins" case this 42 is requested but discarded, which proves that the
      // backoff range advances anyway.
      EXPECT_CALL(backoff, OnCompletion()).WillOnce(Return(ms(42)));
    } else {
      EXPECT_CALL(backoff, OnCompletion()).Times(0);
    }
    auto const r = NextRetryDelay(status, "Loc", retry, backoff,
                                  c.idempotency, c.server_retries);
    if (c.reason.empty()) {
      ASSERT_TRUE(r.ok()) << r.status();
      EXPECT_EQ(*r, c.delay);
    } else {
      ASSERT_FALSE(r.ok());
      // Every ending in the table wraps the original failure, so its code must survive.
      EXPECT_EQ(r.status().code(), StatusCode::kUnavailable);
      EXPECT_THAT(r.status().error_info().metadata(),
                  Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    }
  }
}

// The non-idempotent error leaves OK as it is, so NextRetryDelay falls back to the permanent
// error, which turns OK into kUnknown.
TEST(NextRetryDelayTest, OkStatusOnNonIdempotentPathStillEndsLoop) {
  MockRetryPolicy retry;
  MockBackoffPolicy backoff;
  EXPECT_CALL(retry, OnFailure).WillOnce(Return(false));
  EXPECT_CALL(retry, IsExhausted()).WillRepeatedly(Return(false));
  auto const r = NextRetryDelay(Status(), "Loc", retry, backoff,
                                Idempotency::kNonIdempotent, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), StatusCode::kUnknown);
}

TEST(MakeBackoffSleeperTest, TracingOffReturnsSameSleeper) {
  testing_util::SpanCatcher catcher;
  std::vector<ms> calls;
  Sleeper original = [&calls](ms d) { calls.push_back(d); };
  // Tracing left unset must behave like tracing set to false.
  for (auto const& opts :
       {Options{}, Options{}.set<OpenTelemetryTracingOption>(false)}) {
    // Comparing target types works because a wrapping lambda would have a type of its own. The two
    // rounds each record 5 ms.
    auto sleeper = MakeBackoffSleeper(opts, original, "Backoff");
    // The very callable given, not a wrapper around it.
    EXPECT_EQ(sleeper.target_type(), original.target_type());
    sleeper(ms(5));
  }
  EXPECT_EQ(calls, (std::vector<ms>{ms(5), ms(5)}));
  EXPECT_TRUE(catcher.GetSpans().empty());
}

// A zero delay must still reach the inner sleeper but leave no span; a real delay makes exactly
// one.
TEST(MakeBackoffSleeperTest, TracingOnWrapsRealWaitsInSpan) {
  testing_util::SpanCatcher catcher;
  std::vector<ms> calls;
  auto sleeper = MakeBackoffSleeper(
      Options{}.set<OpenTelemetryTracingOption>(true),
      [&calls](ms d) { calls.push_back(d); }, "Backoff");
  sleeper(ms(0));
  // Checked before the second wait, so that the single span found at the end can only belong to
  // the 7 ms one.
  EXPECT_TRUE(catcher.GetSpans().empty());
  sleeper(ms(7));
  EXPECT_EQ(calls, (std::vector<ms>{ms(0), ms(7)}));
  EXPECT_THAT(catcher.GetSpans(),
              ::testing::ElementsAre(::testing::AllOf(
                  testing_util::SpanNamed("Backoff"),
                  testing_util::SpanKindIsClient())));
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
