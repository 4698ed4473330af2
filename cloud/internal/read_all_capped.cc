#include "cloud/internal/read_all_capped.h"

#include <algorithm>
#include <vector>


namespace korvel {
namespace cloud {
namespace rest_internal {

StatusOr<std::string> ReadAllCapped(std::unique_ptr<HttpPayload> payload,
                                    std::size_t max_bytes,
                                    std::size_t read_size) {
  std::string body;
  if (!payload) return body;
  // One chunk never needs to be larger than what may still arrive plus the
  // byte that shows the limit was passed.
  std::vector<char> chunk(std::max<std::size_t>(
      1, std::min(read_size, max_bytes + 1)));
  for (;;) {
    auto n = payload->Read(absl::MakeSpan(chunk));
    if (!n) return std::move(n).status();
    if (*n == 0) break;
    if (body.size() + *n > max_bytes) {
      return ResponseTooLargeError(max_bytes);
    }
    body.append(chunk.data(), *n);
  }
  return body;
}

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel
