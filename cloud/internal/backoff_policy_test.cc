/*
 * Tests the retry delays through the ranges they must fall in, since the generator seeds itself
 * and exact values cannot be predicted. Where a range shrinks to one point or the result
 * saturates, the exact delay is checked instead. Other tests cover rejected settings and the fresh
 * state of clones and copies.
 */
#include "cloud/internal/backoff_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {
namespace cloud {
namespace internal {
namespace {

using ms = std::chrono::milliseconds;
using us = std::chrono::microseconds;

TEST(ExponentialBackoffPolicyTest, DelaysGrowThenSettle) {
  struct Range {
    // Number of the delay, counted from 1. Gaps are allowed: the step from 10 to 20 draws ten
    // delays and checks the last.
    int index;
    ms lo;
    ms hi;  // exclusive
  } const ranges[] = {
      {1, ms(1000), ms(2000)},     {2, ms(2000), ms(4000)},
      {3, ms(4000), ms(8000)},     {4, ms(8000), ms(16000)},
      {5, ms(16000), ms(32000)},   {6, ms(32000), ms(64000)},
      {7, ms(64000), ms(128000)},  {8, ms(128000), ms(256000)},
      {9, ms(150000), ms(300000)}, {10, ms(150000), ms(300000)},
      {20, ms(150000), ms(300000)},
  };
  // Repeat to exercise the random draws, each with a fresh generator.
  for (int round = 0; round != 20; ++round) {
    // The settled range follows from these values: 300000 / 2.0 = 150000 ms up to 300000 ms,
    // reached at delay 9 because delay 8 still starts at 128000.
    ExponentialBackoffPolicy prototype(ms(1000), ms(300000), 2.0);
    auto policy = prototype.clone();
    int index = 0;
    for (auto const& r : ranges) {
      ms delay{};
      while (index < r.index) {
        delay = policy->OnCompletion();
        ++index;
      }
      EXPECT_GE(delay, r.lo) << "delay #" << r.index;
      EXPECT_LT(delay, r.hi) << "delay #" << r.index;
    }
  }
}

TEST(ExponentialBackoffPolicyTest, MaximumEqualToMinimumIsExact) {
  ExponentialBackoffPolicy policy(ms(100), ms(100), 2.0);
  // The first range would be 100 to 200 ms. The end is capped at 100, and the start stays at 100
  // because 100 / 2 lies below the minimum, so every draw gives 100.
  for (int i = 0; i != 10; ++i) EXPECT_EQ(policy.OnCompletion(), ms(100));
}

TEST(ExponentialBackoffPolicyTest, CloneRestartsRange) {
  ExponentialBackoffPolicy policy(ms(10), ms(100000), 2.0);
  // Ten draws move the next range to 10240 to 20480 ms, far from the 10 to 20 ms a fresh clone has
  // to use.
  for (int i = 0; i != 10; ++i) (void)policy.OnCompletion();
  auto clone = policy.clone();
  auto const first = clone->OnCompletion();
  EXPECT_GE(first, ms(10));
  EXPECT_LT(first, ms(20));
}

TEST(ExponentialBackoffPolicyTest, MicrosecondParametersAndAccessors) {
  ExponentialBackoffPolicy policy(us(1000), us(3000), us(10000), 1.5, 2.5);
  EXPECT_DOUBLE_EQ(policy.minimum_delay_us(), 1000.0);
  EXPECT_DOUBLE_EQ(policy.initial_delay_upper_bound_us(), 3000.0);
  EXPECT_DOUBLE_EQ(policy.maximum_delay_us(), 10000.0);
  EXPECT_DOUBLE_EQ(policy.scaling_lower_bound(), 1.5);
  EXPECT_DOUBLE_EQ(policy.scaling_upper_bound(), 2.5);
  // The draw lies between 1000 and 3000 us and is truncated to whole milliseconds, so 1 or 2 ms
  // comes out.
  auto const d = policy.OnCompletion();
  EXPECT_GE(d, ms(1));
  EXPECT_LT(d, ms(3));
}

TEST(ExponentialBackoffPolicyTest, HugeMaximumSaturatesInsteadOfOverflowing) {
  // Microsecond values far beyond a millisecond count's range.
  ExponentialBackoffPolicy policy(1e25, 2e25, 1e300, 2.0, 4.0);
  // Even the lowest possible draw, 1e25 us, is 1e22 ms, while a 64-bit count ends near 9.2e18.
  EXPECT_EQ(policy.OnCompletion(), ms::max());
}

TEST(ExponentialBackoffPolicyTest, ConstructorRejectsBadParameters) {
  struct Case {
    std::string name;
    double minimum_us, initial_upper_us, maximum_us, lower, upper;
    // Exact text, because it shows which check fired. Scaling 0.5 also breaks both factor rules,
    // but its upper bound of 500 lies below the minimum of 1000 and that check comes first.
    std::string expected;
  } const cases[] = {
      {"three-value scaling 1.0", 1000, 1000, 5000, 1.0, 1.0,
       "scaling upper bound factor must be > 1.0"},
      {"three-value scaling 0.5", 1000, 500, 5000, 0.5, 0.5,
       "initial delay upper bound must be >= minimum delay"},
      {"lower below one", 1000, 2000, 5000, 0.5, 2.0,
       "scaling lower bound factor must be >= 1.0"},
      {"lower above upper", 1000, 2000, 5000, 3.0, 2.0,
       "scaling lower bound must be <= scaling upper bound"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ExponentialBackoffPolicy p(c.minimum_us, c.initial_upper_us,
                                 c.maximum_us, c.lower, c.upper);
      // Reached only when the constructor accepts the bad settings.
      ADD_FAILURE() << "expected an exception";
    } catch (std::invalid_argument const& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  // The duration forms check the same way.
  EXPECT_THROW(ExponentialBackoffPolicy(ms(10), ms(100), 1.0),
               std::invalid_argument);
  EXPECT_THROW(ExponentialBackoffPolicy(ms(10), ms(100), 0.5),
               std::invalid_argument);
  // A maximum below the minimum is accepted, and a lower factor of exactly 1.0 is within bounds.
  EXPECT_NO_THROW(ExponentialBackoffPolicy(ms(10), ms(20), ms(5), 1.0, 2.0));
}

// A copy starts fresh: the first delay range again, and a generator of its
// own, so that two copies do not draw the same jitter.
TEST(ExponentialBackoffPolicyTest, CopiesStartFresh) {
  ExponentialBackoffPolicy original(ms(1), ms(4000), ms(100000), 2.0, 2.0);
  // Moves the original on to a range of 32 to 100000 ms, so a copy that kept the current range
  // would very likely fail the 4000 ms check on its first delay.
  for (int i = 0; i != 5; ++i) original.OnCompletion();
  ExponentialBackoffPolicy a(original);
  // Built with different settings throughout, so the assignment has to replace them.
  ExponentialBackoffPolicy b(ms(7), ms(8), ms(9), 1.5, 1.5);
  b = original;
  std::vector<ms> from_a, from_b;
  for (int i = 0; i != 8; ++i) {
    auto const first_a = a.OnCompletion();
    auto const first_b = b.OnCompletion();
    if (i == 0) {
      EXPECT_LT(first_a, ms(4000));
      EXPECT_LT(first_b, ms(4000));
    }
    from_a.push_back(first_a);
    from_b.push_back(first_b);
  }
  // Whole sequences are compared because single delays, cut to milliseconds, can coincide by
  // chance; eight matches in a row from separate generators are very unlikely.
  EXPECT_NE(from_a, from_b);
  EXPECT_EQ(b.maximum_delay_us(), original.maximum_delay_us());
}

TEST(MakeDefaultPRNGTest, GeneratorsDiffer) {
  auto a = MakeDefaultPRNG();
  auto b = MakeDefaultPRNG();
  EXPECT_NE(a(), b());
}

}  // namespace
}  // namespace internal
}  // namespace cloud
}  // namespace korvel
