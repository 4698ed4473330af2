// Retry policies: whether a retry loop may try again after a failure.
//
// `RetryPolicy` is the interface the loops use. `TraitBasedRetryPolicy`
// takes the permanent-failure test from a traits class supplied by each
// service, and `LimitedTimeRetryPolicy` allows retries of transient failures
// until a deadline counted from its creation. Loops clone the prototype held
// in the options for every call, so each call starts a fresh deadline.
// `ClientLimitedTimeRetryPolicy` gives each gRPC client its own named
// limited-time policy over its own retry-policy interface.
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

// The permanent-failure test the gRPC clients share: only UNAVAILABLE is
// retried.
struct UnavailableOnlyRetryTraits {
  static bool IsPermanentFailure(Status const& status) {
    return status.code() != StatusCode::kOk &&
           status.code() != StatusCode::kUnavailable;
  }
};

// A client's limited-time retry policy: `Base` is the client's retry-policy
// interface (derived from `RetryPolicy`); every answer comes from one
// `LimitedTimeRetryPolicy<Traits>`. A clone starts its deadline anew.
template <typename Base, typename Traits>
class ClientLimitedTimeRetryPolicy : public Base {
 public:
  explicit ClientLimitedTimeRetryPolicy(
      std::chrono::milliseconds maximum_duration)
      : impl_(maximum_duration) {}

  std::chrono::milliseconds maximum_duration() const {
    return impl_.maximum_duration();
  }
  bool OnFailure(Status const& status) override {
    return impl_.OnFailure(status);
  }
  bool IsExhausted() const override { return impl_.IsExhausted(); }
  bool IsPermanentFailure(Status const& status) const override {
    return impl_.IsPermanentFailure(status);
  }
  std::unique_ptr<RetryPolicy> clone() const override {
    return std::make_unique<ClientLimitedTimeRetryPolicy>(maximum_duration());
  }

 private:
  LimitedTimeRetryPolicy<Traits> impl_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_RETRY_POLICY_H
