// The body of a REST response, read in chunks into the caller's buffers, and
// `ReadAll`, which drains one into a string.
#ifndef KORVEL_CLOUD_INTERNAL_HTTP_PAYLOAD_H
#define KORVEL_CLOUD_INTERNAL_HTTP_PAYLOAD_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "absl/types/span.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// Response headers: lower-case names, several entries may share one.
using HttpResponseHeaders = std::multimap<std::string, std::string>;

// The chunk size every caller of `ReadAll` uses.
inline constexpr std::size_t kDefaultReadSize = 1024 * 1024;
// The first chunk `ReadAll` asks for; later ones grow with the body.
inline constexpr std::size_t kFirstReadSize = 16 * 1024;
inline constexpr std::size_t kReadAllSpareCapacity = 64;

class HttpPayload {
 public:
  // Ends the transfer if it is still open and gives its handles back.
  virtual ~HttpPayload() = default;
  // True while body bytes may still come.
  virtual bool HasUnreadData() const = 0;
  // Fills the front of `buffer`; the number of bytes written, 0 once the
  // body is complete.
  virtual StatusOr<std::size_t> Read(absl::Span<char> buffer) = 0;
  virtual HttpResponseHeaders Headers() const = 0;
};

// The failure of a body longer than `limit` bytes: OUT_OF_RANGE, a message
// naming the limit, reason "RESPONSE_TOO_LARGE" with the limit in the
// metadata ("limit_bytes").
Status ResponseTooLargeError(std::size_t limit);
bool IsResponseTooLarge(Status const& status);

// Reads the whole body in chunks of at most `read_size` bytes. On an error
// the bytes collected so far are dropped. The payload is destroyed either
// way. The string has at least `kReadAllSpareCapacity` bytes of capacity
// past its end, so a parser that reads ahead in blocks needs no copy.
StatusOr<std::string> ReadAll(std::unique_ptr<HttpPayload> payload,
                              std::size_t read_size = kDefaultReadSize);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_HTTP_PAYLOAD_H
