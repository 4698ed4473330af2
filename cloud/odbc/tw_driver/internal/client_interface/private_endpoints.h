// The private endpoint overrides of a connection: "NAME=URI" pieces
// separated by commas.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_

#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tarnwell_client_interface {

struct PrivateEndpoints {
  std::string rest_uri;      // "TARNWELL": the REST service
  std::string read_api_uri;  // "READ_API": the storage read service
};

// Splits at every "," (no trimming), each piece at its first "=". Only the
// exact names "TARNWELL" and "READ_API" count; a later piece of the same
// name wins; pieces without "=" and other names are ignored.
PrivateEndpoints ParsePrivateEndpointLinkUris(const std::string& text);

// Empty when no endpoint would carry the bearer token in the clear: each is
// empty, https, a bare host (read as https) or plain http to a loopback
// host. Otherwise the message that refuses the first other one.
std::string PlainHttpEndpointRefusal(const PrivateEndpoints& endpoints);

}  // namespace odbc_tarnwell_client_interface
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_CLIENT_INTERFACE_PRIVATE_ENDPOINTS_H_
