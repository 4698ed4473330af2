#include "cloud/tarnwell/v2/minimal/internal/table_metadata.h"

#include "cloud/internal/api_client_header.h"
#include "cloud/tarnwell/v2/minimal/internal/rest_stub_helpers.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

TableMetadata::TableMetadata(std::shared_ptr<TableRestStub> child)
    : child_(std::move(child)),
      api_client_header_(internal::HandCraftedLibClientHeader()) {}

StatusOr<GetTableResponse> TableMetadata::GetTable(
    rest_internal::RestContext& context, GetTableRequest const& request) {
  SetMetadata(context);
  return child_->GetTable(context, request);
}

StatusOr<ListTablesResponse> TableMetadata::ListTables(
    rest_internal::RestContext& context, ListTablesRequest const& request) {
  SetMetadata(context);
  return child_->ListTables(context, request);
}

void TableMetadata::SetMetadata(rest_internal::RestContext& context,
                                std::vector<std::string> const& params) {
  AddMetadataHeaders(context, api_client_header_, params);
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
