// What the REST connections of the dataset, project and table families
// share: their default options, the policies of one call taken from the
// current options, and list streams whose pages each run the retry loop.
//
// A policy option that holds no policy (a caller may set one to null) is
// treated like an absent one: the family's default policy is used, so a
// call never dereferences a missing policy.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_HELPERS_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_HELPERS_H

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/deployment_constants.h"
#include "cloud/internal/populate_common_options.h"
#include "cloud/internal/rest_context.h"
#include "cloud/internal/rest_retry_loop.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/connection_pool_size.h"
#include "cloud/tarnwell/v2/minimal/internal/item_stream.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The options every REST connection factory expects besides its family's
// policy options; others only cause a warning.
using RestFamilyCommonOptionList =
    OptionList<EndpointOption, UserAgentProductsOption, LoggingComponentsOption,
               UserProjectOption, AuthorityOption, CustomHeadersOption,
               AccessTokenLifetimeOption, CARootsFilePathOption,
               DelegatesOption, ScopesOption, UnifiedCredentialsOption,
               experimental::ClientSslCertificateOption,
               experimental::CAInMemoryOption,
               rest_internal::CurlHandleFactoryOption>;

// The defaults every REST family shares.
inline constexpr std::chrono::minutes kDefaultRetryDuration{30};

template <typename Traits>
std::shared_ptr<internal::TraitBasedRetryPolicy<Traits>> DefaultRetryPolicy() {
  return std::make_shared<internal::LimitedTimeRetryPolicy<Traits>>(
      kDefaultRetryDuration);
}

inline std::shared_ptr<internal::BackoffPolicy> DefaultBackoffPolicy() {
  return std::make_shared<internal::ExponentialBackoffPolicy>(
      std::chrono::seconds(1), std::chrono::seconds(2),
      std::chrono::seconds(300), 2.0, 2.0);
}

// The common options from the environment (the family's endpoint and
// authority variables, no emulator variable, the service's REST host as
// the default), then each policy option and the pool size where absent.
template <typename Traits, typename RetryOption, typename BackoffOption,
          typename IdempotencyOption, typename PoolSizeOption>
Options RestFamilyDefaultOptions(Options options,
                                 std::string const& endpoint_variable,
                                 std::string const& authority_variable) {
  options = internal::PopulateCommonOptions(
      std::move(options), endpoint_variable, "", authority_variable,
      internal::kTarnwellRestHost);
  if (!options.has<RetryOption>()) {
    options.set<RetryOption>(DefaultRetryPolicy<Traits>());
  }
  if (!options.has<BackoffOption>()) {
    options.set<BackoffOption>(DefaultBackoffPolicy());
  }
  if (!options.has<IdempotencyOption>()) {
    using Policy = typename IdempotencyOption::Type::element_type;
    options.set<IdempotencyOption>(std::make_shared<Policy>());
  }
  if (!options.has<PoolSizeOption>()) {
    options.set<PoolSizeOption>(DefaultConnectionPoolSize());
  }
  return options;
}

// Fresh policies for one call (or one page).
template <typename Traits, typename RetryOption>
std::unique_ptr<RetryPolicy> CallRetryPolicy(Options const& options) {
  auto const& p = options.get<RetryOption>();
  if (p) return p->clone();
  return DefaultRetryPolicy<Traits>()->clone();
}

template <typename BackoffOption>
std::unique_ptr<internal::BackoffPolicy> CallBackoffPolicy(
    Options const& options) {
  auto const& p = options.get<BackoffOption>();
  if (p) return p->clone();
  return DefaultBackoffPolicy()->clone();
}

template <typename IdempotencyOption>
auto CallIdempotencyPolicy(Options const& options) {
  using Policy = typename IdempotencyOption::Type::element_type;
  auto const& p = options.get<IdempotencyOption>();
  if (p) return p->clone();
  return Policy().clone();
}

// A list stream over `call` (taking the attempt's context and a page's
// request). The request's page token is ignored: listing starts at the
// first page. Every page runs the retry loop with fresh clones of the two
// prototypes, so each page has its own retry budget.
template <typename T, typename Response, typename Request, typename Call,
          typename Splitter>
ItemStream<T> MakeRestListStream(
    std::shared_ptr<Options const> options, Request request,
    std::unique_ptr<RetryPolicy> retry,
    std::unique_ptr<internal::BackoffPolicy> backoff, Idempotency idempotency,
    Call call, Splitter splitter, char const* operation) {
  request.page_token.clear();
  std::shared_ptr<RetryPolicy const> retry_prototype = std::move(retry);
  std::shared_ptr<internal::BackoffPolicy const> backoff_prototype =
      std::move(backoff);
  auto fetcher = [retry_prototype, backoff_prototype, idempotency,
                  call = std::move(call),
                  operation](Options const& page_options, Request const& page) {
    return internal::RestRetryLoop(
        retry_prototype->clone(), backoff_prototype->clone(), idempotency,
        [&call](rest_internal::RestContext& context, Options const&,
                Request const& r) { return call(context, r); },
        page_options, page, operation);
  };
  return internal::MakePagedStreamRange<T, Request, Response>(
      std::move(options), std::move(request), std::move(fetcher),
      std::move(splitter), operation);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_REST_CONNECTION_HELPERS_H
