// Feeds arbitrary text to the authorized-user document reader and checks
// the invariants of every record it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/oauth2_authorized_user_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto info = oauth2::ParseAuthorizedUserCredentials(text, "fuzz",
                                                     "https://t.test/token");
  if (!info.ok()) {
    if (info.status().code() !=
        ::korvel::cloud::StatusCode::kInvalidArgument) {
      std::abort();
    }
    return 0;
  }
  if (info->client_id.empty() || info->client_secret.empty() ||
      info->refresh_token.empty() || info->universe_domain.empty()) {
    std::abort();
  }
  return 0;
}
