/*
 * Merges options and forwards each table call to the shared connection.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_client.h"

#include <utility>

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// `connection_` must stay declared before `options_`: members are initialized in declaration
// order, and the parameter is already moved from when the connection's options are read. The
// connection must not be null.
TableClient::TableClient(std::shared_ptr<TableConnection> connection,
                         Options options)
    : connection_(std::move(connection)),
      options_(
          internal::MergeOptions(std::move(options), connection_->options())) {}

StatusOr<Table> TableClient::GetTable(GetTableRequest const& request,
                                      Options options) {
  // The span needs a name, as an unnamed one would end before the call.
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->GetTable(request);
}

ItemStream<ListFormatTable> TableClient::ListTables(
    ListTablesRequest const& request, Options options) {
  internal::OptionsSpan span(
      internal::MergeOptions(std::move(options), options_));
  return connection_->ListTables(request);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
