#include "cloud/internal/read_all_capped.h"

#include <algorithm>
#include <limits>

namespace korvel {
namespace cloud {
namespace rest_internal {

StatusOr<std::string> ReadAllCapped(std::unique_ptr<HttpPayload> payload,
                                    std::size_t max_bytes,
                                    std::size_t read_size) {
  std::string body;
  if (!payload) return body;
  // The body is read straight into its string, which grows geometrically
  // from a small start, never past the limit and the byte that shows it
  // was passed. A token answer of a few hundred bytes then costs no buffer
  // of the limit's size: one per connection made and freed a block of a
  // megabyte, and freeing such blocks makes the host's allocator keep far
  // larger ones in every thread's arena afterwards.
  read_size = std::max<std::size_t>(read_size, 1);
  auto const room = max_bytes == std::numeric_limits<std::size_t>::max()
                        ? max_bytes
                        : max_bytes + 1;
  std::size_t used = 0;
  for (;;) {
    if (used == body.size()) {
      auto const step = std::min(read_size, std::max(used, kFirstReadSize));
      body.resize(used + std::min(step, room - used));
    }
    auto n = payload->Read(absl::MakeSpan(&body[used], body.size() - used));
    if (!n) return std::move(n).status();
    if (*n == 0) break;
    used += *n;
    if (used > max_bytes) return ResponseTooLargeError(max_bytes);
  }
  body.resize(used);
  return body;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
