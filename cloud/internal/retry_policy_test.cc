/*
 * Checks time-limited retry policies under two sets of traits, plus the time addition that must
 * not overflow. Policies with 60000 ms show how status codes are classified while budget remains;
 * policies with 0 ms show that a passed deadline overrides the code. Cloning must keep the
 * duration but start a new deadline. Where a table calls both OnFailure and IsPermanentFailure, it
 * expects opposite answers.
 */
#include "cloud/internal/retry_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ms = std::chrono::milliseconds;

// Like the REST dataset service: only RESOURCE_EXHAUSTED and UNAVAILABLE are
// transient.
struct TestTraits {
  // Any code outside the two listed counts as permanent, OK included, which is why the kOk row
  // below expects no retry.
  static bool IsPermanentFailure(Status const& s) {
    return s.code() != StatusCode::kResourceExhausted &&
           s.code() != StatusCode::kUnavailable;
  }
};
using TestPolicy = LimitedTimeRetryPolicy<TestTraits>;

TEST(LimitedTimeRetryPolicyTest, OnFailureByCode) {
  struct Case {
    StatusCode code;
    bool expected;
  } const cases[] = {
      {StatusCode::kUnavailable, true},
      {StatusCode::kResourceExhausted, true},
      {StatusCode::kNotFound, false},
      {StatusCode::kDeadlineExceeded, false},
      {StatusCode::kOk, false},
  };
  TestPolicy policy(ms(60000));
  for (auto const& c : cases) {
    SCOPED_TRACE(StatusCodeToString(c.code));
    Status const s(c.code, "m");
    EXPECT_EQ(policy.OnFailure(s), c.expected);
    EXPECT_EQ(policy.IsPermanentFailure(s), !c.expected);
  }
  // Refusing permanent codes does not exhaust the policy: exhaustion depends on the deadline, and
  // 60000 ms leaves ample time for the loop.
  EXPECT_FALSE(policy.IsExhausted());
}

TEST(LimitedTimeRetryPolicyTest, ExpiredDeadline) {
  // With a 0 ms budget the deadline has passed by the first check, so even the retryable
  // UNAVAILABLE is refused.
  TestPolicy policy(ms(0));
  EXPECT_TRUE(policy.IsExhausted());
  EXPECT_FALSE(policy.OnFailure(Status(StatusCode::kUnavailable, "m")));
}

TEST(LimitedTimeRetryPolicyTest, CloneCountsDeadlineFromCloning) {
  TestPolicy policy(ms(100));
  // Wait for the policy's own deadline to pass, however long that takes.
  while (!policy.IsExhausted()) std::this_thread::yield();
  // The clone's deadline is the moment of cloning plus 100 ms. Copying the old deadline instead
  // would make the clone exhausted at once.
  auto clone = policy.clone();
  EXPECT_FALSE(clone->IsExhausted());
  auto const* typed = dynamic_cast<TestPolicy const*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->maximum_duration(), ms(100));
  EXPECT_GT(typed->deadline(), policy.deadline());
}

TEST(LimitedTimeRetryPolicyTest, HugeDurationSaturates) {
  // Now plus ms::max() lies beyond what the clock can represent, so the deadline must stop at the
  // maximum rather than wrap into the past.
  TestPolicy policy(ms::max());
  EXPECT_EQ(policy.deadline(), std::chrono::system_clock::time_point::max());
  EXPECT_FALSE(policy.IsExhausted());
  TestPolicy negative(ms::min());
  EXPECT_TRUE(negative.IsExhausted());
}

TEST(SaturatingAddTest, Limits) {
  using tp = std::chrono::system_clock::time_point;
  auto const now = std::chrono::system_clock::now();
  EXPECT_EQ(SaturatingAdd(now, ms(5)), now + ms(5));
  EXPECT_EQ(SaturatingAdd(now, std::chrono::hours::max()), tp::max());
  EXPECT_EQ(SaturatingAdd(now, std::chrono::hours::min()), tp::min());
  // The start is valid but only 1 ns below the maximum, so adding 1 ms must clamp.
  EXPECT_EQ(SaturatingAdd(tp::max() - std::chrono::nanoseconds(1), ms(1)),
            tp::max());
  EXPECT_EQ(SaturatingAdd(tp::min(), -ms(1)), tp::min());
}

// A client's own policy interface, as each gRPC client declares one.
class ClientRetryPolicy : public RetryPolicy {};
using ClientPolicy =
    ClientLimitedTimeRetryPolicy<ClientRetryPolicy, UnavailableOnlyRetryTraits>;

TEST(ClientLimitedTimeRetryPolicyTest, RetriesOnlyUnavailableWithinBudget) {
  struct Case {
    StatusCode code;
    bool permanent;
  } const cases[] = {
      {StatusCode::kUnavailable, false},     {StatusCode::kOk, false},
      {StatusCode::kResourceExhausted, true}, {StatusCode::kNotFound, true},
      {StatusCode::kPermissionDenied, true}, {StatusCode::kDeadlineExceeded, true},
  };
  ClientPolicy policy(ms(60000));
  for (auto const& c : cases) {
    SCOPED_TRACE(StatusCodeToString(c.code));
    Status const s(c.code, "m");
    EXPECT_EQ(policy.IsPermanentFailure(s), c.permanent);
    // These traits do not class OK as permanent, unlike TestTraits, and OnFailure is asked here
    // only about real failures.
    if (c.code != StatusCode::kOk) {
      EXPECT_EQ(policy.OnFailure(s), !c.permanent);
    }
  }
  EXPECT_FALSE(policy.IsExhausted());
  EXPECT_EQ(policy.maximum_duration(), ms(60000));
}

TEST(ClientLimitedTimeRetryPolicyTest, CloneKeepsTypeAndDurationWithFreshBudget) {
  ClientPolicy spent(ms(0));
  EXPECT_TRUE(spent.IsExhausted());
  EXPECT_FALSE(spent.OnFailure(Status(StatusCode::kUnavailable, "m")));
  auto clone = ClientPolicy(ms(60000)).clone();
  auto* typed = dynamic_cast<ClientPolicy*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->maximum_duration(), ms(60000));
  EXPECT_FALSE(typed->IsExhausted());
  EXPECT_NE(dynamic_cast<ClientRetryPolicy*>(clone.get()), nullptr);
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
