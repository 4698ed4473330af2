/*
 * Runs the retry loop against scripted calls and checks the attempts made, the delays asked for
 * and the error that comes back. The runs go through `RetryLoopWithContext` with `FakeContext`, so
 * no transport is needed, and the lambda passed as the call decides each answer. The policy says
 * when to stop, the backoff gives the delay, and a test's sleeper records or shortens it. Endings
 * that share a status code are told apart by the `kvtool-cpp.retry.reason` metadata.
 */
#include "cloud/internal/rest_retry_loop.h"
#include "testing/client/counting_retry_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Pair;
using ms = std::chrono::milliseconds;

// Marks the call's options, to prove that they reach both the context and the call.
struct TagOption {
  using Type = std::string;
};

// Among failures only UNAVAILABLE and RESOURCE_EXHAUSTED are transient here, so NOT_FOUND ends a
// loop whose policy still has room.
struct TestTraits {
  static bool IsPermanentFailure(Status const& s) {
    return s.code() != StatusCode::kUnavailable &&
           s.code() != StatusCode::kResourceExhausted;
  }
};

using CountingRetryPolicy = testing_util::TraitCountingRetryPolicy<TestTraits>;
using testing_util::SteppingBackoff;

// A per-call context as the loop builds it: from a copy of the options.
struct FakeContext {
  explicit FakeContext(Options o) : options(std::move(o)) {}
  Options options;
  // Raised by the call; a value above zero on entry would mean that a context was reused.
  int uses = 0;
};

Status Unavailable() { return Status(StatusCode::kUnavailable, "try later"); }
Status NotFound() { return Status(StatusCode::kNotFound, "no such thing"); }

TEST(RestRetryLoopTest, Outcomes) {
  struct Case {
    std::string name;
    std::unique_ptr<RetryPolicy> policy;
    Idempotency idempotency;
    std::vector<StatusOr<int>> answers;
    StatusCode code;
    std::string message;   // prefix of the final message ("" for success)
    std::string reason;    // "kvtool-cpp.retry.reason"
    int attempts;
    std::vector<ms> sleeps;
  };
  // Filled by `push_back` because a case owns its policy through a `unique_ptr`: it can be moved,
  // but an initializer list would have to copy it.
  std::vector<Case> cases;
  cases.push_back({"transient then success",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent,
                   {Unavailable(), 42},
                   StatusCode::kOk, "", "", 2, {ms(10)}});
  // Two failures but one sleep: the second failure uses up the policy, and the loop leaves before
  // it asks for another delay.
  cases.push_back({"exhausted after attempts",
                   std::make_unique<CountingRetryPolicy>(2),
                   Idempotency::kIdempotent,
                   {Unavailable(), Unavailable()},
                   StatusCode::kUnavailable,
                   "Retry policy exhausted, with a last message of try later",
                   "retry-policy-exhausted", 2, {ms(10)}});
  // The policy refuses this failure while not yet exhausted, which is what separates this reason
  // from exhaustion.
  cases.push_back({"permanent error",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kIdempotent,
                   {NotFound()},
                   StatusCode::kNotFound,
                   "Permanent error, with a last message of no such thing",
                   "permanent-error", 1, {}});
  // Even a transient error under a policy with room left ends here, as the loop checks idempotency
  // before it consults the policy.
  cases.push_back({"non-idempotent is sent once",
                   std::make_unique<CountingRetryPolicy>(5),
                   Idempotency::kNonIdempotent,
                   {Unavailable()},
                   StatusCode::kUnavailable,
                   "Error in non-idempotent operation: try later",
                   "non-idempotent", 1, {}});
  // A time limit of zero is spent at once, so the script is empty and no attempt may happen.
  cases.push_back({"exhausted before the first attempt",
                   std::make_unique<LimitedTimeRetryPolicy<TestTraits>>(ms(0)),
                   Idempotency::kIdempotent,
                   {},
                   StatusCode::kDeadlineExceeded,
                   "Retry policy exhausted before first request attempt",
                   "retry-policy-exhausted", 0, {}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    int attempts = 0;
    std::vector<ms> sleeps;
    auto call = [&](FakeContext& context, Options const& options,
                    int const& request) -> StatusOr<int> {
      EXPECT_EQ(context.uses++, 0);  // every attempt has a fresh context
      EXPECT_EQ(context.options.get<TagOption>(), "call");
      EXPECT_EQ(options.get<TagOption>(), "call");
      EXPECT_EQ(request, 7);
      auto const i = static_cast<std::size_t>(attempts++);
      if (i < c.answers.size()) return c.answers[i];
      // An extra attempt fails the test, and the permanent NOT_FOUND then stops the loop instead
      // of letting it run on.
      ADD_FAILURE() << "attempt past the script";
      return NotFound();
    };
    auto result = RetryLoopWithContext<FakeContext>(
        std::move(c.policy), std::make_unique<SteppingBackoff>(),
        c.idempotency, call, Options{}.set<TagOption>("call"), 7, "GetThing",
        [&](ms d) { sleeps.push_back(d); });
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_THAT(sleeps, ElementsAreArray(c.sleeps));
    if (c.code == StatusCode::kOk) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(*result, 42);
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.status().code(), c.code);
    EXPECT_THAT(result.status().message(), HasSubstr(c.message));
    auto const& metadata = result.status().error_info().metadata();
    EXPECT_THAT(metadata, Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    EXPECT_THAT(metadata,
                Contains(Pair("kvtool-cpp.retry.function", "GetThing")));
  }
}

TEST(RestRetryLoopTest, DefaultSleeperRuns) {
  // A zero backoff keeps the blocking default sleeper from waiting.
  class ZeroBackoff : public BackoffPolicy {
   public:
    std::unique_ptr<BackoffPolicy> clone() const override {
      return std::make_unique<ZeroBackoff>();
    }
    ms OnCompletion() override { return ms(0); }
  };
  int attempts = 0;
  auto result = RetryLoopWithContext<FakeContext>(
      std::make_unique<CountingRetryPolicy>(5), std::make_unique<ZeroBackoff>(),
      Idempotency::kIdempotent,
      [&](FakeContext&, Options const&, int const&) -> StatusOr<int> {
        // The first two attempts fail and the third succeeds, so the loop sleeps twice; with no
        // sleeper passed, that is `SleepFor`.
        if (attempts++ < 2) return Unavailable();
        return 1;
      },
      Options{}, 0, "GetThing");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(attempts, 3);
}

Status UnreachableFailure() {
  return TransferFailureStatus(CURLE_COULDNT_CONNECT,
                               "https://127.0.0.1:9/v2/projects/p/queries",
                               "PerformWork");
}

// Attempts that all fail to reach the service end after the unreachable
// limit, naming the endpoint; one answer of the service lifts the limit.
TEST(RestRetryLoopTest, UnreachableServiceEndsAfterTheLimit) {
  struct Case {
    std::string name;
    bool one_reached;
    StatusCode code;
    std::string reason;
  };
  Case const cases[] = {
      {"never reached", false, StatusCode::kUnavailable, "unreachable"},
      {"reached once", true, StatusCode::kUnavailable,
       "retry-policy-exhausted"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    int attempts = 0;
    // With a limit of 1 ms the delay is cut to the time left, so a service never reached ends the
    // loop early. In the other row the first answer lifts the limit and the policy's count of 50
    // decides; the sleeper caps each delay at 2 ms to keep that short.
    auto result = RetryLoopWithContext<FakeContext>(
        std::make_unique<CountingRetryPolicy>(50),
        std::make_unique<SteppingBackoff>(), Idempotency::kIdempotent,
        [&](FakeContext&, Options const&, int const&) -> StatusOr<int> {
          // With `one_reached` set, this increment and the one below both run on later calls, so
          // `attempts` is then no plain count; only the other row checks it.
          if (c.one_reached && attempts++ == 0) return Unavailable();
          ++attempts;
          return UnreachableFailure();
        },
        Options{}.set<UnreachableRetryLimitOption>(ms(1)), 0, "GetThing",
        [](ms d) { std::this_thread::sleep_for((std::min)(d, ms(2))); });
    EXPECT_EQ(result.status().code(), c.code);
    // Both rows end on the same unreachable error, so this text matches in both and the reason
    // shows which rule ended the loop.
    EXPECT_THAT(result.status().message(),
                HasSubstr("Cannot reach the service at https://127.0.0.1:9"));
    EXPECT_THAT(result.status().error_info().metadata(),
                Contains(Pair("kvtool-cpp.retry.reason", c.reason)));
    if (!c.one_reached) {
      EXPECT_LT(attempts, 50);
    }
  }
}

// A cancelled or expired control stops the loop before an attempt and
// wakes its sleep; the last error stays in the message.
TEST(RestRetryLoopTest, CallControlStopsTheLoop) {
  // The deadline passed 1 ms ago, so the check before the first attempt stops the loop and the
  // call never runs.
  auto expired = std::make_shared<CallControl>(
      CallControl::Clock::now() - ms(1), "The query timeout has expired",
      "query");
  int attempts = 0;
  auto result = RetryLoopWithContext<FakeContext>(
      std::make_unique<CountingRetryPolicy>(5),
      std::make_unique<SteppingBackoff>(), Idempotency::kIdempotent,
      [&](FakeContext&, Options const&, int const&) -> StatusOr<int> {
        ++attempts;
        return 1;
      },
      Options{}.set<CallControlOption>(expired), 0, "GetThing");
  EXPECT_TRUE(IsCallDeadlineExpired(result.status()));
  EXPECT_EQ(attempts, 0);

  auto control = std::make_shared<CallControl>();
  class LongBackoff : public BackoffPolicy {
   public:
    std::unique_ptr<BackoffPolicy> clone() const override {
      return std::make_unique<LongBackoff>();
    }
    ms OnCompletion() override { return std::chrono::hours(1); }
  };
  attempts = 0;
  result = RetryLoopWithContext<FakeContext>(
      std::make_unique<CountingRetryPolicy>(5), std::make_unique<LongBackoff>(),
      Idempotency::kIdempotent,
      [&](FakeContext&, Options const&, int const&) -> StatusOr<int> {
        ++attempts;
        control->Cancel();  // the sleep that follows must not wait an hour
        // A plain UNAVAILABLE, not a cancelled status, lets the loop go on to its wait, and it is
        // the wait that must notice the cancel.
        return Unavailable();
      },
      Options{}.set<CallControlOption>(control), 0, "GetThing");
  EXPECT_TRUE(IsCallCancelled(result.status()));
  EXPECT_THAT(result.status().message(), HasSubstr("try later"));
  EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
