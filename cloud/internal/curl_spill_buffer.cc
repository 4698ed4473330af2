/*
 * Implements a first-in, first-out byte ring of fixed size. CopyFrom writes behind the held bytes
 * and MoveTo takes the oldest; both work from start_ and size_ and split the copy in two where it
 * crosses the end of the array.
 */
#include "cloud/internal/curl_spill_buffer.h"

#include <algorithm>
#include <cstring>

#include "absl/strings/str_cat.h"
#include "cloud/internal/make_status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

Status SpillBuffer::CopyFrom(absl::Span<char const> data) {
  if (data.size() > free()) {
    return internal::InternalError(
        absl::StrCat("Attempted to write ", data.size(),
                     " bytes into SpillBuffer with only ", free(),
                     " bytes available"),
        KV_ERROR_INFO());
  }
  if (data.empty()) return Status();
  auto end = (start_ + size_) % kCapacity;
  // With start_ 9000 and size_ 1000, end is 10000: of 15384 new bytes, 6384 go to the end and 9000
  // to the front.
  auto const first = std::min(data.size(), kCapacity - end);
  std::memcpy(buffer_.data() + end, data.data(), first);
  std::memcpy(buffer_.data(), data.data() + first, data.size() - first);
  size_ += data.size();
  return Status();
}

std::size_t SpillBuffer::MoveTo(absl::Span<char> destination) {
  auto const n = std::min(size_, destination.size());
  if (n == 0) return 0;
  auto const first = std::min(n, kCapacity - start_);
  std::memcpy(destination.data(), buffer_.data() + start_, first);
  std::memcpy(destination.data() + first, buffer_.data(), n - first);
  start_ = (start_ + n) % kCapacity;
  size_ -= n;
  // An emptied ring restarts at 0, so the next write fits in one piece.
  if (size_ == 0) start_ = 0;
  return n;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
