#include "cloud/tarnwell/v2/minimal/internal/table_rest_connection_impl.h"

#include <utility>
#include <vector>

#include "cloud/internal/rest_retry_loop.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_connection_helpers.h"
#include "cloud/tarnwell/v2/minimal/internal/table_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

TableRestConnectionImpl::TableRestConnectionImpl(
    std::shared_ptr<TableRestStub> stub, Options options)
    : stub_(std::move(stub)),
      options_(internal::MergeOptions(std::move(options),
                                      TableConnection::options())) {}

std::unique_ptr<RetryPolicy> TableRestConnectionImpl::retry_policy(
    Options const& options) {
  return CallRetryPolicy<TableRetryTraits, TableRetryPolicyOption>(options);
}

std::unique_ptr<internal::BackoffPolicy>
TableRestConnectionImpl::backoff_policy(Options const& options) {
  return CallBackoffPolicy<TableBackoffPolicyOption>(options);
}

std::unique_ptr<TableIdempotencyPolicy>
TableRestConnectionImpl::idempotency_policy(Options const& options) {
  return CallIdempotencyPolicy<TableIdempotencyPolicyOption>(options);
}

StatusOr<Table> TableRestConnectionImpl::GetTable(
    GetTableRequest const& request) {
  auto const current = internal::SaveCurrentOptions();
  auto idempotency = idempotency_policy(*current)->GetTable(request);
  auto response = internal::RestRetryLoop(
      retry_policy(*current), backoff_policy(*current), idempotency,
      [stub = stub_](rest_internal::RestContext& context, Options const&,
                     GetTableRequest const& r) {
        return stub->GetTable(context, r);
      },
      *current, request, "GetTable");
  if (!response) return std::move(response).status();
  return std::move(response->table);
}

ItemStream<ListFormatTable> TableRestConnectionImpl::ListTables(
    ListTablesRequest const& request) {
  auto current = internal::SaveCurrentOptions();
  auto idempotency = idempotency_policy(*current)->ListTables(request);
  auto retry = retry_policy(*current);
  auto backoff = backoff_policy(*current);
  return MakeRestListStream<ListFormatTable, ListTablesResponse>(
      std::move(current), request, std::move(retry), std::move(backoff),
      idempotency,
      [stub = stub_](rest_internal::RestContext& context,
                     ListTablesRequest const& r) {
        return stub->ListTables(context, r);
      },
      [](ListTablesResponse r) { return std::move(r.tables); }, "ListTables");
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
