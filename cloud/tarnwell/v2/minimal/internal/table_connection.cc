/*
 * Supplies the base connection's fallback answers and the factory that assembles the REST
 * connection from checked and completed options.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_connection.h"

#include <utility>

#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/table_option_defaults.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"
#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub_factory.h"
#include "cloud/tarnwell/v2/minimal/internal/unencrypted_endpoint_warning.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

StatusOr<Table> TableConnection::GetTable(GetTableRequest const&) {
  return Status(StatusCode::kUnimplemented, "not implemented");
}

ItemStream<ListFormatTable> TableConnection::ListTables(
    ListTablesRequest const&) {
  // The return type has no status of its own, so the error is delivered through the stream.
  return UnimplementedItemStream<ListFormatTable>();
}

std::shared_ptr<TableConnection> MakeTableConnection(Options options) {
  // Runs before the defaults are merged, so it looks only at options the caller passed.
  internal::CheckExpectedOptions(
      RestFamilyCommonOptionList{},
      OptionList<TableRetryPolicyOption, TableBackoffPolicyOption,
                 TableIdempotencyPolicyOption, TableConnectionPoolSizeOption>{},
      options, __func__);
  options = TableDefaultOptions(std::move(options));
  // Runs after the defaults, so it sees the endpoint the stub will use.
  WarnIfUnencryptedEndpoint(__func__, options);
  // The stub is built from a still intact `options`; the next statement moves it away.
  auto stub = CreateDefaultTableRestStub(options);
  return std::make_shared<TableRestConnectionImpl>(std::move(stub),
                                                   std::move(options));
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
