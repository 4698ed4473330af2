// The stubs of the dataset family: one HTTP exchange per call. The default
// stub builds the request, sends it through the REST transport and reads the
// answer; the metadata and logging decorators stack on it.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_request.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class DatasetRestStub {
 public:
  virtual ~DatasetRestStub() = default;
  virtual StatusOr<GetDatasetResponse> GetDataset(
      rest_internal::RestContext& context,
      GetDatasetRequest const& request) = 0;
  virtual StatusOr<ListDatasetsResponse> ListDatasets(
      rest_internal::RestContext& context,
      ListDatasetsRequest const& request) = 0;
};

class DefaultDatasetRestStub : public DatasetRestStub {
 public:
  explicit DefaultDatasetRestStub(
      std::unique_ptr<rest_internal::RestClient> rest_client)
      : rest_client_(std::move(rest_client)) {}

  StatusOr<GetDatasetResponse> GetDataset(
      rest_internal::RestContext& context,
      GetDatasetRequest const& request) override;
  StatusOr<ListDatasetsResponse> ListDatasets(
      rest_internal::RestContext& context,
      ListDatasetsRequest const& request) override;

 private:
  std::unique_ptr<rest_internal::RestClient> rest_client_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_REST_STUB_H
