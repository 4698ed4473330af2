/*
 * Computes the wait before each retry as a random point in a range that grows from call to call.
 * The constructor checks the settings and stores the first range; OnCompletion() limits the
 * current range, draws from it and scales it for the next call. Copying, assigning and cloning
 * take over the settings but go back to the first range without a generator. Delays are doubles in
 * microseconds until the last step. Nothing here locks, so threads sharing one policy must
 * synchronise themselves.
 */
#include "cloud/internal/backoff_policy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "cloud/internal/throw_delegate.h"

namespace korvel {
namespace cloud {
namespace internal {

DefaultPRNG MakeDefaultPRNG() {
  // 64 bits of entropy, in whole 32-bit words.
  std::random_device rd;
  std::array<std::uint32_t, 2> words{rd(), rd()};
  // The seed sequence spreads the two words over the engine's much larger state. It needs a name
  // because the engine's constructor takes it by non-const reference.
  std::seed_seq seq(words.begin(), words.end());
  return DefaultPRNG(seq);
}

ExponentialBackoffPolicy::ExponentialBackoffPolicy(
    double minimum_delay_us, double initial_delay_upper_bound_us,
    double maximum_delay_us, double scaling_lower_bound,
    double scaling_upper_bound)
    : minimum_delay_(minimum_delay_us),
      initial_delay_upper_bound_(initial_delay_upper_bound_us),
      maximum_delay_(maximum_delay_us),
      scaling_lower_bound_(scaling_lower_bound),
      scaling_upper_bound_(scaling_upper_bound),
      current_delay_start_(minimum_delay_us),
      current_delay_end_(initial_delay_upper_bound_us) {
  // The checks run in this order and the first failure decides the message. The maximum is not
  // compared with the other delays.
  if (minimum_delay_ > initial_delay_upper_bound_) {
    ThrowInvalidArgument("initial delay upper bound must be >= minimum delay");
  }
  if (scaling_lower_bound_ < 1.0) {
    ThrowInvalidArgument("scaling lower bound factor must be >= 1.0");
  }
  // A factor of exactly 1.0 is refused here though the lower factor may be 1.0: the range would
  // never widen, and maximum / factor would equal the maximum, leaving no room for jitter.
  if (scaling_upper_bound_ <= 1.0) {
    ThrowInvalidArgument("scaling upper bound factor must be > 1.0");
  }
  if (scaling_lower_bound_ > scaling_upper_bound_) {
    ThrowInvalidArgument("scaling lower bound must be <= scaling upper bound");
  }
}

// `generator_` is left out of the list on purpose of the rule that copies start fresh: it stays
// empty and is seeded on the copy's first delay.
ExponentialBackoffPolicy::ExponentialBackoffPolicy(
    ExponentialBackoffPolicy const& other)
    : BackoffPolicy(other),
      minimum_delay_(other.minimum_delay_),
      initial_delay_upper_bound_(other.initial_delay_upper_bound_),
      maximum_delay_(other.maximum_delay_),
      scaling_lower_bound_(other.scaling_lower_bound_),
      scaling_upper_bound_(other.scaling_upper_bound_),
      current_delay_start_(other.minimum_delay_),
      current_delay_end_(other.initial_delay_upper_bound_) {}

ExponentialBackoffPolicy& ExponentialBackoffPolicy::operator=(
    ExponentialBackoffPolicy const& other) {
  // Without this test, assigning a policy to itself would rewind its range and drop its generator.
  if (this == &other) return *this;
  minimum_delay_ = other.minimum_delay_;
  initial_delay_upper_bound_ = other.initial_delay_upper_bound_;
  maximum_delay_ = other.maximum_delay_;
  scaling_lower_bound_ = other.scaling_lower_bound_;
  scaling_upper_bound_ = other.scaling_upper_bound_;
  current_delay_start_ = other.minimum_delay_;
  current_delay_end_ = other.initial_delay_upper_bound_;
  generator_.reset();
  return *this;
}

std::unique_ptr<BackoffPolicy> ExponentialBackoffPolicy::clone() const {
  // Goes through the checking constructor with settings that have already passed the same checks.
  return std::make_unique<ExponentialBackoffPolicy>(
      minimum_delay_, initial_delay_upper_bound_, maximum_delay_,
      scaling_lower_bound_, scaling_upper_bound_);
}

std::chrono::milliseconds ExponentialBackoffPolicy::OnCompletion() {
  if (!generator_) generator_ = MakeDefaultPRNG();
  auto const settled_start = maximum_delay_ / scaling_upper_bound_;
  // Scaling runs past the limit after each call, so the start is pulled back here. With 1 s, 300 s
  // and factor 2, the ninth call arrives with 256 s to 512 s and draws from 150 s to 300 s. The
  // minimum still wins when maximum / factor lies below it.
  if (settled_start <= current_delay_start_) {
    current_delay_start_ = (std::max)(minimum_delay_, settled_start);
  }
  // Start and end reach their limits on different calls. With 1000, 3000 and 10000 us and factors
  // 1.5 and 2.5, the end is capped on the third call, while the start settles at 4000 on the
  // fifth.
  if (current_delay_end_ > maximum_delay_) current_delay_end_ = maximum_delay_;

  // Uniform in [0, 1) from the top 53 bits of one output.
  auto const u = static_cast<double>((*generator_)() >> 11) * 0x1.0p-53;
  auto const delay_us =
      current_delay_start_ + u * (current_delay_end_ - current_delay_start_);

  current_delay_start_ *= scaling_lower_bound_;
  current_delay_end_ *= scaling_upper_bound_;

  // Truncate toward zero, saturating instead of overflowing for delays
  // outside the range of a millisecond count.
  using Rep = std::chrono::milliseconds::rep;
  auto const ms = delay_us / 1000.0;
  constexpr auto kMax = static_cast<double>(std::numeric_limits<Rep>::max());
  constexpr auto kMin = static_cast<double>(std::numeric_limits<Rep>::min());
  // For a 64-bit count, kMax rounds up to 2^63 as a double, so the test must be strict for the
  // cast below to fit. Written as a negation, it also catches NaN.
  if (!(ms < kMax)) return std::chrono::milliseconds::max();
  if (!(ms > kMin)) return std::chrono::milliseconds::min();
  return std::chrono::milliseconds(static_cast<Rep>(ms));
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
