/*
 * Runs project listings over a stub chain. A listing takes a snapshot of the current options,
 * makes its policies from it and hands everything to a stream that calls the stub for each page.
 */
#include "cloud/tarnwell/v2/minimal/internal/project_rest_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/rest_retry_loop.h"
#include "cloud/tarnwell/v2/minimal/internal/project_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The qualified call picks the base version of options(), which returns an empty set.
ProjectRestConnectionImpl::ProjectRestConnectionImpl(
    std::shared_ptr<ProjectRestStub> stub, Options options)
    : stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      ProjectConnection::options())) {}

std::unique_ptr<RetryPolicy> ProjectRestConnectionImpl::retry_policy(
    Options const& options) {
  return CallRetryPolicy<ProjectRetryTraits, ProjectRetryPolicyOption>(options);
}

std::unique_ptr<internal::BackoffPolicy>
ProjectRestConnectionImpl::backoff_policy(Options const& options) {
  return CallBackoffPolicy<ProjectBackoffPolicyOption>(options);
}

std::unique_ptr<ProjectIdempotencyPolicy>
ProjectRestConnectionImpl::idempotency_policy(Options const& options) {
  return CallIdempotencyPolicy<ProjectIdempotencyPolicyOption>(options);
}

ItemStream<Project> ProjectRestConnectionImpl::ListProjects(
    ListProjectsRequest const& request) {
  // Pages are fetched on demand, possibly after the caller's options span has ended, so the stream
  // gets this saved copy.
  auto current = internal::SaveCurrentOptions();
  // The policies are made before the stream is built, because current is moved into it.
  // Idempotency is decided once, from the first request, and serves for all pages.
  auto idempotency = idempotency_policy(*current)->ListProjects(request);
  auto retry = retry_policy(*current);
  auto backoff = backoff_policy(*current);
  // The lambda captures a copy of the stub pointer and not this, so the stream can be read after
  // the connection is gone. The second lambda moves the entries out of a page, which it owns by
  // value.
  return MakeRestListStream<Project, ListProjectsResponse>(
      std::move(current), request, std::move(retry), std::move(backoff),
      idempotency,
      [stub = stub_](rest_internal::RestContext& context,
                     ListProjectsRequest const& r) {
        return stub->ListProjects(context, r);
      },
      [](ListProjectsResponse r) { return std::move(r.projects); },
      "ListProjects");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
