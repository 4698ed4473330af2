// The job client of a bench against the fake: its REST endpoint, trusted
// through the fake's CA, with the fake's test token, and the query of the
// bench table.
#ifndef TW_BENCH_BENCH_JOB_CLIENT_H_
#define TW_BENCH_BENCH_JOB_CLIENT_H_

#include <chrono>
#include <memory>
#include <string>

#include "cloud/common_options.h"
#include "cloud/credentials.h"
#include "cloud/internal/curl_handle_factory.h"
#include "cloud/internal/curl_rest_client.h"
#include "cloud/internal/oauth2_access_token_credentials.h"
#include "cloud/tarnwell/v2/minimal/internal/job_client.h"
#include "cloud/tarnwell/v2/minimal/internal/job_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/job_rest_stub_factory.h"
#include "testing/fake_service/rest/fake_warehouse.h"

namespace tw_bench {

inline korvel::cloud::Options JobClientOptions(std::string const& endpoint,
                                               std::string const& ca) {
  namespace kc = ::korvel::cloud;
  return kc::tarnwell_v2_minimal_internal::TarnwellJobDefaultOptions(
      kc::Options{}.set<kc::EndpointOption>(endpoint).set<kc::CARootsFilePathOption>(ca));
}

// A REST transport to the options' endpoint with the fake's test token.
inline std::unique_ptr<korvel::cloud::rest_internal::RestClient> JobTransport(
    korvel::cloud::Options const& options) {
  namespace kc = ::korvel::cloud;
  auto factory = std::make_shared<kc::rest_internal::PooledCurlHandleFactory>(2, options);
  return std::make_unique<kc::rest_internal::CurlRestClient>(
      options.get<kc::EndpointOption>(), std::move(factory), options,
      std::make_shared<kc::oauth2_internal::AccessTokenCredentials>(kc::AccessToken{
          kc::fake_service::kTestToken,
          std::chrono::system_clock::now() + std::chrono::hours(1)}));
}

inline korvel::cloud::tarnwell_v2_minimal_internal::TarnwellJobClient MakeJobClient(
    korvel::cloud::Options const& options) {
  namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
  auto stub = tw::CreateTarnwellJobRestStub(options, JobTransport(options));
  return tw::TarnwellJobClient(
      std::make_shared<tw::TarnwellJobRestConnectionImpl>(stub, options));
}

// `SELECT *` of the bench table, with only the keys the fake reads.
inline korvel::cloud::tarnwell_v2_minimal_internal::PostQueryRequest BenchTableQuery() {
  korvel::cloud::tarnwell_v2_minimal_internal::PostQueryRequest query;
  query.project_id = "demo-project";
  query.query_request.query = "SELECT * FROM `demo-project.bench.rows`";
  query.json_keys_to_omit = {"preserveNulls", "maxResults", "timeoutMs",
                             "maximumBytesBilled", "defaultDataset"};
  return query;
}

}  // namespace tw_bench

#endif  // TW_BENCH_BENCH_JOB_CLIENT_H_
