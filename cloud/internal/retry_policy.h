// Retry policies: whether a retry loop may try again after a failure.
//
// `RetryPolicy` is the interface the loops use. `TraitBasedRetryPolicy`
// takes the permanent-failure test from a traits class supplied by each
// service, and `LimitedTimeRetryPolicy` allows retries of transient failures
// until a deadline counted from its creation. Loops clone the prototype held
// in the options for every call, so each call starts a fresh deadline.
#ifndef KORVEL_CLOUD_INTERNAL_RETRY_POLICY_H
#define KORVEL_CLOUD_INTERNAL_RETRY_POLICY_H

#include <chrono>
#include <memory>

#include "cloud/internal/time_utils.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {

class RetryPolicy {
 public:
  virtual ~RetryPolicy() = default;
  // True when the loop may try again after `status`.
  virtual bool OnFailure(Status const& status) = 0;
  // True when no further attempt is allowed.
  virtual bool IsExhausted() const = 0;
  virtual bool IsPermanentFailure(Status const& status) const = 0;
  // A policy with the same settings and fresh state.
  virtual std::unique_ptr<RetryPolicy> clone() const = 0;
};

namespace internal {

// `Traits` provides `static bool IsPermanentFailure(Status const&)`.
template <typename Traits>
class TraitBasedRetryPolicy : public RetryPolicy {
 public:
  bool OnFailure(Status const& status) override {
    if (Traits::IsPermanentFailure(status)) return false;
    OnFailureImpl();
    return !this->IsExhausted();
  }
  bool IsPermanentFailure(Status const& status) const override {
    return Traits::IsPermanentFailure(status);
  }

 protected:
  // Called for every failure that is not permanent.
  virtual void OnFailureImpl() = 0;
};

template <typename Traits>
class LimitedTimeRetryPolicy : public TraitBasedRetryPolicy<Traits> {
 public:
  explicit LimitedTimeRetryPolicy(std::chrono::milliseconds maximum_duration)
      : maximum_duration_(maximum_duration),
        deadline_(SaturatingAdd(std::chrono::system_clock::now(),
                                maximum_duration)) {}

  std::chrono::milliseconds maximum_duration() const {
    return maximum_duration_;
  }
  std::chrono::system_clock::time_point deadline() const { return deadline_; }

  bool IsExhausted() const override {
    return std::chrono::system_clock::now() >= deadline_;
  }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<LimitedTimeRetryPolicy>(maximum_duration_);
  }

 protected:
  void OnFailureImpl() override {}

 private:
  std::chrono::milliseconds maximum_duration_;
  std::chrono::system_clock::time_point deadline_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_RETRY_POLICY_H
