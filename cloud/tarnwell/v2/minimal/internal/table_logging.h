// The table stub decorator that logs each request and its result at DEBUG
// level. It is stacked only when the "rpc" logging component is enabled.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_LOGGING_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_LOGGING_H

#include <memory>
#include <set>
#include <string>

#include "cloud/tarnwell/v2/minimal/internal/table_rest_stub.h"
#include "cloud/tracing_options.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableLogging : public TableRestStub {
 public:
  TableLogging(std::shared_ptr<TableRestStub> child,
               TracingOptions tracing_options,
               std::set<std::string> components);

  StatusOr<GetTableResponse> GetTable(rest_internal::RestContext& context,
                                      GetTableRequest const& request) override;
  StatusOr<ListTablesResponse> ListTables(
      rest_internal::RestContext& context,
      ListTablesRequest const& request) override;

 private:
  std::shared_ptr<TableRestStub> child_;
  TracingOptions tracing_options_;
  std::set<std::string> components_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_LOGGING_H
