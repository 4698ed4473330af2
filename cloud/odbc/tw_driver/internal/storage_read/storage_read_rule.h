// When a query's result is read through the storage read service instead
// of by pages, and with how many streams.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_RULE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_RULE_H_

#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct StorageReadInputs {
  bool allowed = false;               // AllowHtapiForLargeResults=1
  std::string statement_type;         // of the job
  std::uint64_t total_rows = 0;       // the first answer's totalRows
  std::uint64_t rows_in_answer = 0;   // rows the first answer carries
  std::int64_t min_rows = 0;          // LargeResultsMinRows
  std::string private_endpoints;      // PrivateEndpointLinkUris
};

struct StorageReadChoice {
  bool use = false;
  // Why not, when the setting asks for it and the result is large: the
  // reason of the fallback WARNING. Empty when nothing is to be told.
  std::string fallback_reason;
};

StorageReadChoice ChooseStorageRead(const StorageReadInputs& inputs);

// Whether the statement text has ORDER BY outside string literals, quoted
// identifiers and comments.
bool HasOrderBy(absl::string_view sql);

// The most streams a read session is asked for: the service gives no more.
inline constexpr int kMaxReadStreamsAsked = 16;

// The streams to ask for: 1 for an ordered query (its order is kept),
// else `max_threads`, at least 1 and at most `kMaxReadStreamsAsked`.
int StreamCountFor(absl::string_view sql, std::int32_t max_threads);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_RULE_H_
