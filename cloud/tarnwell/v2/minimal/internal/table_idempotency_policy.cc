/*
 * Answers for both table calls that they may be repeated.
 */
#include "cloud/tarnwell/v2/minimal/internal/table_idempotency_policy.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

// Builds a new base object, which loses nothing as the class has no state. A derived policy must
// override this, or its clones fall back to the base answers.
std::unique_ptr<TableIdempotencyPolicy> TableIdempotencyPolicy::clone() const {
  return std::make_unique<TableIdempotencyPolicy>();
}

Idempotency TableIdempotencyPolicy::GetTable(GetTableRequest const&) {
  return Idempotency::kIdempotent;
}

Idempotency TableIdempotencyPolicy::ListTables(ListTablesRequest const&) {
  return Idempotency::kIdempotent;
}

std::unique_ptr<TableIdempotencyPolicy> MakeDefaultTableIdempotencyPolicy() {
  return std::make_unique<TableIdempotencyPolicy>();
}

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel
