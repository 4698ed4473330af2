// The ring of 16 KiB that holds the part of one libcurl body chunk that did
// not fit in the caller's buffer, until the next read.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_SPILL_BUFFER_H
#define KORVEL_CLOUD_INTERNAL_CURL_SPILL_BUFFER_H

#include <array>
#include <cstddef>

#include "absl/types/span.h"
#include "cloud/status.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class SpillBuffer {
 public:
  // The largest chunk libcurl hands to one write-function call.
  static constexpr std::size_t kCapacity = 16 * 1024;

  // Appends `data`; INTERNAL (and nothing stored) when it does not fit.
  Status CopyFrom(absl::Span<char const> data);
  // Moves the oldest held bytes to the front of `destination`; the count.
  std::size_t MoveTo(absl::Span<char> destination);

  std::size_t size() const { return size_; }
  std::size_t free() const { return kCapacity - size_; }

 private:
  std::array<char, kCapacity> buffer_;
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_SPILL_BUFFER_H
