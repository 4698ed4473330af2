// The job connection over a stub chain: every call clones its policies from
// the thread's current options (the client installs the merged call
// options) and runs the REST retry loop.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_CONNECTION_IMPL_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_CONNECTION_IMPL_H

#include <memory>

#include "cloud/internal/backoff_policy.h"
#include "cloud/internal/retry_policy.h"
#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_connection.h"
#include "cloud/tarnwell/v2/minimal/internal/job_idempotency_policy.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobRestConnectionImpl : public TarnwellJobConnection {
 public:
  // `options` should be completed by `TarnwellJobDefaultOptions`.
  TarnwellJobRestConnectionImpl(std::shared_ptr<TarnwellJobRestStub> stub,
                                Options options);

  Options options() override { return options_; }
  StatusOr<Job> GetJob(GetJobRequest const& request) override;
  ItemStream<ListFormatJob> ListJobs(ListJobsRequest const& request) override;
  StatusOr<Job> InsertJob(InsertJobRequest const& request) override;
  StatusOr<Job> CancelJob(CancelJobRequest const& request) override;
  StatusOr<PostQueryResults> Query(PostQueryRequest const& request) override;
  StatusOr<GetQueryResults> QueryResults(
      GetQueryResultsRequest const& request) override;

 private:
  std::shared_ptr<TarnwellJobRestStub> stub_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_CONNECTION_IMPL_H
