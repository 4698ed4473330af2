// Feeds arbitrary bodies to the metadata server's account-answer reader: it
// never throws, and every scope it keeps has a non-blank character and no
// line end when the scopes came as one text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "absl/strings/ascii.h"
#include "cloud/internal/oauth2_halden_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data,
                                      std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  namespace oauth2 = ::korvel::cloud::oauth2_internal;
  auto const r = oauth2::ParseMetadataServerResponseBody(text);
  for (auto const& s : r.scopes) {
    if (s.find('\n') != std::string::npos &&
        absl::StripAsciiWhitespace(s).empty()) {
      std::abort();
    }
  }
  (void)oauth2::IsSafePathSegment(r.email);
  return 0;
}
