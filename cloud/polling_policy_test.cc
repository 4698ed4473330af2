#include "cloud/polling_policy.h"

#include <gmock/gmock.h>

#include <vector>

namespace korvel {
namespace cloud {
namespace {

// Retries UNAVAILABLE (and OK, the status of a poll of an operation that is
// not done) a fixed number of times; everything else is permanent.
class CountingRetryPolicy : public RetryPolicy {
 public:
  explicit CountingRetryPolicy(int max_failures) : max_failures_(max_failures) {}
  bool OnFailure(Status const& status) override {
    if (IsPermanentFailure(status)) return false;
    ++failures_;
    return !IsExhausted();
  }
  bool IsExhausted() const override { return failures_ > max_failures_; }
  bool IsPermanentFailure(Status const& status) const override {
    return !status.ok() && status.code() != StatusCode::kUnavailable;
  }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<CountingRetryPolicy>(max_failures_);
  }

 private:
  int max_failures_;
  int failures_ = 0;
};

// Delays of 1, 2, 3, ... ms, restarting with each clone.
class StepBackoffPolicy : public internal::BackoffPolicy {
 public:
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<StepBackoffPolicy>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(++step_);
  }

 private:
  int step_ = 0;
};

TEST(GenericPollingPolicyTest, AsksRetryAndBackoffClones) {
  GenericPollingPolicy<> policy(CountingRetryPolicy(2), StepBackoffPolicy());
  std::vector<bool> answers;
  answers.push_back(policy.OnFailure(Status{}));
  answers.push_back(policy.OnFailure(Status(StatusCode::kUnavailable, "try")));
  answers.push_back(policy.OnFailure(Status{}));
  EXPECT_THAT(answers, ::testing::ElementsAre(true, true, false));
  EXPECT_FALSE(policy.OnFailure(Status(StatusCode::kPermissionDenied, "no")));
  EXPECT_EQ(policy.WaitPeriod(), std::chrono::milliseconds(1));
  EXPECT_EQ(policy.WaitPeriod(), std::chrono::milliseconds(2));
}

TEST(GenericPollingPolicyTest, CloneStartsFresh) {
  GenericPollingPolicy<> policy(CountingRetryPolicy(1), StepBackoffPolicy());
  policy.OnFailure(Status{});
  policy.OnFailure(Status{});
  policy.WaitPeriod();
  policy.WaitPeriod();
  auto clone = policy.clone();
  EXPECT_TRUE(clone->OnFailure(Status{}));
  EXPECT_EQ(clone->WaitPeriod(), std::chrono::milliseconds(1));
  // The original keeps its own state.
  EXPECT_EQ(policy.WaitPeriod(), std::chrono::milliseconds(3));
}

TEST(GenericPollingPolicyTest, WorksWithExponentialBackoff) {
  GenericPollingPolicy<> policy(
      CountingRetryPolicy(5),
      internal::ExponentialBackoffPolicy(std::chrono::milliseconds(10),
                               std::chrono::milliseconds(20),
                               std::chrono::milliseconds(100), 2.0, 2.0));
  auto first = policy.WaitPeriod();
  EXPECT_GE(first, std::chrono::milliseconds(10));
  EXPECT_LT(first, std::chrono::milliseconds(20));
}

}  // namespace
}  // namespace cloud
}  // namespace korvel
