/*
 * Hands out a body made of several spans in pieces of any size. MoveTo uses up remaining_, while
 * spans_ stays untouched so that Seek can start again. Both hold views, so the caller's bytes must
 * outlive the object.
 */
#include "cloud/internal/curl_writev.h"

#include <cstdio>
#include <cstring>

namespace korvel {
namespace cloud {
namespace rest_internal {

// remaining_ is built from spans_, which must therefore stay declared before it.
WriteVector::WriteVector(std::vector<absl::Span<char const>> spans)
    : spans_(std::move(spans)), remaining_(spans_.begin(), spans_.end()) {}

std::size_t WriteVector::MoveTo(char* destination, std::size_t capacity) {
  std::size_t done = 0;
  while (done < capacity && !remaining_.empty()) {
    auto& front = remaining_.front();
    auto const n = std::min(capacity - done, front.size());
    if (n != 0) std::memcpy(destination + done, front.data(), n);
    done += n;
    // An empty span also ends here, with n equal to 0, and is dropped, so the loop cannot stall on
    // it.
    if (n == front.size()) {
      remaining_.pop_front();
    } else {
      front.remove_prefix(n);
    }
  }
  return done;
}

bool WriteVector::Seek(long long offset, int origin) {
  if (origin != SEEK_SET || offset < 0) return false;
  remaining_.assign(spans_.begin(), spans_.end());
  auto skip = static_cast<unsigned long long>(offset);
  while (skip != 0) {
    if (remaining_.empty()) return false;
    auto& front = remaining_.front();
    // For "abc", "defgh", offset 3 drops the first span exactly; offset 8 drops both and succeeds,
    // while 9 has one byte left to skip and fails.
    if (skip >= front.size()) {
      skip -= front.size();
      remaining_.pop_front();
    } else {
      front.remove_prefix(static_cast<std::size_t>(skip));
      skip = 0;
    }
  }
  return true;
}

std::size_t WriteVector::size() const {
  std::size_t total = 0;
  for (auto const& s : remaining_) total += s.size();
  return total;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
