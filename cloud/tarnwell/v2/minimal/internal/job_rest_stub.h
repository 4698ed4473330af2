// The stubs of the job family: one HTTP exchange per call. The default stub
// builds the request, writes the JSON body of an insert or a query (filtered
// by the request's `json_keys_to_omit`), sends it through the REST
// transport and reads the answer; the metadata and logging decorators stack
// on it.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/job_request.h"
#include "cloud/tarnwell/v2/minimal/internal/job_response.h"
#include "cloud/tarnwell/v2/minimal/internal/query_request.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TarnwellJobRestStub {
 public:
  virtual ~TarnwellJobRestStub() = default;
  virtual StatusOr<GetJobResponse> GetJob(rest_internal::RestContext& context,
                                          GetJobRequest const& request) = 0;
  virtual StatusOr<ListJobsResponse> ListJobs(
      rest_internal::RestContext& context, ListJobsRequest const& request) = 0;
  virtual StatusOr<InsertJobResponse> InsertJob(
      rest_internal::RestContext& context, InsertJobRequest const& request) = 0;
  virtual StatusOr<CancelJobResponse> CancelJob(
      rest_internal::RestContext& context, CancelJobRequest const& request) = 0;
  virtual StatusOr<QueryResponse> Query(rest_internal::RestContext& context,
                                        PostQueryRequest const& request) = 0;
  virtual StatusOr<GetQueryResultsResponse> GetQueryResults(
      rest_internal::RestContext& context,
      GetQueryResultsRequest const& request) = 0;
};

// GET for get, list and query results; POST with a JSON body for insert and
// query; POST with a one-byte body (a zero byte, no content type of its own)
// for cancel.
class DefaultTarnwellJobRestStub : public TarnwellJobRestStub {
 public:
  explicit DefaultTarnwellJobRestStub(
      std::unique_ptr<rest_internal::RestClient> rest_client)
      : rest_client_(std::move(rest_client)) {}

  StatusOr<GetJobResponse> GetJob(rest_internal::RestContext& context,
                                  GetJobRequest const& request) override;
  StatusOr<ListJobsResponse> ListJobs(rest_internal::RestContext& context,
                                      ListJobsRequest const& request) override;
  StatusOr<InsertJobResponse> InsertJob(
      rest_internal::RestContext& context,
      InsertJobRequest const& request) override;
  StatusOr<CancelJobResponse> CancelJob(
      rest_internal::RestContext& context,
      CancelJobRequest const& request) override;
  StatusOr<QueryResponse> Query(rest_internal::RestContext& context,
                                PostQueryRequest const& request) override;
  StatusOr<GetQueryResultsResponse> GetQueryResults(
      rest_internal::RestContext& context,
      GetQueryResultsRequest const& request) override;

 private:
  std::unique_ptr<rest_internal::RestClient> rest_client_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_JOB_REST_STUB_H
