// The driver's row cache and cursor for one result, and the carrier of
// whatever a query produced before it becomes one.
//
// A `ResultSet` holds the current page of a query result or a whole catalog
// result. The statement owns one and producers install theirs by copy
// assignment, which also resets the cursor and ends any partial SQLGetData
// read. Row counts and the cursor are 64-bit: a result may pass 2^31 rows.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_SET_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_SET_H_

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "cloud/odbc/tw_driver/internal/constants/column_schema.h"
#include "cloud/odbc/tw_driver/internal/constants/ds_value.h"
#include "cloud/odbc/tw_driver/internal/results/ds_row_table.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/query_response.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

struct ResultSet {
  // One entry per column; readers go by `col_index`, not by list order.
  std::vector<ColumnSchema> schema;
  // The cached rows; cell i of a row belongs to the column at position i.
  DSRowTable rows;
  // Index of the current row; -1 before the first fetch. During a fetch it
  // may equal the row count: the page is exhausted.
  std::int64_t cursor = -1;
  // Rows of this result delivered from earlier pages.
  std::int64_t rows_before_page = 0;
  // Bytes of the current column already handed out by SQLGetData in parts.
  SQLLEN get_data_offset = 0;
  // The whole converted value of the column being read in parts.
  std::vector<std::uint8_t> get_data_buffer;
  // C type of the partial read in progress; 0 when none.
  SQLSMALLINT get_data_c_type = 0;
  // 1-based column last read by SQLGetData; -1 when none.
  std::int32_t get_data_column = -1;
  // That column's value was delivered whole: a further read of it finds
  // no data.
  bool get_data_complete = false;
};

// What one query call produced. `PostResults` and `GetResults` are the
// payloads of the two query-results calls of the job family; they must
// carry `job_complete`, `schema` (with `fields`), `rows`, `page_token`,
// `total_rows`, `num_dml_affected_rows` and `job_reference`.
template <typename PostResults, typename GetResults>
struct BasicQueryResultsHolder {
  using PostQueryResultsType = PostResults;
  using GetQueryResultsType = GetResults;
  using Results =
      std::variant<std::monostate, PostResults, GetResults, ResultSet>;

  Results results;
  std::int64_t num_dml_affected_rows = 0;
  std::optional<tarnwell_v2_minimal_internal::JobReference> job_reference;

  // Frees the rows of a service answer once they live on in a `ResultSet`;
  // the answer's other fields stay.
  void DropRows() {
    if (auto* post = std::get_if<PostResults>(&results)) {
      post->rows = decltype(post->rows)();
    } else if (auto* get = std::get_if<GetResults>(&results)) {
      get->rows = decltype(get->rows)();
    }
  }
};

// The holder of a statement's query results: the job family's answers to
// posting a query and to reading a page of its results.
using QueryResultsHolder =
    BasicQueryResultsHolder<tarnwell_v2_minimal_internal::PostQueryResults,
                            tarnwell_v2_minimal_internal::GetQueryResults>;

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_RESULTS_RESULT_SET_H_
