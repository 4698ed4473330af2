/*
 * Passes every job call through LogWrapper on its way to the wrapped stub. Each method gives
 * LogWrapper a lambda that makes the real call on child_, followed by the context, the request,
 * the names to log and the tracing options, and returns what LogWrapper returns. The members are
 * set in the constructor and none of the methods changes them, so one call leaves nothing behind
 * for the next.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_logging.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The child must not be null, because every method dereferences it without a check. Ownership is
// shared, so the wrapped stub lives at least as long as this decorator.
TarnwellJobLogging::TarnwellJobLogging(
    std::shared_ptr<TarnwellJobRestStub> child, TracingOptions tracing_options,
    std::set<std::string> components)
    : child_(std::move(child)),
      tracing_options_(std::move(tracing_options)),
      components_(std::move(components)) {}

StatusOr<GetJobResponse> TarnwellJobLogging::GetJob(
    rest_internal::RestContext& context, GetJobRequest const& request) {
  // The lambda captures only this. Its own context and request parameters hide the outer ones, so
  // the child receives what LogWrapper passes in.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             GetJobRequest const& request) {
        // The call has to go through child_; a bare GetJob here would enter this same method again
        // and recurse without end.
        return child_->GetJob(context, request);
      },
      context, request, "GetJob",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetJobRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetJobResponse",
      tracing_options_);
}

StatusOr<ListJobsResponse> TarnwellJobLogging::ListJobs(
    rest_internal::RestContext& context, ListJobsRequest const& request) {
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             ListJobsRequest const& request) {
        return child_->ListJobs(context, request);
      },
      context, request, "ListJobs",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListJobsRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListJobsResponse",
      tracing_options_);
}

StatusOr<InsertJobResponse> TarnwellJobLogging::InsertJob(
    rest_internal::RestContext& context, InsertJobRequest const& request) {
  // The method and type names are plain literals which the compiler does not check, so renaming a
  // request or response type means changing them by hand.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             InsertJobRequest const& request) {
        return child_->InsertJob(context, request);
      },
      context, request, "InsertJob",
      "korvel.cloud.tarnwell.v2.minimal.internal.InsertJobRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.InsertJobResponse",
      tracing_options_);
}

StatusOr<CancelJobResponse> TarnwellJobLogging::CancelJob(
    rest_internal::RestContext& context, CancelJobRequest const& request) {
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             CancelJobRequest const& request) {
        return child_->CancelJob(context, request);
      },
      context, request, "CancelJob",
      "korvel.cloud.tarnwell.v2.minimal.internal.CancelJobRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.CancelJobResponse",
      tracing_options_);
}

StatusOr<QueryResponse> TarnwellJobLogging::Query(
    rest_internal::RestContext& context, PostQueryRequest const& request) {
  // The request type here is PostQueryRequest, not QueryRequest, so its logged name does not
  // follow from the method name as it does in the other methods.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             PostQueryRequest const& request) {
        return child_->Query(context, request);
      },
      context, request, "Query",
      "korvel.cloud.tarnwell.v2.minimal.internal.PostQueryRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.QueryResponse",
      tracing_options_);
}

StatusOr<GetQueryResultsResponse> TarnwellJobLogging::GetQueryResults(
    rest_internal::RestContext& context, GetQueryResultsRequest const& request) {
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             GetQueryResultsRequest const& request) {
        return child_->GetQueryResults(context, request);
      },
      context, request, "GetQueryResults",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetQueryResultsRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetQueryResultsResponse",
      tracing_options_);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
