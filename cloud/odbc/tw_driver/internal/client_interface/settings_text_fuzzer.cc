// Reads arbitrary partner tokens, private endpoint lists and BYOID fields,
// all of which come from connection strings. Beyond not crashing: a partner
// token suffix is printable ASCII in the " (KPN:...)" form, and a BYOID
// configuration that builds can always be written out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/odbc/tw_driver/internal/client_interface/create_credentials.h"
#include "cloud/odbc/tw_driver/internal/client_interface/partner_token.h"
#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

namespace ci = korvel::cloud::odbc_tarnwell_client_interface;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto suffix = ci::ParsePartnerToken(text);
  if (suffix.ok() && !suffix->empty()) {
    if (suffix->rfind(" (KPN:", 0) != 0 || suffix->back() != ')') std::abort();
    for (unsigned char c : *suffix) {
      if (c < 0x20 || c > 0x7E) std::abort();
    }
  }

  (void)ci::ParsePrivateEndpointLinkUris(text);

  // The first byte picks the field that gets the rest of the text.
  std::string fields[5] = {"aud", "{}", "", "type", "url"};
  if (!text.empty()) fields[static_cast<unsigned char>(text[0]) % 5] = text.substr(1);
  const auto object = ci::CreateJsonCredsObject(fields[0], fields[1], fields[2],
                                                fields[3], fields[4]);
  if (object.ok()) (void)object->dump();
  return 0;
}
