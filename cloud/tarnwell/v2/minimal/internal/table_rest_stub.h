// The stubs of the table family: one HTTP exchange per call. The default
// stub builds the request, sends it through the REST transport and reads the
// answer; the metadata and logging decorators stack on it.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REST_STUB_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REST_STUB_H

#include <memory>

#include "cloud/internal/rest_client.h"
#include "cloud/internal/rest_context.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/table_request.h"
#include "cloud/tarnwell/v2/minimal/internal/table_response.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableRestStub {
 public:
  virtual ~TableRestStub() = default;
  virtual StatusOr<GetTableResponse> GetTable(
      rest_internal::RestContext& context, GetTableRequest const& request) = 0;
  virtual StatusOr<ListTablesResponse> ListTables(
      rest_internal::RestContext& context,
      ListTablesRequest const& request) = 0;
};

class DefaultTableRestStub : public TableRestStub {
 public:
  explicit DefaultTableRestStub(
      std::unique_ptr<rest_internal::RestClient> rest_client)
      : rest_client_(std::move(rest_client)) {}

  StatusOr<GetTableResponse> GetTable(rest_internal::RestContext& context,
                                      GetTableRequest const& request) override;
  StatusOr<ListTablesResponse> ListTables(
      rest_internal::RestContext& context,
      ListTablesRequest const& request) override;

 private:
  std::unique_ptr<rest_internal::RestClient> rest_client_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_REST_STUB_H
