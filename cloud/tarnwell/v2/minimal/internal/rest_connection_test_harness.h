// The harness the REST connection tests share: options that retry quickly
// and a client whose stub chain ends in a fake transport.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_TEST_HARNESS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_TEST_HARNESS_H

#include <chrono>
#include <memory>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/options.h"
#include "testing/client/fake_rest_client.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace testing_helpers {

// An unreachable endpoint, a retry policy limited to `retry` and a backoff
// of a few milliseconds.
template <typename RetryOption, typename RetryPolicy, typename BackoffOption>
Options FastRetryOptions(std::chrono::milliseconds retry) {
  using ms = std::chrono::milliseconds;
  Options options;
  options.set<EndpointOption>("http://127.0.0.1:1");
  options.template set<RetryOption>(std::make_shared<RetryPolicy>(retry));
  options.template set<BackoffOption>(
      std::make_shared<internal::ExponentialBackoffPolicy>(ms(1), ms(2), ms(5),
                                                           2.0, 2.0));
  return options;
}

// The client over `ConnectionImpl` over the stub chain `create_stub` builds
// on the fake, with the options completed by `defaults`.
template <typename Client, typename ConnectionImpl, typename Defaults,
          typename CreateStub>
Client ClientOverFake(
    std::shared_ptr<testing_util::FakeRestClient> const& fake, Options options,
    Defaults defaults, CreateStub create_stub) {
  options = defaults(std::move(options));
  auto stub = create_stub(options, fake->Handle());
  return Client(std::make_shared<ConnectionImpl>(stub, options));
}

}  // namespace testing_helpers
}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_TEST_HARNESS_H
