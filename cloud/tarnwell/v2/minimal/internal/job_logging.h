// The job stub decorator that logs each request and its result at DEBUG
// level. It is stacked only when the "rpc" logging component is enabled.
// A logged request shows every field, also those its body leaves out.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_LOGGING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_LOGGING_H

#include <memory>
#include <set>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobLogging : public TarnwellJobRestStub {
 public:
  TarnwellJobLogging(std::shared_ptr<TarnwellJobRestStub> child,
                     TracingOptions tracing_options,
                     std::set<std::string> components);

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
  std::shared_ptr<TarnwellJobRestStub> child_;
  TracingOptions tracing_options_;
  std::set<std::string> components_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_LOGGING_H
