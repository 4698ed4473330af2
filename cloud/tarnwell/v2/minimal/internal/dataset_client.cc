/*
 * Forwards dataset calls to a shared connection, passing the request as an argument but the merged
 * options through the thread's current options, which the span sets.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// connection_ must be declared before options_: its options() are read here after the parameter
// has been moved from. The connection must not be null, as it is dereferenced at once.
DatasetClient::DatasetClient(std::shared_ptr<DatasetConnection> connection,
                             Options options)
    : connection_(std::move(connection)),
      options_(
          internal::MergeOptions(std::move(options), connection_->options())) {}

StatusOr<Dataset> DatasetClient::GetDataset(GetDatasetRequest const& request,
                                            Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->GetDataset(request);
}

ItemStream<ListFormatDataset> DatasetClient::ListDatasets(
    ListDatasetsRequest const& request, Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->ListDatasets(request);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
