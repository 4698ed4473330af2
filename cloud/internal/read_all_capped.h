// Reading a whole response body with a size limit, for answers that the
// library keeps in memory (token answers, metadata, subject tokens).
#ifndef KORVEL_CLOUD_INTERNAL_READ_ALL_CAPPED_H
#define KORVEL_CLOUD_INTERNAL_READ_ALL_CAPPED_H

#include <cstddef>
#include <memory>
#include <string>

#include "cloud/internal/http_payload.h"
#include "cloud/status_or.h"

namespace korvel {
namespace cloud {
namespace rest_internal {

// The largest token answer the credentials read.
inline constexpr std::size_t kMaxTokenResponseBytes = 1024 * 1024;

// Reads the body in chunks of `read_size` bytes; more than `max_bytes`
// bytes is `ResponseTooLargeError`, and a read failure is returned unchanged. The
// payload is destroyed either way.
StatusOr<std::string> ReadAllCapped(std::unique_ptr<HttpPayload> payload,
                                    std::size_t max_bytes,
                                    std::size_t read_size = kDefaultReadSize);

}  // namespace rest_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_READ_ALL_CAPPED_H
