// Feeds arbitrary text to the JSON key reader and checks the invariants of
// every record it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/oauth2_service_account_key.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto info = oauth2::ParseServiceAccountCredentials(text, "fuzz",
                                                     "https://t.test/token");
  if (!info.ok()) {
    if (info.status().code() !=
        ::korvel::cloud::StatusCode::kInvalidArgument) {
      std::abort();
    }
    return 0;
  }
  if (info->client_email.empty() || info->private_key.empty() ||
      info->token_uri.empty() || !info->universe_domain ||
      info->universe_domain->empty() ||
      (info->project_id && info->project_id->empty()) || info->scopes ||
      info->subject) {
    std::abort();
  }
  return 0;
}
