// Feeds arbitrary text to both base64 decoders and checks that whatever
// decodes survives an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/internal/base64_transforms.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace internal = ::korvel::cloud::internal;
  auto standard = internal::Base64Decode(text);
  if (standard.ok()) {
    std::string bytes(standard->begin(), standard->end());
    auto again = internal::Base64Decode(internal::Base64Encode(bytes));
    if (!again.ok() || *again != *standard) std::abort();
  }
  auto urlsafe = internal::UrlsafeBase64Decode(text);
  if (urlsafe.ok()) {
    std::string bytes(urlsafe->begin(), urlsafe->end());
    auto again = internal::UrlsafeBase64Decode(internal::UrlsafeBase64Encode(bytes));
    if (!again.ok() || *again != *urlsafe) std::abort();
  }
  return 0;
}
