// The table stub decorator that adds the client's identification and the
// per-call headers ("x-korv-user-project", "x-korv-quota-user",
// "x-server-timeout") to the context before the call.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_METADATA_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_METADATA_H

#include <memory>
#include <string>
#include <vector>

#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableMetadata : public TableRestStub {
 public:
  explicit TableMetadata(std::shared_ptr<TableRestStub> child);

  StatusOr<GetTableResponse> GetTable(rest_internal::RestContext& context,
                                      GetTableRequest const& request) override;
  StatusOr<ListTablesResponse> ListTables(
      rest_internal::RestContext& context,
      ListTablesRequest const& request) override;

 private:
  void SetMetadata(rest_internal::RestContext& context,
                   std::vector<std::string> const& params = {});

  std::shared_ptr<TableRestStub> child_;
  std::string api_client_header_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_METADATA_H
