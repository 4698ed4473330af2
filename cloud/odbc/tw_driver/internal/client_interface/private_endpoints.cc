#include "cloud/odbc/tw_driver/internal/client_interface/private_endpoints.h"

#include "absl/strings/match.h"
#include "absl/strings/str_split.h"
#include "absl/strings/string_view.h"
#include "cloud/internal/oauth2_token_uri.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

PrivateEndpoints ParsePrivateEndpointLinkUris(const std::string& text) {
  PrivateEndpoints endpoints;
  if (text.empty()) return endpoints;
  for (absl::string_view piece : absl::StrSplit(text, ',')) {
    const auto equals = piece.find('=');
    if (equals == absl::string_view::npos) continue;
    const absl::string_view name = piece.substr(0, equals);
    const absl::string_view uri = piece.substr(equals + 1);
    if (name == "TARNWELL") {
      endpoints.rest_uri = std::string(uri);
    } else if (name == "READ_API") {
      endpoints.read_api_uri = std::string(uri);
    }
  }
  return endpoints;
}

std::string PlainHttpEndpointRefusal(const PrivateEndpoints& endpoints) {
  const std::pair<const char*, const std::string*> named[] = {
      {"TARNWELL", &endpoints.rest_uri}, {"READ_API", &endpoints.read_api_uri}};
  for (const auto& [name, uri] : named) {
    if (!absl::StartsWithIgnoreCase(*uri, "http://")) continue;
    // The token endpoints follow the same rule: http only to loopback.
    if (oauth2_internal::ValidateTokenUri(*uri, name).ok()) continue;
    return std::string("PrivateEndpointLinkUris: the ") + name +
           " endpoint \"" + *uri +
           "\" is plain http, which would send the credentials in the "
           "clear; write it with https:// (plain http:// is accepted only "
           "for a loopback host)";
  }
  return std::string();
}

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel
