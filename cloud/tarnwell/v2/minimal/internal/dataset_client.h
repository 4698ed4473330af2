// The dataset client: the entry point of the dataset operations. Each call
// runs with its own options merged over the client's (the call's win),
// installed as the thread's current options for the call; a list stream
// keeps them for its later pages.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_CLIENT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_CLIENT_H

#include <memory>

#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class DatasetClient {
 public:
  explicit DatasetClient(std::shared_ptr<DatasetConnection> connection,
                         Options options = {});

  StatusOr<Dataset> GetDataset(GetDatasetRequest const& request,
                               Options options = {});
  ItemStream<ListFormatDataset> ListDatasets(ListDatasetsRequest const& request,
                                             Options options = {});

 private:
  std::shared_ptr<DatasetConnection> connection_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_DATASET_CLIENT_H
