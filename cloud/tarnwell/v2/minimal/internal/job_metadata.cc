/*
 * Adds headers to the context of each job call and then forwards the call to the wrapped stub.
 * Every method does this in the same two steps, SetMetadata first and the child second, and
 * returns the child's result unchanged. The context is passed by reference, which is how the child
 * gets to see the headers.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_metadata.h"

#include <utility>

#include "cloud/internal/api_client_header.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The child must not be null, as it is dereferenced unchecked. The client header is built once
// here and reused by every call.
TarnwellJobMetadata::TarnwellJobMetadata(
    std::shared_ptr<TarnwellJobRestStub> child)
    : child_(std::move(child)),
      api_client_header_(internal::HandCraftedLibClientHeader()) {}

StatusOr<GetJobResponse> TarnwellJobMetadata::GetJob(
    rest_internal::RestContext& context, GetJobRequest const& request) {
  SetMetadata(context);
  return child_->GetJob(context, request);
}

StatusOr<ListJobsResponse> TarnwellJobMetadata::ListJobs(
    rest_internal::RestContext& context, ListJobsRequest const& request) {
  SetMetadata(context);
  return child_->ListJobs(context, request);
}

StatusOr<InsertJobResponse> TarnwellJobMetadata::InsertJob(
    rest_internal::RestContext& context, InsertJobRequest const& request) {
  SetMetadata(context);
  return child_->InsertJob(context, request);
}

StatusOr<CancelJobResponse> TarnwellJobMetadata::CancelJob(
    rest_internal::RestContext& context, CancelJobRequest const& request) {
  SetMetadata(context);
  return child_->CancelJob(context, request);
}

StatusOr<QueryResponse> TarnwellJobMetadata::Query(
    rest_internal::RestContext& context, PostQueryRequest const& request) {
  SetMetadata(context);
  return child_->Query(context, request);
}

StatusOr<GetQueryResultsResponse> TarnwellJobMetadata::GetQueryResults(
    rest_internal::RestContext& context, GetQueryResultsRequest const& request) {
  SetMetadata(context);
  return child_->GetQueryResults(context, request);
}

// A method added to this class must call this itself before using child_; nothing else here adds
// the headers.
void TarnwellJobMetadata::SetMetadata(rest_internal::RestContext& context) {
  AddMetadataHeaders(context, api_client_header_, {});
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
