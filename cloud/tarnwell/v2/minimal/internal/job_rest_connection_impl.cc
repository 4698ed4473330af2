/*
 * Runs each job operation over the stub, with policies and settings taken from the options current
 * on the calling thread. The single-answer operations take a snapshot of those options, ask the
 * idempotency policy about the request, go through RunCall and its retry loop, and hand back just
 * the useful part of the response. ListJobs instead gives the same ingredients to a stream that
 * fetches the pages.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"

#include <utility>

#include "cloud/internal/rest_retry_loop.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {
namespace {

// Returns a policy owned by the caller. A retry policy tracks the progress of one loop, so calls
// must not share one.
std::unique_ptr<RetryPolicy> CallRetry(Options const& options) {
  return CallRetryPolicy<TarnwellJobRetryTraits, TarnwellJobRetryPolicyOption>(
      options);
}

std::unique_ptr<internal::BackoffPolicy> CallBackoff(Options const& options) {
  return CallBackoffPolicy<TarnwellJobBackoffPolicyOption>(options);
}

std::unique_ptr<TarnwellJobIdempotencyPolicy> CallIdempotency(
    Options const& options) {
  return CallIdempotencyPolicy<TarnwellJobIdempotencyPolicyOption>(options);
}

// One call through the retry loop with the thread's current options;
// `stub_call` is the stub operation, `idempotency` the policy's answer.
template <typename Request, typename StubCall>
auto RunCall(Request const& request, Idempotency idempotency,
             StubCall stub_call, char const* operation,
             Options const& current) {
  // The lambda drops the options the loop passes, because the stub operations take only a context
  // and a request. It holds stub_call by reference, which works because the loop finishes before
  // RunCall returns.
  return internal::RestRetryLoop(
      CallRetry(current), CallBackoff(current), idempotency,
      [&stub_call](rest_internal::RestContext& context, Options const&,
                   Request const& r) { return stub_call(context, r); },
      current, request, operation);
}

}  // namespace

// The qualified call selects the base class's options(). This class's override would read
// options_, which is still being initialized at this point.
TarnwellJobRestConnectionImpl::TarnwellJobRestConnectionImpl(
    std::shared_ptr<TarnwellJobRestStub> stub, Options options)
    : stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      TarnwellJobConnection::options())) {}

StatusOr<Job> TarnwellJobRestConnectionImpl::GetJob(
    GetJobRequest const& request) {
  // A snapshot, so the policies and all attempts of this call see the same options. The stored
  // options_ are not consulted here.
  auto const current = internal::SaveCurrentOptions();
  auto response = RunCall(
      request, CallIdempotency(*current)->GetJob(request),
      [this](rest_internal::RestContext& c, GetJobRequest const& r) {
        return stub_->GetJob(c, r);
      },
      "GetJob", *current);
  if (!response) return std::move(response).status();
  // Only the job leaves this function; the copy of the HTTP answer is dropped with the response.
  return std::move(response->job);
}

StatusOr<Job> TarnwellJobRestConnectionImpl::InsertJob(
    InsertJobRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  // The default policy calls an insert non-idempotent, so even a 503 ends the call after one
  // attempt.
  auto response = RunCall(
      request, CallIdempotency(*current)->InsertJob(request),
      [this](rest_internal::RestContext& c, InsertJobRequest const& r) {
        return stub_->InsertJob(c, r);
      },
      "InsertJob", *current);
  if (!response) return std::move(response).status();
  return std::move(response->job);
}

StatusOr<Job> TarnwellJobRestConnectionImpl::CancelJob(
    CancelJobRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  auto response = RunCall(
      request, CallIdempotency(*current)->CancelJob(request),
      [this](rest_internal::RestContext& c, CancelJobRequest const& r) {
        return stub_->CancelJob(c, r);
      },
      "CancelJob", *current);
  if (!response) return std::move(response).status();
  return std::move(response->job);
}

StatusOr<PostQueryResults> TarnwellJobRestConnectionImpl::Query(
    PostQueryRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  // Whether a query may be repeated depends on the request: the default policy allows it only when
  // request_id is set.
  auto response = RunCall(
      request, CallIdempotency(*current)->Query(request),
      [this](rest_internal::RestContext& c, PostQueryRequest const& r) {
        return stub_->Query(c, r);
      },
      "Query", *current);
  if (!response) return std::move(response).status();
  return std::move(response->query_results);
}

StatusOr<GetQueryResults> TarnwellJobRestConnectionImpl::QueryResults(
    GetQueryResultsRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  // Fetches a single page; the caller follows the page token. The name given to the loop is
  // "QueryResults", although the stub operation is GetQueryResults, and it shows up in the error
  // metadata.
  auto response = RunCall(
      request, CallIdempotency(*current)->QueryResults(request),
      [this](rest_internal::RestContext& c, GetQueryResultsRequest const& r) {
        return stub_->GetQueryResults(c, r);
      },
      "QueryResults", *current);
  if (!response) return std::move(response).status();
  return std::move(response->get_query_results);
}

ItemStream<ListFormatJob> TarnwellJobRestConnectionImpl::ListJobs(
    ListJobsRequest const& request) {
  // Not const, unlike in the other operations, because it is moved into the stream below.
  auto current = internal::SaveCurrentOptions();
  // Asked once, with the caller's request; the answer then serves the whole listing.
  auto idempotency = CallIdempotency(*current)->ListJobs(request);
  auto retry = CallRetry(*current);
  auto backoff = CallBackoff(*current);
  // The policies are built beforehand because current is moved in this call, and arguments are
  // evaluated in no fixed order. The stub lambda copies the shared pointer and does not capture
  // this, so the stream can outlive the connection.
  return MakeRestListStream<ListFormatJob, ListJobsResponse>(
      std::move(current), request, std::move(retry), std::move(backoff),
      idempotency,
      [stub = stub_](rest_internal::RestContext& context,
                     ListJobsRequest const& r) {
        return stub->ListJobs(context, r);
      },
      [](ListJobsResponse r) { return std::move(r.jobs); }, "ListJobs");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
