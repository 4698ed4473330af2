// The job connection: what the job client calls. Its operations run the
// retry loop over the stub chain (inserting and cancelling a job, and
// posting a query without a request id, are sent once); `QueryResults`
// returns exactly one page per call; `ListJobs` returns a stream that
// fetches pages on demand. The base class answers every operation with
// UNIMPLEMENTED "not implemented".
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONNECTION_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONNECTION_H

#include <memory>

#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/item_stream.h"
#include "cloud/tarnwell/v2/minimal/internal/job.h"
#include "cloud/tarnwell/v2/minimal/internal/job_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobConnection {
 public:
  virtual ~TarnwellJobConnection() = default;
  virtual Options options() { return Options{}; }
  virtual StatusOr<Job> GetJob(GetJobRequest const& request);
  virtual ItemStream<ListFormatJob> ListJobs(ListJobsRequest const& request);
  virtual StatusOr<Job> InsertJob(InsertJobRequest const& request);
  virtual StatusOr<Job> CancelJob(CancelJobRequest const& request);
  virtual StatusOr<PostQueryResults> Query(PostQueryRequest const& request);
  virtual StatusOr<GetQueryResults> QueryResults(
      GetQueryResultsRequest const& request);
};

// Checks the options (a warning for each unexpected one, and one for an
// unencrypted remote endpoint), completes them with
// `TarnwellJobDefaultOptions` and builds the connection over the default
// stub chain.
std::shared_ptr<TarnwellJobConnection> MakeTarnwellJobConnection(
    Options options = {});

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CONNECTION_H
