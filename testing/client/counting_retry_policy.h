// A retry policy for tests that retries UNAVAILABLE (and OK, the status of a
// poll of an unfinished operation) a fixed number of times and treats every
// other status as permanent, so a test knows exactly how many attempts and
// sleeps a loop makes.
#ifndef KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H
#define KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H

#include <memory>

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

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_COUNTING_RETRY_POLICY_H
