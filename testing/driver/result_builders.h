// Query responses for the driver's tests, built from compact texts instead
// of hand-written JSON.
//
// A schema text lists fields as name:TYPE[(nested fields)][:MODE], comma
// separated: "a:INT64,b:STRING:REPEATED,c:RECORD(x:INT64,y:STRING)". A
// type may carry sizes in brackets (the maximum length of STRING and BYTES,
// else precision and scale: "s:STRING[50]", "n:NUMERIC[10,2]") and a field
// a default value after "=" ("a:INT64:REQUIRED=0").
// Rows are vectors of cell texts, `kNullCell` marking a null cell. In a
// REPEATED column a cell lists its elements separated by "|" (an empty text
// is the empty array); in a RECORD column a record lists its field values
// separated by ";". Rows travel through the service's JSON form ({"f":
// [{"v": ...}]}) and the row reader, exactly as a response would.
#ifndef TW_TESTING_DRIVER_RESULT_BUILDERS_H_
#define TW_TESTING_DRIVER_RESULT_BUILDERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/results/result_set.h"
#include "cloud/tarnwell/v2/minimal/internal/common_references.h"
#include "cloud/tarnwell/v2/minimal/internal/query_parameters.h"
#include "cloud/tarnwell/v2/minimal/internal/row_table.h"
#include "cloud/tarnwell/v2/minimal/internal/table_schema.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_testing {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;

// The cell text that stands for a null cell (and a null element).
inline constexpr absl::string_view kNullCell = "<null>";

using RowTexts = std::vector<std::vector<std::string>>;

// The schema of a schema text; a malformed text fails the running test and
// yields what was read up to the fault.
tw::TableSchema MakeSchema(absl::string_view text);

// The rows of `rows` as the service would send them for `schema`.
tw::RowTable MakeRows(const tw::TableSchema& schema, const RowTexts& rows);

// The JSON text of one cell of `field` ("v"'s value), as a test-side helper
// for a single repeated or record cell.
std::string CellJson(const tw::TableFieldSchema& field, absl::string_view text);

// Stand-ins for the job family's two query-results payloads, with the
// members the driver reads.
struct TestPostQueryResults {
  std::string page_token;
  std::string statement_type;
  std::uint64_t total_rows = 0;
  std::int64_t num_dml_affected_rows = 0;
  bool job_complete = false;
  tw::TableSchema schema;
  tw::JobReference job_reference;
  tw::RowTable rows;
};
struct TestGetQueryResults {
  std::string page_token;
  tw::TableSchema schema;
  tw::JobReference job_reference;
  std::uint64_t total_rows = 0;
  std::int64_t num_dml_affected_rows = 0;
  bool job_complete = false;
  tw::RowTable rows;
};
using TestQueryResultsHolder =
    odbc_tw_driver_internal::BasicQueryResultsHolder<TestPostQueryResults,
                                                     TestGetQueryResults>;

// A whole payload of either kind: schema and rows from texts, `total_rows`
// the row count, a job reference in project "p" with job id "job-1".
template <typename Results>
Results MakeQueryResults(absl::string_view schema, const RowTexts& rows,
                         bool job_complete = true,
                         std::string page_token = "") {
  Results results;
  results.schema = MakeSchema(schema);
  results.rows = MakeRows(results.schema, rows);
  results.total_rows = rows.size();
  results.job_complete = job_complete;
  results.page_token = std::move(page_token);
  results.job_reference.project_id = "p";
  results.job_reference.job_id = "job-1";
  results.job_reference.location = "EU";
  return results;
}

}  // namespace odbc_tw_driver_testing
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_RESULT_BUILDERS_H_
