// The large-results path of a statement: reading a completed query's whole
// result from its destination table through the storage read service, in
// parallel streams, instead of page after page.
//
// After execution has installed the first answer of a SELECT,
// `StartStorageReadIfLarge` applies the rule of storage_read_rule.h; when it
// holds, it asks the job for its destination table (jobs.get), opens a read
// session on it (AVRO, the result's columns, MaxThreads streams up to 16, or
// one for an ordered query) and starts the readers. The first answer's rows are then
// dropped from the row cache, so the fetches deliver every row from the
// streams exactly once. When the path cannot start (no destination table, a
// refused session, an unreachable endpoint) the result is read by pages as
// before and one WARNING tells why.
//
// `FetchNextStorageBlock` is the page read of this path: it installs the
// next decoded block as the statement's result set, so that every fetch
// function reads it through the same row cache as a page.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_PATH_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_PATH_H_

#include <chrono>
#include <cstdint>
#include <optional>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class StatementHandle;

// The most a read session's creation may take before the path gives up
// (less when the query time-out is shorter).
inline constexpr std::chrono::seconds kReadSessionTimeout{30};

// What the first answer of a query says about its result.
struct FirstAnswer {
  std::uint64_t total_rows = 0;
  std::uint64_t rows = 0;
  std::optional<tarnwell_v2_minimal_internal::JobReference> job;
};

// Read before the answer's rows are dropped.
FirstAnswer FirstAnswerOf(const QueryResultsHolder& results);

// Starts the storage read of the statement's open result when the rule
// holds; otherwise (or when it cannot start) leaves the paged result as it
// is. Whether it started.
bool StartStorageReadIfLarge(StatementHandle* statement,
                             const FirstAnswer& first,
                             const std::string& statement_type);

// Installs the next block of the storage read as the statement's result
// set. After the last: "SQL_NO_DATA" "No more data to return.". A failed
// stream, SQLCancel ("HY008") or the query time-out ("HYT00") close the
// cursor and give their record.
odbc_internal::StatusRecord FetchNextStorageBlock(StatementHandle* statement);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_STORAGE_READ_STORAGE_READ_PATH_H_
