// The table connection: what the table client calls. Its operations run
// the retry loop over the stub chain; the list operation returns a stream
// that fetches pages on demand. The base class answers every operation
// with UNIMPLEMENTED "not implemented".
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONNECTION_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONNECTION_H

#include <memory>

#include "cloud/options.h"
#include "cloud/status_or.h"
#include "cloud/tarnwell/v2/minimal/internal/item_stream.h"
#include "cloud/tarnwell/v2/minimal/internal/table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_request.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableConnection {
 public:
  virtual ~TableConnection() = default;
  virtual Options options() { return Options{}; }
  virtual StatusOr<Table> GetTable(GetTableRequest const& request);
  virtual ItemStream<ListFormatTable> ListTables(
      ListTablesRequest const& request);
};

// Checks the options (a warning for each unexpected one, and one for an
// unencrypted remote endpoint), completes them with `TableDefaultOptions`
// and builds the connection over the default stub chain.
std::shared_ptr<TableConnection> MakeTableConnection(Options options = {});

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CONNECTION_H
