// Feeds arbitrary bodies to the IAM answer readers: they never throw and
// fail only with INVALID_ARGUMENT.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/oauth2_minimal_iam_credentials_rest.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto const invalid = ::korvel::cloud::StatusCode::kInvalidArgument;
  auto token = oauth2::ParseGenerateAccessTokenResponseBody(text, {});
  if (!token && token.status().code() != invalid) std::abort();
  auto locations = oauth2::ParseAllowedLocationsResponseBody(text, {});
  if (!locations && locations.status().code() != invalid) std::abort();
  return 0;
}
