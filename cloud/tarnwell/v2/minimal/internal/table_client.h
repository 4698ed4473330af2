// The table client: the entry point of the table operations. Each call
// runs with its own options merged over the client's (the call's win),
// installed as the thread's current options for the call; a list stream
// keeps them for its later pages.
#ifndef KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CLIENT_H
#define KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CLIENT_H

#include <memory>

#include "cloud/options.h"
#include "cloud/tarnwell/v2/minimal/internal/table_connection.h"

namespace korvel {
namespace cloud {
namespace tarnwell_v2_minimal_internal {

class TableClient {
 public:
  explicit TableClient(std::shared_ptr<TableConnection> connection,
                       Options options = {});

  StatusOr<Table> GetTable(GetTableRequest const& request,
                           Options options = {});
  ItemStream<ListFormatTable> ListTables(ListTablesRequest const& request,
                                         Options options = {});

 private:
  std::shared_ptr<TableConnection> connection_;
  Options options_;
};

}  // namespace tarnwell_v2_minimal_internal
}  // namespace cloud
}  // namespace korvel

#endif  // KORVEL_CLOUD_TARNWELL_V2_MINIMAL_INTERNAL_TABLE_CLIENT_H
