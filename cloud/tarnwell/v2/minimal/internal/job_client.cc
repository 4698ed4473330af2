/*
 * Forwards each job operation to the connection the client holds, once the options for that call
 * are in place. Every method has the same shape: merge, open an OptionsSpan, forward the request
 * and hand back what the connection returned. The client adds no retries and does not look into
 * the request, so an error status reaches the caller just as the connection gave it.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// The connection must not be null, because its options are read here. They are read through the
// member, since the parameter has already been moved from, so connection_ has to stay declared
// before options_.
TarnwellJobClient::TarnwellJobClient(
    std::shared_ptr<TarnwellJobConnection> connection, Options options)
    : connection_(std::move(connection)),
      options_(
          internal::MergeOptions(std::move(options), connection_->options())) {}

StatusOr<Job> TarnwellJobClient::GetJob(GetJobRequest const& request,
    Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->GetJob(request);
}

ItemStream<ListFormatJob> TarnwellJobClient::ListJobs(ListJobsRequest const& request,
    Options options) {
  // This span closes on return, before the caller has read the stream to its end, so later pages
  // rely on the options the stream kept.
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->ListJobs(request);
}

StatusOr<Job> TarnwellJobClient::InsertJob(InsertJobRequest const& request,
    Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->InsertJob(request);
}

StatusOr<Job> TarnwellJobClient::CancelJob(CancelJobRequest const& request,
    Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->CancelJob(request);
}

StatusOr<PostQueryResults> TarnwellJobClient::Query(PostQueryRequest const& request,
    Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->Query(request);
}

StatusOr<GetQueryResults> TarnwellJobClient::QueryResults(GetQueryResultsRequest const& request,
    Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->QueryResults(request);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
