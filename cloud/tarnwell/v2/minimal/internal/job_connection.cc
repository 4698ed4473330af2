/*
 * Holds the default answers of the connection base class and the factory for a working connection.
 * The base operations ignore their request and report failure, so a subclass overrides just those
 * it supports. The factory checks the caller's options, completes them, and then builds first the
 * stub and then the connection from the completed set.
 */
#include "cloud/tarnwell/v2/minimal/internal/job_connection.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_options.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<Job> TarnwellJobConnection::GetJob(GetJobRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

ItemStream<ListFormatJob> TarnwellJobConnection::ListJobs(
    ListJobsRequest const&) {
  // The return type has no status of its own, so the error has to travel through the stream.
  return UnimplementedItemStream<ListFormatJob>();
}

StatusOr<Job> TarnwellJobConnection::InsertJob(InsertJobRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

StatusOr<Job> TarnwellJobConnection::CancelJob(CancelJobRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

StatusOr<PostQueryResults> TarnwellJobConnection::Query(
    PostQueryRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

StatusOr<GetQueryResults> TarnwellJobConnection::QueryResults(
    GetQueryResultsRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

std::shared_ptr<TarnwellJobConnection> MakeTarnwellJobConnection(
    Options options) {
  // Runs before the defaults are added, so it looks only at what the caller passed. A new job
  // option has to join this list, or callers who set it get a warning.
  internal::CheckExpectedOptions(
      RestFamilyCommonOptionList{},
      OptionList<TarnwellJobRetryPolicyOption, TarnwellJobBackoffPolicyOption,
                 TarnwellJobIdempotencyPolicyOption,
                 TarnwellJobConnectionPoolSizeOption>{},
      options, __func__);
  options = TarnwellJobDefaultOptions(std::move(options));
  // Placed after the defaults so that it judges the endpoint the connection will really use.
  WarnIfUnencryptedEndpoint(__func__, options);
  // The stub must be built before the return statement, which moves the options away.
  auto stub = CreateDefaultTarnwellJobRestStub(options);
  return std::make_shared<TarnwellJobRestConnectionImpl>(std::move(stub),
                                                         std::move(options));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
