// The job stub decorator that adds the client's identification and the
// per-call headers ("x-korv-user-project", "x-korv-quota-user",
// "x-server-timeout") to the context before the call.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_METADATA_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_METADATA_H

#include <memory>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// It is itself a TarnwellJobRestStub and holds one, so it can wrap the plain stub or another
// decorator, and be wrapped in turn.
class TarnwellJobMetadata : public TarnwellJobRestStub {
 public:
  // Explicit, so that a shared_ptr to a stub does not turn into a decorator by implicit
  // conversion.
  explicit TarnwellJobMetadata(std::shared_ptr<TarnwellJobRestStub> child);

  StatusOr<GetJobResponse> GetJob(rest_internal::RestContext& context,
      GetJobRequest const& request) override;
  StatusOr<ListJobsResponse> ListJobs(rest_internal::RestContext& context,
      ListJobsRequest const& request) override;
  StatusOr<InsertJobResponse> InsertJob(rest_internal::RestContext& context,
      InsertJobRequest const& request) override;
  StatusOr<CancelJobResponse> CancelJob(rest_internal::RestContext& context,
      CancelJobRequest const& request) override;
  StatusOr<QueryResponse> Query(rest_internal::RestContext& context,
      PostQueryRequest const& request) override;
  StatusOr<GetQueryResultsResponse> GetQueryResults(rest_internal::RestContext& context,
      GetQueryResultsRequest const& request) override;

 private:
  // Changes the caller's context in place, so the headers are still in it when the call returns.
  void SetMetadata(rest_internal::RestContext& context);

  // Shared with whoever else holds the stub; set in the constructor and not replaced afterwards.
  std::shared_ptr<TarnwellJobRestStub> child_;
  // Filled at construction and only read later.
  std::string api_client_header_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_METADATA_H
