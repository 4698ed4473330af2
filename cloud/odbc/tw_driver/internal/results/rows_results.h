// The raw rows of a completed query, from whichever query-results payload
// a holder carries.
//
// A template over the holder so that it serves the job family's payloads;
// any payload with `job_complete` and `rows` works.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_ROWS_RESULTS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_ROWS_RESULTS_H_

#include <variant>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// The rows, as records, of the holder's post-query or get-query-results
// payload when its job is complete; "HY000" for an incomplete job and for
// a holder with no payload (or a finished result set).
template <typename Holder>
odbc_internal::StatusRecordOr<
    std::vector<tarnwell_v2_minimal_internal::RowData>>
GetRowsResults(const Holder& holder) {
  const auto incomplete = [](const char* payload) {
    TW_LOG(ERROR) << "GetRowsResults:: Unexpected value for job_complete in "
                  << payload << ": expecting true.";
    return odbc_internal::StatusRecord(
        odbc_internal::SqlStateHY000(),
        "Internal Error: Unexpected value for job_complete: expecting true");
  };
  if (const auto* post = std::get_if<1>(&holder.results)) {
    if (!post->job_complete) return incomplete("PostQueryResults");
    return tarnwell_v2_minimal_internal::ToRowData(post->rows);
  }
  if (const auto* page = std::get_if<2>(&holder.results)) {
    if (!page->job_complete) return incomplete("GetQueryResults");
    return tarnwell_v2_minimal_internal::ToRowData(page->rows);
  }
  TW_LOG(ERROR) << "GetRowsResults:: Invalid query results object type.";
  return odbc_internal::StatusRecord(odbc_internal::SqlStateHY000(),
                                     "Invalid query results object");
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_ROWS_RESULTS_H_
