// Backoff policies: how long a retry loop waits before the next attempt.
//
// `ExponentialBackoffPolicy` draws each delay uniformly from a range that
// starts at [minimum, initial upper bound) and grows by the scaling factors
// after every delay, settling between maximum / upper scaling and maximum.
// The random generator is created on the first delay, so calls that succeed
// at once never pay for seeding it.
#ifndef KORVEL_CLOUD_INTERNAL_BACKOFF_POLICY_H
#define KORVEL_CLOUD_INTERNAL_BACKOFF_POLICY_H

#include <chrono>
#include <memory>
#include <optional>
#include <random>

namespace korvel {
namespace cloud {
namespace internal {

using DefaultPRNG = std::mt19937_64;

// A 64-bit Mersenne Twister seeded from the system's random device.
DefaultPRNG MakeDefaultPRNG();

class BackoffPolicy {
 public:
  virtual ~BackoffPolicy() = default;
  // A policy with the same settings and fresh state.
  virtual std::unique_ptr<BackoffPolicy> clone() const = 0;
  // The delay before the next attempt.
  virtual std::chrono::milliseconds OnCompletion() = 0;
};

class ExponentialBackoffPolicy : public BackoffPolicy {
 public:
  // minimum = initial delay, initial upper bound = initial delay * scaling,
  // both scaling bounds = scaling.
  template <typename Rep1, typename Period1, typename Rep2, typename Period2>
  ExponentialBackoffPolicy(std::chrono::duration<Rep1, Period1> initial_delay,
                           std::chrono::duration<Rep2, Period2> maximum_delay,
                           double scaling)
      : ExponentialBackoffPolicy(Micros(initial_delay),
                                 Micros(initial_delay) * scaling,
                                 Micros(maximum_delay), scaling, scaling) {}

  template <typename Rep1, typename Period1, typename Rep2, typename Period2,
            typename Rep3, typename Period3>
  ExponentialBackoffPolicy(
      std::chrono::duration<Rep1, Period1> minimum_delay,
      std::chrono::duration<Rep2, Period2> initial_delay_upper_bound,
      std::chrono::duration<Rep3, Period3> maximum_delay,
      double scaling_lower_bound, double scaling_upper_bound)
      : ExponentialBackoffPolicy(Micros(minimum_delay),
                                 Micros(initial_delay_upper_bound),
                                 Micros(maximum_delay), scaling_lower_bound,
                                 scaling_upper_bound) {}

  // All delays in microseconds. Throws std::invalid_argument for parameters
  // that cannot make a sensible schedule.
  ExponentialBackoffPolicy(double minimum_delay_us,
                           double initial_delay_upper_bound_us,
                           double maximum_delay_us, double scaling_lower_bound,
                           double scaling_upper_bound);

  // A copy starts fresh, as a clone does: the same parameters, the first
  // delay range and a random generator of its own (copying the generator
  // would give both policies the same jitter).
  ExponentialBackoffPolicy(ExponentialBackoffPolicy const& other);
  ExponentialBackoffPolicy& operator=(ExponentialBackoffPolicy const& other);

  std::unique_ptr<BackoffPolicy> clone() const override;
  std::chrono::milliseconds OnCompletion() override;

  double minimum_delay_us() const { return minimum_delay_; }
  double initial_delay_upper_bound_us() const {
    return initial_delay_upper_bound_;
  }
  double maximum_delay_us() const { return maximum_delay_; }
  double scaling_lower_bound() const { return scaling_lower_bound_; }
  double scaling_upper_bound() const { return scaling_upper_bound_; }

 private:
  template <typename Rep, typename Period>
  static double Micros(std::chrono::duration<Rep, Period> d) {
    return std::chrono::duration_cast<
               std::chrono::duration<double, std::micro>>(d)
        .count();
  }

  double minimum_delay_;
  double initial_delay_upper_bound_;
  double maximum_delay_;
  double scaling_lower_bound_;
  double scaling_upper_bound_;
  double current_delay_start_;
  double current_delay_end_;
  std::optional<DefaultPRNG> generator_;
};

}  // namespace internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_BACKOFF_POLICY_H
