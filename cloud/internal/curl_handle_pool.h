// The bookkeeping of a pool of idle handles: last-in first-out reuse, a count
// of live handles, and trimming of the oldest idle handles once the idle set
// reaches the maximum. The pool only moves pointers; creating, resetting and
// destroying handles is left to the caller, outside the lock.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_HANDLE_POOL_H
#define KORVEL_CLOUD_INTERNAL_CURL_HANDLE_POOL_H

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

namespace korvel {
namespace cloud {
namespace rest_internal {

// What happens to a handle given back.
enum class HandleDisposition {
  // It may be kept for reuse.
  kKeep = 0,
  // It must be destroyed (it ended a transfer in an error).
  kDiscard = 1,
};

// How many of the oldest idle handles to destroy when one more comes back
// with `idle` already idle, `active` live and a maximum of `maximum`: none
// below the maximum, otherwise enough to bring the idle set towards half the
// maximum without touching handles still out with transfers.
inline std::size_t PoolTrimCount(std::size_t active, std::size_t idle,
                                 std::size_t maximum) {
  if (idle < maximum) return 0;
  auto const over_live = active > maximum ? active - maximum : 0;
  auto const over_half = idle - maximum / 2;
  return std::min(over_live, over_half);
}

template <typename T>
class HandlePool {
 public:
  explicit HandlePool(std::size_t maximum) : maximum_(maximum) {}

  // The most recently returned idle handle, or null after counting a new
  // handle that the caller then creates.
  T* Take() {
    std::lock_guard<std::mutex> lk(mu_);
    if (idle_.empty()) {
      ++active_;
      return nullptr;
    }
    T* h = idle_.back();
    idle_.pop_back();
    return h;
  }

  // The caller could not create the handle it was counted for.
  void CreationFailed() {
    std::lock_guard<std::mutex> lk(mu_);
    if (active_ > 0) --active_;
  }

  // Takes `h` back; the handles the caller must destroy (outside any lock).
  std::vector<T*> Return(T* h, HandleDisposition disposition) {
    std::vector<T*> destroy;
    if (h == nullptr) return destroy;
    std::lock_guard<std::mutex> lk(mu_);
    if (disposition == HandleDisposition::kDiscard) {
      if (active_ > 0) --active_;
      destroy.push_back(h);
      return destroy;
    }
    auto const n = PoolTrimCount(active_, idle_.size(), maximum_);
    for (std::size_t i = 0; i != n; ++i) {
      destroy.push_back(idle_.front());
      idle_.pop_front();
    }
    idle_.push_back(h);
    active_ -= std::min(active_, destroy.size());
    return destroy;
  }

  // Empties the idle set; the handles to destroy.
  std::vector<T*> Drain() {
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<T*> out(idle_.begin(), idle_.end());
    active_ -= std::min(active_, out.size());
    idle_.clear();
    return out;
  }

  std::size_t active() const {
    std::lock_guard<std::mutex> lk(mu_);
    return active_;
  }
  std::size_t idle() const {
    std::lock_guard<std::mutex> lk(mu_);
    return idle_.size();
  }
  std::size_t maximum() const { return maximum_; }

 private:
  std::size_t const maximum_;
  mutable std::mutex mu_;
  std::deque<T*> idle_;
  std::size_t active_ = 0;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_HANDLE_POOL_H
