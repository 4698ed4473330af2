// Makes a new REST client from options; credential kinds call it for each
// HTTP exchange so that every exchange has a client of its own.
#ifndef KORVEL_CLOUD_INTERNAL_OAUTH2_HTTP_CLIENT_FACTORY_H
#define KORVEL_CLOUD_INTERNAL_OAUTH2_HTTP_CLIENT_FACTORY_H

#include <functional>
#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/options.h"

namespace korvel {
namespace cloud {
namespace oauth2_internal {

using HttpClientFactory =
    std::function<std::unique_ptr<rest_internal::RestClient>(Options const&)>;

}  // namespace oauth2_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_INTERNAL_OAUTH2_HTTP_CLIENT_FACTORY_H
