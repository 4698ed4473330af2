// Feeds arbitrary bodies to the metadata server's account-answer reader: it
// never throws, and a body that is not JSON gives no e-mail and no scopes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/oauth2_halden_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto const r = oauth2::ParseMetadataServerResponseBody(text);
  if (!nlohmann::json::accept(text) && (!r.email.empty() || !r.scopes.empty())) {
    std::abort();
  }
  (void)oauth2::IsSafePathSegment(r.email);
  return 0;
}
