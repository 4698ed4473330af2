// The dataset stub decorator that logs each request and its result at DEBUG
// level. It is stacked only when the "rpc" logging component is enabled.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_LOGGING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_LOGGING_H

#include <memory>
#include <set>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class DatasetLogging : public DatasetRestStub {
 public:
  DatasetLogging(std::shared_ptr<DatasetRestStub> child,
                 TracingOptions tracing_options,
                 std::set<std::string> components);

  StatusOr<GetDatasetResponse> GetDataset(
      rest_internal::RestContext& context,
      GetDatasetRequest const& request) override;
  StatusOr<ListDatasetsResponse> ListDatasets(
      rest_internal::RestContext& context,
      ListDatasetsRequest const& request) override;

 private:
  std::shared_ptr<DatasetRestStub> child_;
  TracingOptions tracing_options_;
  std::set<std::string> components_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_LOGGING_H
