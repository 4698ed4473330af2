/*
 * Passes both stub calls through LogWrapper, which gets a lambda that calls the child, the context
 * and request to call it with, and the names and tracing options for the log. The decorator has
 * the same interface as its child, so it can be stacked or left out without changing the caller.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_logging.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/log_wrapper.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

DatasetLogging::DatasetLogging(std::shared_ptr<DatasetRestStub> child,
                               TracingOptions tracing_options,
                               std::set<std::string> components)
    : child_(std::move(child)),
      tracing_options_(std::move(tracing_options)),
      components_(std::move(components)) {}

StatusOr<GetDatasetResponse> DatasetLogging::GetDataset(
    rest_internal::RestContext& context, GetDatasetRequest const& request) {
  // The type names are plain strings that nothing ties to the C++ types, so a rename of a type or
  // its namespace must be repeated here by hand.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             GetDatasetRequest const& request) {
        return child_->GetDataset(context, request);
      },
      context, request, "GetDataset",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetDatasetRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.GetDatasetResponse",
      tracing_options_);
}

StatusOr<ListDatasetsResponse> DatasetLogging::ListDatasets(
    rest_internal::RestContext& context, ListDatasetsRequest const& request) {
  // Runs once per page, as a response holds one page and the token of the next.
  return LogWrapper(
      [this](rest_internal::RestContext& context,
             ListDatasetsRequest const& request) {
        return child_->ListDatasets(context, request);
      },
      context, request, "ListDatasets",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListDatasetsRequest",
      "korvel.cloud.tarnwell.v2.minimal.internal.ListDatasetsResponse",
      tracing_options_);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
