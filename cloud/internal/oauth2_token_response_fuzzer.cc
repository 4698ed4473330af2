// Feeds arbitrary bodies to the token-answer routine: an answer either
// fails with INVALID_ARGUMENT or gives a token that expires from 0 to
// 2^31-1 seconds after the given time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "cloud/internal/oauth2_token_response.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto const now = std::chrono::system_clock::time_point(
      std::chrono::seconds(1700000000));
  auto token = oauth2::ParseServiceAccountRefreshResponseBody(text, now);
  if (!token.ok()) {
    if (token.status().code() !=
        ::korvel::cloud::StatusCode::kInvalidArgument) {
      std::abort();
    }
    return 0;
  }
  auto const lifetime = token->expiration - now;
  if (lifetime < std::chrono::seconds(0) ||
      lifetime > std::chrono::seconds(std::numeric_limits<std::int32_t>::max())) {
    std::abort();
  }
  return 0;
}
