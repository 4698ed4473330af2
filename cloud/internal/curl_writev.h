// The cursor over a request body that libcurl reads (and may rewind): the
// caller's spans are sent in order without copying them first.
#ifndef KORVEL_CLOUD_INTERNAL_CURL_WRITEV_H
#define KORVEL_CLOUD_INTERNAL_CURL_WRITEV_H

#include <cstddef>
#include <deque>
#include <vector>

#include "absl/types/span.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

class WriteVector {
 public:
  WriteVector() = default;
  explicit WriteVector(std::vector<absl::Span<char const>> spans);

  // Copies up to `capacity` bytes into `destination`; 0 when nothing is
  // left.
  std::size_t MoveTo(char* destination, std::size_t capacity);
  // Restarts at `offset` from the start (`origin` must be SEEK_SET); false
  // for another origin or an offset past the end.
  bool Seek(long long offset, int origin);
  // Bytes not yet sent.
  std::size_t size() const;

 private:
  std::vector<absl::Span<char const>> spans_;
  std::deque<absl::Span<char const>> remaining_;
};

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_CURL_WRITEV_H
