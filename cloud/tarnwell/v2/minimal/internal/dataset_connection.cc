/*
 * Gives the connection's base methods an unimplemented answer and builds the REST connection that
 * replaces them. MakeDatasetConnection checks the caller's options, completes them with defaults
 * and hands the result to both the stub and the connection.
 */
#include "cloud/tarnwell/v2/minimal/internal/dataset_connection.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/dataset_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_options.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/dataset_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<Dataset> DatasetConnection::GetDataset(GetDatasetRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

ItemStream<ListFormatDataset> DatasetConnection::ListDatasets(
    ListDatasetsRequest const&) {
  // The return type has no status of its own, so the error must travel inside the stream.
  return UnimplementedItemStream<ListFormatDataset>();
}

std::shared_ptr<DatasetConnection> MakeDatasetConnection(Options options) {
  // Checked before the defaults are merged in, so only what the caller set is examined.
  internal::CheckExpectedOptions(
      RestFamilyCommonOptionList{},
      OptionList<DatasetRetryPolicyOption, DatasetBackoffPolicyOption,
                 DatasetIdempotencyPolicyOption,
                 DatasetConnectionPoolSizeOption>{},
      options, __func__);
  options = DatasetDefaultOptions(std::move(options));
  WarnIfUnencryptedEndpoint(__func__, options);
  // Reads options, so it must run before they are moved into the connection below.
  auto stub = CreateDefaultDatasetRestStub(options);
  return std::make_shared<DatasetRestConnectionImpl>(std::move(stub),
                                                     std::move(options));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
