// A steady clock that moves only when told, and a sleeper that records each
// wait and moves that clock by it instead of blocking. Tests of code that
// waits run in no time and see exactly which waits were asked for.
#ifndef KORVEL_TESTING_CLIENT_FAKE_STEADY_CLOCK_H
#define KORVEL_TESTING_CLIENT_FAKE_STEADY_CLOCK_H

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "cloud/internal/clock.h"

namespace korvel {
namespace cloud {
namespace testing_util {

class FakeSteadyClock : public internal::SteadyClock {
 public:
  time_point Now() const override {
    std::lock_guard<std::mutex> lock(mu_);
    return now_;
  }
  void Advance(duration d) {
    std::lock_guard<std::mutex> lock(mu_);
    now_ += d;
  }

 private:
  mutable std::mutex mu_;
  time_point now_{};  // the clock's epoch
};

// Copies share one record. Usable as an `internal::Sleeper`.
class RecordingSleeper {
 public:
  explicit RecordingSleeper(std::shared_ptr<FakeSteadyClock> clock =
                                std::make_shared<FakeSteadyClock>())
      : state_(std::make_shared<State>()), clock_(std::move(clock)) {}

  void operator()(std::chrono::milliseconds d) const {
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      state_->sleeps.push_back(d);
    }
    clock_->Advance(d);
  }

  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->sleeps;
  }
  const std::shared_ptr<FakeSteadyClock>& clock() const { return clock_; }

 private:
  struct State {
    std::mutex mu;
    std::vector<std::chrono::milliseconds> sleeps;
  };
  std::shared_ptr<State> state_;
  std::shared_ptr<FakeSteadyClock> clock_;
};

}  // namespace testing_util
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_CLIENT_FAKE_STEADY_CLOCK_H
