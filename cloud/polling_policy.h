// Polling policies of long-running operations.
//
// A `PollingPolicy` answers two questions for the polling loop: whether
// polling may go on after a poll that did not end the operation (given the
// poll's status, OK for an operation that is merely not done yet), and how
// long to wait before the next poll. `GenericPollingPolicy` answers the
// first with a retry policy and the second with a backoff policy; each clone
// starts a fresh time budget and a fresh backoff sequence.
#ifndef KORVEL_CLOUD_POLLING_POLICY_H
#define KORVEL_CLOUD_POLLING_POLICY_H

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/status.h"

#include <chrono>
#include <memory>
#include <utility>

namespace korvel {
namespace cloud {

class PollingPolicy {
 public:
  virtual ~PollingPolicy() = default;
  // A policy with the same settings and fresh state.
  virtual std::unique_ptr<PollingPolicy> clone() const = 0;
  // True when polling may go on after a poll that ended with `status`.
  virtual bool OnFailure(Status const& status) = 0;
  // The wait before the next poll.
  virtual std::chrono::milliseconds WaitPeriod() = 0;
};

template <typename Retry = RetryPolicy, typename Backoff = internal::BackoffPolicy>
class GenericPollingPolicy : public PollingPolicy {
 public:
  GenericPollingPolicy(std::shared_ptr<Retry const> retry_prototype,
                       std::shared_ptr<Backoff const> backoff_prototype)
      : retry_prototype_(std::move(retry_prototype)),
        backoff_prototype_(std::move(backoff_prototype)),
        retry_(retry_prototype_->clone()),
        backoff_(backoff_prototype_->clone()) {}

  GenericPollingPolicy(Retry const& retry, Backoff const& backoff)
      : GenericPollingPolicy(std::shared_ptr<Retry const>(retry.clone()),
                             std::shared_ptr<Backoff const>(backoff.clone())) {}

  std::unique_ptr<PollingPolicy> clone() const override {
    return std::make_unique<GenericPollingPolicy>(retry_prototype_,
                                                  backoff_prototype_);
  }

  bool OnFailure(Status const& status) override {
    return retry_->OnFailure(status);
  }

  std::chrono::milliseconds WaitPeriod() override {
    return backoff_->OnCompletion();
  }

 private:
  std::shared_ptr<Retry const> retry_prototype_;
  std::shared_ptr<Backoff const> backoff_prototype_;
  decltype(std::declval<Retry const&>().clone()) retry_;
  decltype(std::declval<Backoff const&>().clone()) backoff_;
};

}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_POLLING_POLICY_H
