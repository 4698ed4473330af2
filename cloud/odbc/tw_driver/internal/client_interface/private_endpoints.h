// The private endpoint overrides of a connection: "NAME=URI" pieces
// separated by commas.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

struct PrivateEndpoints {
  // "TARNWELL": the REST service, an https URI (its scheme in lower case),
  // or plain http to a loopback host.
  std::string rest_uri;
  // "READ_API": the storage read service, the gRPC target "host:port"
  // reached over TLS.
  std::string read_api_uri;
};

// Reads the pieces of `text`, split at every ","; blanks around a piece,
// its name and its URI are dropped and empty pieces skipped. Each name is
// given once. TARNWELL takes an https:// URI of a host and an optional
// port, with nothing after them but a lone "/" (the client adds the
// service's paths), and a host name in ASCII (a bare host is read as
// https; http:// only to a loopback host, as the bearer token would travel
// in the clear); READ_API takes host:port or https://host:port. Anything
// else (a piece without "=", another name, a name given twice, a URI of
// another form) gives "HY024" with a message naming the piece and what it
// takes; a name in lower case is told so: the connection must not quietly
// reach the public service with the user's token instead.
odbc_internal::StatusRecordOr<PrivateEndpoints> ParsePrivateEndpointLinkUris(
    const std::string& text);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_
