/*
 * Forwards GetService to the connection, with the merged options installed as the current ones
 * until the call returns.
 */
#include "cloud/serviceusage/v1/service_usage_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace serviceusage_v1 {

// The connection must not be null. Its options are read through connection_, which is declared
// before options_ and so already initialized; the parameter has been moved from by then.
ServiceUsageClient::ServiceUsageClient(
    std::shared_ptr<ServiceUsageConnection> connection, Options opts)
    : connection_(std::move(connection)),
      options_(
          internal::MergeOptions(std::move(opts), connection_->options())) {}

StatusOr<su::Service> ServiceUsageClient::GetService(
    su::GetServiceRequest const& request, Options opts) {
  internal::OptionsSpan span(internal::MergeOptions(std::move(opts), options_));
  return connection_->GetService(request);
}

}  // namespace serviceusage_v1
}  // namespace cloud
}  // namespace korvel
