// Feeds arbitrary documents to the impersonation file reader: it never
// throws, fails only with INVALID_ARGUMENT, and a document it accepts keeps
// its source credentials as a JSON object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/oauth2_impersonate_service_account_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto info = oauth2::ParseImpersonatedServiceAccountCredentials(text, "fuzz");
  if (!info) {
    if (info.status().code() != ::korvel::cloud::StatusCode::kInvalidArgument) {
      std::abort();
    }
    return 0;
  }
  if (!nlohmann::json::parse(info->source_credentials, nullptr, false)
           .is_object()) {
    std::abort();
  }
  return 0;
}
