// Feeds arbitrary configurations to the external-account reader: it never
// throws and fails only with INVALID_ARGUMENT. Nothing is read or fetched
// while parsing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/oauth2_external_account_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto info = oauth2::ParseExternalAccountConfiguration(text, {});
  if (!info && info.status().code() !=
                   ::korvel::cloud::StatusCode::kInvalidArgument) {
    std::abort();
  }
  (void)oauth2::ClassifyExternalAccountAudience(text);
  return 0;
}
