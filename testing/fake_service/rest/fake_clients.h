// Options and a libcurl transport for the client library's REST clients
// against a `FakeWarehouse`, over plain HTTP or TLS, with a fixed Bearer
// token. The family clients' tests build their stubs on these.
#ifndef KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CLIENTS_H
#define KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CLIENTS_H

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/internal/rest_client.h"
#include "cloud/options.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace korvel {
namespace cloud {
namespace fake_service {

// The fake's TLS or plain URL as the endpoint, with the fake's CA trusted.
Options FakeEndpointOptions(FakeWarehouse const& fake, bool tls);

// A pooled libcurl client for `options`' endpoint sending `token`.
std::unique_ptr<rest_internal::RestClient> FakeTransport(
    Options const& options, std::string const& token = kTestToken);

// The answer of one plain call: its HTTP status and its body parsed as JSON
// (discarded when it is not JSON). A call that got no answer has status 0
// and the failure in `error`.
struct FakeReply {
  int status = 0;
  nlohmann::json body;
  std::string error;
};

// A GET, or a POST of `body` (sent as JSON when it starts with "{"), of
// `path` through `client`.
FakeReply CallFake(rest_internal::RestClient& client, std::string const& method,
                   std::string const& path, std::string const& body = {});

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_TESTING_FAKE_SERVICE_REST_FAKE_CLIENTS_H
