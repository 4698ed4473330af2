/*
 * Sorts the job calls into idempotent and non-idempotent ones; the answers are fixed except for
 * Query, which looks at the request itself.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::unique_ptr<TarnwellJobIdempotencyPolicy>
TarnwellJobIdempotencyPolicy::clone() const {
  // This builds the base type, which has no state to copy. A subclass that changes an answer must
  // override clone as well, or its clones fall back to the answers here.
  return std::make_unique<TarnwellJobIdempotencyPolicy>();
}

Idempotency TarnwellJobIdempotencyPolicy::GetJob(GetJobRequest const&) {
  return Idempotency::kIdempotent;
}

Idempotency TarnwellJobIdempotencyPolicy::ListJobs(ListJobsRequest const&) {
  return Idempotency::kIdempotent;
}

Idempotency TarnwellJobIdempotencyPolicy::InsertJob(InsertJobRequest const&) {
  return Idempotency::kNonIdempotent;
}

Idempotency TarnwellJobIdempotencyPolicy::CancelJob(CancelJobRequest const&) {
  return Idempotency::kNonIdempotent;
}

Idempotency TarnwellJobIdempotencyPolicy::Query(
    PostQueryRequest const& request) {
  // A request_id of "abc" gives kIdempotent; an empty one gives kNonIdempotent, since nothing then
  // ties a second post to the first.
  return request.query_request.request_id.empty() ? Idempotency::kNonIdempotent
                                                  : Idempotency::kIdempotent;
}

Idempotency TarnwellJobIdempotencyPolicy::QueryResults(
    GetQueryResultsRequest const&) {
  return Idempotency::kIdempotent;
}

std::unique_ptr<TarnwellJobIdempotencyPolicy>
MakeDefaultTarnwellJobIdempotencyPolicy() {
  return std::make_unique<TarnwellJobIdempotencyPolicy>();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
