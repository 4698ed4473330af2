// Retry and backoff policies for tests, so a test knows exactly how many
// attempts and sleeps a loop makes: `CountingRetryPolicy` retries
// UNAVAILABLE (and OK, the status of a poll of an unfinished operation) a
// fixed number of times and treats every other status as permanent;
// `TraitCountingRetryPolicy` takes the permanent failures from a traits
// class; `SteppingBackoff` hands out 10 ms, 20 ms, 30 ms, ...
#ifndef KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H
#define KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H

#include <chrono>
#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace testing_util {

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

// Exhausted once it has seen `limit` transient failures.
template <typename Traits>
class TraitCountingRetryPolicy : public internal::TraitBasedRetryPolicy<Traits> {
 public:
  explicit TraitCountingRetryPolicy(int limit) : limit_(limit) {}
  bool IsExhausted() const override { return failures_ >= limit_; }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<TraitCountingRetryPolicy>(limit_);
  }

 protected:
  void OnFailureImpl() override { ++failures_; }

 private:
  int limit_;
  int failures_ = 0;
};

class SteppingBackoff : public internal::BackoffPolicy {
 public:
  std::unique_ptr<internal::BackoffPolicy> clone() const override {
    return std::make_unique<SteppingBackoff>();
  }
  std::chrono::milliseconds OnCompletion() override {
    return std::chrono::milliseconds(10 * ++n_);
  }

 private:
  int n_ = 0;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H
