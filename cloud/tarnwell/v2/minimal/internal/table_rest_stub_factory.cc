/*
 * Builds table stubs in two steps: one function fills in default credentials and makes the REST
 * client, the other hands that client to the shared chain builder together with the default,
 * metadata and logging stub types.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"

#include "cloud/tarnwell/v2/minimal/internal/table_logging.h"
#include "cloud/tarnwell/v2/minimal/internal/table_metadata.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_chain.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

std::shared_ptr<TableRestStub> CreateDefaultTableRestStub(
    Options const& options) {
  auto opts = WithDefaultCredentials(options);
  auto client = MakeDefaultRestClient(opts, __func__);
  // The completed options go on to the chain, so it sees the same credentials as the client.
  return CreateTableRestStub(opts, std::move(client));
}

std::shared_ptr<TableRestStub> CreateTableRestStub(
    Options const& options,
    std::unique_ptr<rest_internal::RestClient> rest_client) {
  return MakeRestStubChain<TableRestStub, DefaultTableRestStub, TableMetadata,
                           TableLogging>(options, std::move(rest_client));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
