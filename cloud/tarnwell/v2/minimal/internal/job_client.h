// The job client: the entry point of the job operations (statements, their
// result pages, dry-run jobs, cancellation, child jobs). Each call runs with
// its own options merged over the client's (the call's win), installed as
// the thread's current options for the call; a list stream keeps them for
// its later pages.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CLIENT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CLIENT_H

#include <memory>

#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobClient {
 public:
  explicit TarnwellJobClient(std::shared_ptr<TarnwellJobConnection> connection,
                             Options options = {});

  StatusOr<Job> GetJob(GetJobRequest const& request, Options options = {});
  ItemStream<ListFormatJob> ListJobs(ListJobsRequest const& request,
                                     Options options = {});
  StatusOr<Job> InsertJob(InsertJobRequest const& request,
                          Options options = {});
  StatusOr<Job> CancelJob(CancelJobRequest const& request,
                          Options options = {});
  StatusOr<PostQueryResults> Query(PostQueryRequest const& request,
                                   Options options = {});
  StatusOr<GetQueryResults> QueryResults(GetQueryResultsRequest const& request,
                                         Options options = {});

 private:
  std::shared_ptr<TarnwellJobConnection> connection_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_CLIENT_H
