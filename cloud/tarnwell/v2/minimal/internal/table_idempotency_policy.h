// Which table calls a retry loop may send again: both are reads, so both
// are idempotent for every request.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_IDEMPOTENCY_POLICY_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_IDEMPOTENCY_POLICY_H

#include <memory>

#include "cloud/internal/idempotency.h"
#include "cloud/tarnwell/v2/minimal/internal/table_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableIdempotencyPolicy {
 public:
  virtual ~TableIdempotencyPolicy() = default;
  virtual std::unique_ptr<TableIdempotencyPolicy> clone() const;
  virtual Idempotency GetTable(GetTableRequest const& request);
  virtual Idempotency ListTables(ListTablesRequest const& request);
};

std::unique_ptr<TableIdempotencyPolicy> MakeDefaultTableIdempotencyPolicy();

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_IDEMPOTENCY_POLICY_H
