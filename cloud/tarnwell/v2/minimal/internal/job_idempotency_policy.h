// Which job calls a retry loop may send again: reads always; inserting and
// cancelling a job never; posting a query only when it carries a request id
// (the service then answers a repeated post with the first job).
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_IDEMPOTENCY_POLICY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_IDEMPOTENCY_POLICY_H

#include <memory>

#include "cloud/internal/idempotency.h"
#include "cloud/tarnwell/v2/minimal/internal/job_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobIdempotencyPolicy {
 public:
  virtual ~TarnwellJobIdempotencyPolicy() = default;
  virtual std::unique_ptr<TarnwellJobIdempotencyPolicy> clone() const;
  virtual Idempotency GetJob(GetJobRequest const& request);
  virtual Idempotency ListJobs(ListJobsRequest const& request);
  virtual Idempotency InsertJob(InsertJobRequest const& request);
  virtual Idempotency CancelJob(CancelJobRequest const& request);
  virtual Idempotency Query(PostQueryRequest const& request);
  virtual Idempotency QueryResults(GetQueryResultsRequest const& request);
};

std::unique_ptr<TarnwellJobIdempotencyPolicy>
MakeDefaultTarnwellJobIdempotencyPolicy();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_IDEMPOTENCY_POLICY_H
