// Parameter arrays on a plain INSERT ... VALUES sent as one statement per
// batch of sets, over the fake service client: how the sets fall into
// batches, the statuses, the processed count, the row count and the
// records, with small batch limits; and the statements that are not
// batched.
#include "cloud/odbc/tw_driver/internal/statement/insert_batches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/statement/execution.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using odbc_internal::StatusRecord;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;
using testing::StatementFixture;

// Two markers per tuple, so each parameter set adds two parameters to a request. `BatchText`
// spells the same text out again, so the two have to change together.
constexpr char kInsert[] = "INSERT INTO t (id, name) VALUES (?, ?)";

// The entry points take a mutable `SQLCHAR*`, hence the `const_cast`. The pointer borrows the
// string's own buffer, so `text` has to outlive the call it is passed to.
SQLCHAR* Sql(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// The job id is built from the row count, so two answers with the same count carry the same id
// (both "job-1" for two single sets). Tests therefore tell requests apart by request id, not by
// job.
tw::PostQueryResults Inserted(std::int64_t rows) {
  tw::PostQueryResults answer;
  answer.job_complete = true;
  answer.statement_type = "INSERT";
  answer.num_dml_affected_rows = rows;
  answer.job_reference.project_id = "test-project";
  answer.job_reference.job_id = "job-" + std::to_string(rows);
  answer.job_reference.location = "EU";
  return answer;
}

// The types are listed in marker order. The parameters get a type but no name, as suits positional
// markers: `PlanInsertBatches` turns down a plan that holds a named parameter.
tw::Job DryRun(const std::string& statement_type,
               const std::vector<std::string>& parameter_types) {
  tw::Job job;
  job.job_reference.project_id = "test-project";
  job.job_reference.job_id = "dry";
  job.job_reference.location = "EU";
  job.statistics.job_query_stats.statement_type = statement_type;
  for (const auto& type : parameter_types) {
    tw::QueryParameter p;
    p.parameter_type.type = type;
    job.statistics.job_query_stats.undeclared_query_parameters.push_back(p);
  }
  return job;
}

// The text that carries `sets` copies of the tuple of `kInsert`.
std::string BatchText(std::size_t sets) {
  // The text already holds the first tuple, so the loop starts at 1: three sets give "VALUES (?,
  // ?), (?, ?), (?, ?)".
  std::string text = "INSERT INTO t (id, name) VALUES (?, ?)";
  for (std::size_t i = 1; i < sets; ++i) text += ", (?, ?)";
  return text;
}

// Holds the bound arrays as members because ODBC binds addresses and reads them at execution: they
// must stay alive, and must not be resized, between binding and the run. A test prepares, binds,
// sizes the arrays, queues the service's answers and then runs. Mark and the two "since the mark"
// readers let a test that loops over cases look at one case's traffic.
class InsertBatchesTest : public StatementFixture {
 protected:
  // Prepares `sql`, whose dry run finds parameters of `types`.
  void Prepare(const std::string& sql, const std::vector<std::string>& types,
               const std::string& statement_type = "INSERT") {
    // The dry run's answer has to be queued before the prepare call that consumes it. A failed
    // ASSERT in this helper leaves only the helper, not the test that called it.
    fake().insert_job().Queue(DryRun(statement_type, types));
    ASSERT_EQ(SQLPrepareInternal(statement_handle(), Sql(sql), SQL_NTS),
              SQL_SUCCESS);
  }

  // Binds the id texts and names of `ids.size()` sets (column-wise), the
  // operation array marking `ignored`, and the status and processed
  // pointers. A null id is SQL NULL.
  void BindSets(const std::vector<const char*>& ids,
                const std::set<SQLULEN>& ignored = {}) {
    // Every array gets its final size before its address is bound, since a later `assign` could
    // move the storage.
    const std::size_t n = ids.size();
    ids_.assign(n, {});
    names_.assign(n, {});
    id_lengths_.assign(n, SQL_NTS);
    name_lengths_.assign(n, SQL_NTS);
    operations_.assign(n, SQL_PARAM_PROCEED);
    // 99 is none of the ODBC parameter statuses, so an entry the driver never wrote shows up in
    // the comparison.
    statuses_.assign(n, 99);
    for (std::size_t i = 0; i < n; ++i) {
      // A NULL is told by the length indicator alone; the text buffer stays zeroed.
      if (ids[i] == nullptr) {
        id_lengths_[i] = SQL_NULL_DATA;
      } else {
        std::snprintf(ids_[i].data(), ids_[i].size(), "%s", ids[i]);
      }
      const std::string name = "n" + std::to_string(i);
      // The extra byte is the terminator, which the `SQL_NTS` length relies on.
      std::memcpy(names_[i].data(), name.c_str(), name.size() + 1);
      // Ignored sets are given by zero-based index, unlike the row numbers in the records, which
      // start at 1.
      if (ignored.count(i) != 0) operations_[i] = SQL_PARAM_IGNORE;
    }
    // The ids are bound as text although the column is a BIGINT, so that a case can hand over "x"
    // and have the conversion of that one set fail. The buffer length of 16 is also the step from
    // one set to the next, and has to match the element size of `ids_`.
    ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                       SQL_C_CHAR, SQL_BIGINT, 0, 0,
                                       ids_.data(), 16, id_lengths_.data()),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 2, SQL_PARAM_INPUT,
                                       SQL_C_CHAR, SQL_VARCHAR, 16, 0,
                                       names_.data(), 16,
                                       name_lengths_.data()),
              SQL_SUCCESS);
    SetArrays(n);
  }

  // Writes the set count and the array addresses straight into the descriptor headers.
  // `operations_` must already hold `n` entries, because only its address is taken here;
  // `statuses_` is sized here, before its address is taken. The 77 in `processed_` matches no
  // count the tests expect, so a processed count that was not written is noticed.
  void SetArrays(std::size_t n) {
    DescriptorHandle* apd =
        statement().GetDescriptorHandle(kApplicationParamDescriptor);
    DescriptorHandle* ipd =
        statement().GetDescriptorHandle(kImplementationParamDescriptor);
    apd->header.array_size = n;
    apd->header.array_status_ptr = operations_.data();
    statuses_.assign(n, 99);
    ipd->header.array_status_ptr = statuses_.data();
    ipd->header.rows_processed_ptr = &processed_;
    processed_ = 77;
  }

  // The requests posted, and the dry runs made, since the mark.
  void Mark() {
    // The fake's logs keep growing while one test loops over its cases, so the current lengths
    // mark where the next case starts. Call it before `Prepare` if the dry run is to be counted.
    posted_mark_ = fake().posted().size();
    calls_mark_ = fake().calls().size();
  }
  std::vector<tw::PostQueryRequest> PostedSinceMark() const {
    // One local copy supplies both iterators, so they belong to the same container.
    const auto posted = fake().posted();
    return {posted.begin() + static_cast<std::ptrdiff_t>(posted_mark_),
            posted.end()};
  }
  std::size_t DryRunsSinceMark() const {
    const auto calls = fake().calls();
    std::size_t dry_runs = 0;
    for (std::size_t i = calls_mark_; i < calls.size(); ++i) {
      // The comparison adds 1 for a dry run and 0 for any other call.
      dry_runs += calls[i].operation == "InsertJob";
    }
    return dry_runs;
  }

  // Goes in below `SQLExecuteInternal`, so that a test can choose its own batch limits and look at
  // the returned record and at `execution_records` directly.
  StatusRecord Run(const InsertBatchLimits& limits) {
    return ActuallyProcessExecute(&statement(), STMT_PREPARED, false, nullptr,
                                  limits);
  }

  // One 16-byte slot per set, laid out without gaps, which is what column-wise binding steps
  // through.
  std::vector<std::array<char, 16>> ids_;
  std::vector<std::array<char, 16>> names_;
  std::vector<SQLLEN> id_lengths_;
  std::vector<SQLLEN> name_lengths_;
  std::vector<SQLUSMALLINT> operations_;
  std::vector<SQLUSMALLINT> statuses_;
  SQLULEN processed_ = 77;
  std::size_t posted_mark_ = 0;
  std::size_t calls_mark_ = 0;
};

constexpr SQLUSMALLINT S = SQL_PARAM_SUCCESS;
constexpr SQLUSMALLINT E = SQL_PARAM_ERROR;
constexpr SQLUSMALLINT U = SQL_PARAM_UNUSED;

// Each case queues the service's answers, runs the whole execution once and then checks the
// requests sent, the statuses, the counts and the records. The cases share one statement, so each
// one prepares and binds anew and cleans up at its end.
TEST_F(InsertBatchesTest, SetsFallIntoBatches) {
  struct Case {
    const char* name;
    // Per set its id text ("x" cannot be converted); names are n0, n1, ...
    std::vector<const char*> ids;
    std::set<SQLULEN> ignored;
    // Two parameters per set: 6 makes batches of three sets.
    std::size_t max_parameters;
    // Per request sent, the service's answer: 'r' runs it, 'v' refuses it
    // for its values (a 400: it is split), 'x' fails it otherwise (not
    // split).
    const char* answers;
    // The sets each request carries.
    std::vector<std::vector<SQLULEN>> batches;
    // One entry per set, ignored ones included.
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed;
    // The returned record's SQLSTATE, and the row numbers of the failed
    // sets' records (posted, then the returned one when no set ran).
    const char* state;
    // Row numbers start at 1: the failure of set 4 is listed as 5.
    std::vector<std::int32_t> failed_rows;
    // The rows of the batches that ran, added up; -1 stands for a case in which no set was stored,
    // where the statement stays prepared.
    std::int64_t rows;
  };
  // With 6 parameters a batch holds 6 / 2 = 3 sets; with 1 the division gives 0, which is raised
  // to one set. In "a refused first set" the three sets split at 0 + 3 / 2 = 1: [0] is refused
  // too, which says nothing about [1, 2], so that half is sent whole. A set that cannot be
  // converted leaves the open batch as it is, so 3, 5 and 6 still travel together. Ignored sets
  // are not counted as processed: five sets less two give 3.
  const Case cases[] = {
      {"one set runs alone", {"1"}, {}, 6, "r", {{0}}, {S}, 1, "", {}, 1},
      {"two sets in one batch",
       {"1", "2"}, {}, 6, "r", {{0, 1}}, {S, S}, 2, "", {}, 2},
      {"a full batch",
       {"1", "2", "3"}, {}, 6, "r", {{0, 1, 2}}, {S, S, S}, 3, "", {}, 3},
      {"one set more than a batch",
       {"1", "2", "3", "4"},
       {},
       6,
       "rr",
       {{0, 1, 2}, {3}},
       {S, S, S, S},
       4,
       "",
       {},
       4},
      // The refused batch goes again as [3] and [4, 5]; [3] runs, so [4, 5]
      // holds the refused set and is split unsent: [4] is refused alone,
      // [5] runs.
      {"a batch refused for a value in the middle",
       {"1", "2", "3", "4", "5", "6", "7"},
       {},
       6,
       "rvrvrr",
       {{0, 1, 2}, {3, 4, 5}, {3}, {4}, {5}, {6}},
       {S, S, S, S, E, S, S},
       7,
       "01S01",
       {5},
       6},
      {"a refused first set",
       {"1", "2", "3", "4"},
       {},
       6,
       "vvrr",
       {{0, 1, 2}, {0}, {1, 2}, {3}},
       {E, S, S, S},
       4,
       "01S01",
       {1},
       3},
      {"every set refused",
       {"1", "2"},
       {},
       6,
       "vvv",
       {{0, 1}, {0}, {1}},
       {E, E},
       2,
       "42000",
       {1, 2},
       -1},
      {"a batch failing otherwise fails whole, and the next runs",
       {"1", "2", "3", "4"},
       {},
       6,
       "xr",
       {{0, 1, 2}, {3}},
       {E, E, E, S},
       4,
       "01S01",
       {1, 2, 3},
       1},
      {"a value that cannot be converted fails its set alone",
       {"1", "2", "3", "4", "x", "6", "7"},
       {},
       6,
       "rr",
       {{0, 1, 2}, {3, 5, 6}},
       {S, S, S, S, E, S, S},
       7,
       "01S01",
       {5},
       6},
      {"ignored sets are left out",
       {"1", "2", "3", "4", "5"},
       {1, 3},
       4,
       "rr",
       {{0, 2}, {4}},
       {S, U, S, U, S},
       3,
       "",
       {},
       3},
      {"NULL values and one parameter over the limit",
       {nullptr, "2", nullptr},
       {},
       1,
       "rrr",
       {{0}, {1}, {2}},
       {S, S, S},
       3,
       "",
       {},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before `Prepare`, so that the one dry run expected further down falls after the mark.
    Mark();
    Prepare(kInsert, {"INT64", "STRING"});
    BindSets(c.ids, c.ignored);
    // The loop below reads both lists with one index, so a case needs exactly one answer per
    // request.
    ASSERT_EQ(std::strlen(c.answers), c.batches.size());
    // Answers are used up in the order the requests go out, and a split sends its left half before
    // its right, so `batches` must be listed in that order.
    for (std::size_t b = 0; b < c.batches.size(); ++b) {
      switch (c.answers[b]) {
        case 'r':
          // A batch that runs reports one row per set it carries. In the case refused in the
          // middle, the batches that ran add 3 + 1 + 1 + 1 = 6 rows.
          fake().post_query().Queue(Inserted(
              static_cast<std::int64_t>(c.batches[b].size())));
          break;
        case 'v':
          // The 400 passed as third argument is what sets this refusal apart as one that may
          // succeed in parts.
          fake().post_query().Queue(
              StatusRecord("42000", "[Tarnwell] refused value", 400));
          break;
        default:
          fake().post_query().Queue(
              StatusRecord("HY000", "[Tarnwell] refused"));
      }
    }
    InsertBatchLimits limits;
    limits.max_parameters = c.max_parameters;
    const StatusRecord outcome = Run(limits);

    EXPECT_EQ(outcome.sql_state, c.state) << outcome.message;
    EXPECT_THAT(statuses_, ElementsAreArray(c.statuses));
    EXPECT_EQ(processed_, c.processed);
    const auto posted = PostedSinceMark();
    // An ASSERT, because the loop after it indexes `c.batches` by the position of the request.
    ASSERT_EQ(posted.size(), c.batches.size());
    for (std::size_t b = 0; b < posted.size(); ++b) {
      SCOPED_TRACE(b);
      const tw::QueryRequest& request = posted[b].query_request;
      const std::vector<SQLULEN>& sets = c.batches[b];
      EXPECT_EQ(request.query, BatchText(sets.size()));
      EXPECT_EQ(request.parameter_mode, "POSITIONAL");
      // The id ends in the index of the batch's first set; the number before it varies from
      // request to request, so only its form is checked.
      EXPECT_THAT(request.request_id,
                  MatchesRegex("odbc_batch_[0-9]+_" +
                               std::to_string(sets.front())));
      ASSERT_EQ(request.query_parameters.size(), 2 * sets.size());
      for (std::size_t k = 0; k < sets.size(); ++k) {
        // Set `k` of the request has its parameters at 2k and 2k + 1, while `sets[k]` is its index
        // in the bound arrays. In the batch {3, 5, 6}, k = 1 is set 5, whose name "n5" sits at
        // position 3.
        const tw::QueryParameter& id = request.query_parameters[2 * k];
        const tw::QueryParameter& name = request.query_parameters[2 * k + 1];
        EXPECT_EQ(id.parameter_type.type, "INT64");
        EXPECT_EQ(name.parameter_type.type, "STRING");
        const char* expected_id = c.ids[sets[k]];
        EXPECT_EQ(id.parameter_value.is_null, expected_id == nullptr);
        if (expected_id != nullptr) {
          EXPECT_EQ(id.parameter_value.value, expected_id);
        }
        EXPECT_EQ(name.parameter_value.value, "n" + std::to_string(sets[k]));
      }
    }
    // Every request ids its own batch.
    for (std::size_t b = 1; b < posted.size(); ++b) {
      // The suffix alone would not tell a batch from its left half: {3, 4, 5} and {3} both end in
      // "_3". Such a pair goes out one after the other, so comparing neighbours covers it.
      EXPECT_NE(posted[b].query_request.request_id,
                posted[b - 1].query_request.request_id);
    }
    // One dry run, of the single tuple.
    EXPECT_EQ(DryRunsSinceMark(), 1U);
    // Collects the rows of the failed sets from the two places they may be in: the statement's
    // records and, when no set ran, the returned record.
    std::vector<std::int32_t> failed_rows;
    for (const StatusRecord& record : statement().execution_records) {
      failed_rows.push_back(record.row_number);
    }
    const std::string state = c.state;
    // "01S01" only sums up that some sets failed, so its row is not a failed set's. Any other
    // state is the last failed set's own record, which is not among the posted ones: with both
    // sets refused, row 1 is posted and row 2 returned.
    if (!state.empty() && state != "01S01") {
      failed_rows.push_back(outcome.row_number);
    }
    EXPECT_THAT(failed_rows, ElementsAreArray(c.failed_rows));
    // Only an execution that stored something has a row count and moves the statement to executed.
    if (c.rows >= 0) {
      EXPECT_EQ(statement().dml_affected_rows, c.rows);
      EXPECT_EQ(statement().state, STMT_EXECUTED);
    } else {
      EXPECT_EQ(statement().state, STMT_PREPARED);
    }
    // The next case uses the same statement, so the records and bindings of this one are dropped
    // first.
    statement().execution_records.clear();
    SQLFreeStmtInternal(statement_handle(), SQL_RESET_PARAMS);
  }
}

// Every failed set keeps its own record, up to a bound; one more record
// counts the rest. Nothing convertible, nothing sent.
TEST_F(InsertBatchesTest, TheRecordsOfFailedSetsAreBounded) {
  Prepare(kInsert, {"INT64", "STRING"});
  // 50 past the bound, so that the closing record has a number to report.
  const std::size_t n = kMaxSetRecords + 50;
  BindSets(std::vector<const char*>(n, "x"));
  const StatusRecord outcome = Run(InsertBatchLimits());
  // With every set failed, the returned record is that of the last one, whose row number equals
  // the number of sets.
  EXPECT_EQ(outcome.row_number, static_cast<std::int32_t>(n));
  EXPECT_TRUE(fake().posted().empty());
  // A set that fails its conversion still counts as processed, although it is never sent.
  EXPECT_EQ(processed_, n);
  const auto& records = statement().execution_records;
  ASSERT_EQ(records.size(), kMaxSetRecords + 1);
  for (std::size_t i = 0; i < kMaxSetRecords; ++i) {
    EXPECT_EQ(records[i].row_number, static_cast<std::int32_t>(i + 1));
  }
  EXPECT_EQ(records.back().sql_state, "01S01");
  // 50 is everything past the bound, n - `kMaxSetRecords`, and so includes the last set, whose own
  // record was returned.
  EXPECT_EQ(records.back().message, "Error in row: 50 more parameter sets failed");
  EXPECT_EQ(statement().state, STMT_PREPARED);
}

// A batch closes before a set would take its request past the size limit,
// counted as the values take it in the request's JSON (a quote or a
// backslash two bytes, a control character six); a set larger than the
// limit still goes, alone.
TEST_F(InsertBatchesTest, RequestSizeClosesABatch) {
  // One parameter per set keeps these six sets far below the default parameter limit, so only the
  // size can close a batch.
  Prepare("INSERT INTO t VALUES (?)", {"STRING"});
  const std::size_t n = 6;
  // About 1 MiB once escaped, 0.42 MiB as it stands.
  const std::string big = std::string(1 << 18, '"') +
                          std::string(1 << 17, '\\') +
                          std::string((1 << 18) / 6, '\x01');
  std::vector<std::string> values(n, big);
  // 3 MiB, over the 2.5 MiB limit by itself.
  values[5] = std::string(3 << 20, 'w');
  std::vector<SQLLEN> lengths(n, SQL_NTS);
  std::string column;
  // The step between sets has to fit the longest value and its terminator, so the short values use
  // the same width.
  const std::size_t width = (3 << 20) + 1;
  // The zero fill supplies the terminators, since the copies below bring none.
  column.assign(n * width, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(&column[i * width], values[i].data(), values[i].size());
  }
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, SQL_VARCHAR, 0, 0,
                                     &column[0], static_cast<SQLLEN>(width),
                                     lengths.data()),
            SQL_SUCCESS);
  operations_.assign(n, SQL_PARAM_PROCEED);
  SetArrays(n);
  // The answers report one row even for batches of two sets; this test checks how the sets are
  // grouped, not the row count.
  for (int b = 0; b < 4; ++b) fake().post_query().Queue(Inserted(1));
  InsertBatchLimits limits;
  // Two sets of 1 MiB, not three (though five as the values stand).
  limits.max_request_bytes = (5 << 20) / 2;
  EXPECT_TRUE(Run(limits).IsEmpty());
  std::vector<std::size_t> sizes;
  for (const auto& posted : fake().posted()) {
    // With one marker per tuple, the number of parameters is the number of sets.
    sizes.push_back(posted.query_request.query_parameters.size());
  }
  // Escaped, a big value takes 2 * 2^18 + 2 * 2^17 + 6 * 43690 = 1048572 bytes. Two of them and
  // the fixed overhead stay under 2621440 and a third would not, which gives {0, 1} and {2, 3}.
  // Set 4 is closed off by the oversized set 5, which then goes alone.
  EXPECT_THAT(sizes, ElementsAreArray({2U, 2U, 1U, 1U}));
  EXPECT_THAT(statuses_, ElementsAreArray({S, S, S, S, S, S}));
}

// Every parameter type, each bound in its own C type with a NULL in the
// second set, repeats in the batch with the type the preparation gave it.
TEST_F(InsertBatchesTest, EveryParameterTypeAndNulls) {
  // One column of the tuple: the type the dry run reports, how the value is bound, its bytes in
  // memory and the text expected in the request.
  struct Column {
    const char* service_type;
    SQLSMALLINT c_type;
    SQLSMALLINT sql_type;
    std::vector<unsigned char> value;  // set 0; set 1 is NULL
    const char* sent;
  };
  // Copies the value's bytes as they lie in memory, which is what a bound buffer of that C type
  // holds.
  const auto bytes = [](const auto& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    return std::vector<unsigned char>(p, p + sizeof value);
  };
  // Keeps the terminator, because text columns are bound with `SQL_NTS`.
  const auto text = [](const char* value) {
    return std::vector<unsigned char>(value, value + std::strlen(value) + 1);
  };
  const SQL_DATE_STRUCT date{2024, 2, 29};
  const SQL_TIME_STRUCT time{23, 59, 58};
  // The fraction counts nanoseconds, so 500000000 is half a second and is sent as ".500000".
  const SQL_TIMESTAMP_STRUCT stamp{2024, 1, 2, 10, 11, 12, 500000000};
  // The first byte is zero, so the value only arrives whole if its length comes from the indicator
  // and not from a terminator.
  const unsigned char raw[3] = {0x00, 0xFF, 0x10};
  // NUMERIC and BIGNUMERIC are bound alike, and so are DATETIME and TIMESTAMP: only the type found
  // by the preparation can tell them apart in the request.
  const std::vector<Column> columns = {
      {"INT64", SQL_C_SBIGINT, SQL_BIGINT, bytes(SQLBIGINT{-42}), "-42"},
      {"FLOAT64", SQL_C_DOUBLE, SQL_DOUBLE, bytes(1.5), "1.5"},
      {"NUMERIC", SQL_C_CHAR, SQL_NUMERIC, text("12.34"), "12.34"},
      {"BIGNUMERIC", SQL_C_CHAR, SQL_NUMERIC, text("-0.5"), "-0.5"},
      {"BOOL", SQL_C_BIT, SQL_BIT, bytes(static_cast<unsigned char>(1)),
       "true"},
      {"STRING", SQL_C_CHAR, SQL_VARCHAR, text("h\xc3\xa9llo"),
       "h\xc3\xa9llo"},
      {"BYTES", SQL_C_BINARY, SQL_VARBINARY,
       std::vector<unsigned char>(raw, raw + 3), "AP8Q"},
      {"DATE", SQL_C_TYPE_DATE, SQL_TYPE_DATE, bytes(date), "2024-02-29"},
      {"TIME", SQL_C_TYPE_TIME, SQL_TYPE_TIME, bytes(time), "23:59:58"},
      {"DATETIME", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, bytes(stamp),
       "2024-01-02 10:11:12.500000"},
      {"TIMESTAMP", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, bytes(stamp),
       "2024-01-02 10:11:12.500000"},
  };
  const std::size_t count = columns.size();
  std::string sql = "INSERT INTO t VALUES (";
  std::vector<std::string> types;
  for (std::size_t p = 0; p < count; ++p) {
    // A literal stands between each two markers, so the tuple has more values than parameters. The
    // repeated tuple must carry the literals along while the parameters still line up with the
    // markers.
    sql += p == 0 ? "?" : ", 'literal', ?";
    types.push_back(columns[p].service_type);
  }
  sql += ")";
  Prepare(sql, types);
  // Column-wise: two elements of the value's size per parameter.
  std::vector<std::vector<unsigned char>> buffers(count);
  std::vector<std::array<SQLLEN, 2>> lengths(count);
  for (std::size_t p = 0; p < count; ++p) {
    const Column& column = columns[p];
    const std::size_t size = column.value.size();
    // Room for two sets; the second stays zero, as its indicator makes it NULL.
    buffers[p].assign(2 * size, 0);
    std::memcpy(buffers[p].data(), column.value.data(), size);
    // Text is measured by its terminator. For the other types the byte count is given, which
    // matters for the binary value; ODBC ignores it for C types of fixed size.
    lengths[p][0] = column.c_type == SQL_C_CHAR
                        ? SQL_NTS
                        : static_cast<SQLLEN>(size);
    lengths[p][1] = SQL_NULL_DATA;
    ASSERT_EQ(SQLBindParameterInternal(
                  statement_handle(), static_cast<SQLUSMALLINT>(p + 1),
                  SQL_PARAM_INPUT, column.c_type, column.sql_type, 30, 1,
                  buffers[p].data(), static_cast<SQLLEN>(size),
                  lengths[p].data()),
              SQL_SUCCESS)
        << column.service_type;
  }
  operations_.assign(2, SQL_PARAM_PROCEED);
  SetArrays(2);
  fake().post_query().Queue(Inserted(2));
  const StatusRecord outcome = Run(InsertBatchLimits());
  EXPECT_TRUE(outcome.IsEmpty()) << outcome.message;
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 1U);
  // The text has no column list, so its first parenthesis opens the VALUES tuple and the rest of
  // the string from there is the tuple to repeat.
  EXPECT_EQ(posted[0].query_request.query, sql + ", " + sql.substr(
                                               sql.find('(')));
  const auto& sent = posted[0].query_request.query_parameters;
  ASSERT_EQ(sent.size(), 2 * count);
  for (std::size_t p = 0; p < count; ++p) {
    SCOPED_TRACE(columns[p].service_type);
    EXPECT_EQ(sent[p].parameter_type.type, columns[p].service_type);
    EXPECT_FALSE(sent[p].parameter_value.is_null);
    EXPECT_EQ(sent[p].parameter_value.value, columns[p].sent);
    // The second set's parameters follow the whole first set, so the same column sits `count`
    // places further on. A NULL still carries its type.
    EXPECT_EQ(sent[count + p].parameter_type.type, columns[p].service_type);
    EXPECT_TRUE(sent[count + p].parameter_value.is_null);
  }
  EXPECT_THAT(statuses_, ElementsAreArray({S, S}));
}

// Anything but the plain INSERT of one tuple runs one request per set with
// its own text.
TEST_F(InsertBatchesTest, StatementsThatAreNotBatched) {
  // Four of the texts are typed INSERT, so it is their form that has to rule them out: a SELECT
  // source, a second statement, a second tuple behind a comment, an expression around a marker.
  // The UPDATE is ruled out by its statement type.
  const struct {
    const char* sql;
    const char* statement_type;
  } cases[] = {
      {"INSERT INTO t (id, name) SELECT ?, ?", "INSERT"},
      {"INSERT INTO t (id, name) VALUES (?, ?); SELECT 1", "INSERT"},
      {"INSERT INTO t (id, name) VALUES (?, ?) -- one\n, (1, 'x')", "INSERT"},
      {"INSERT INTO t (id, name) VALUES (?, CONCAT(?, ''))", "INSERT"},
      {"UPDATE t SET id = ? WHERE name = ?", "UPDATE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    Mark();
    Prepare(c.sql, {"INT64", "STRING"}, c.statement_type);
    BindSets({"1", "2", "3"});
    for (int i = 0; i < 3; ++i) fake().post_query().Queue(Inserted(1));
    InsertBatchLimits limits;
    // Enough for 50 sets of two parameters, so three separate requests cannot be the work of the
    // limit.
    limits.max_parameters = 100;
    Run(limits);
    const auto posted = PostedSinceMark();
    ASSERT_EQ(posted.size(), 3U);
    for (std::size_t i = 0; i < posted.size(); ++i) {
      EXPECT_EQ(posted[i].query_request.query, c.sql);
      EXPECT_EQ(posted[i].query_request.query_parameters.size(), 2U);
      // Requests sent set by set use the same form of id, ending in the set's own index.
      EXPECT_THAT(posted[i].query_request.request_id,
                  MatchesRegex("odbc_batch_[0-9]+_" + std::to_string(i)));
    }
    EXPECT_THAT(statuses_, ElementsAreArray({S, S, S}));
    SQLFreeStmtInternal(statement_handle(), SQL_RESET_PARAMS);
  }
}

// The data-at-execution values are asked for before any batch goes, set by
// set; each set is sent with its own value, once.
TEST_F(InsertBatchesTest, DataAtExecutionBeforeTheFirstBatch) {
  Prepare(kInsert, {"INT64", "STRING"});
  BindSets({"1", "2", "3"});
  std::vector<SQLLEN> at_exec(3, SQL_DATA_AT_EXEC);
  // Replaces the binding of parameter 2 made by `BindSets`. The pointer value 2 is not an address
  // but a token, which `SQLParamData` hands back to say which parameter it asks for.
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 2, SQL_PARAM_INPUT,
                                     SQL_C_CHAR, SQL_VARCHAR, 16, 0,
                                     reinterpret_cast<SQLPOINTER>(2), 0,
                                     at_exec.data()),
            SQL_SUCCESS);
  ASSERT_EQ(SQLExecuteInternal(statement_handle()), SQL_NEED_DATA);
  EXPECT_TRUE(fake().posted().empty());
  SQLPOINTER token = nullptr;
  for (int set = 0; set < 3; ++set) {
    SCOPED_TRACE(set);
    // The first call asks for set 0; each later one also ends the value before it.
    ASSERT_EQ(SQLParamDataInternal(statement_handle(), &token), SQL_NEED_DATA);
    EXPECT_EQ(token, reinterpret_cast<SQLPOINTER>(2));
    // While data is being asked for, the processed count names the set concerned, starting at 1.
    EXPECT_EQ(processed_, static_cast<SQLULEN>(set + 1));
    // Lives for one pass of the loop only, so the values checked afterwards must come from a copy
    // the driver kept.
    std::string piece = "late" + std::to_string(set);
    ASSERT_EQ(SQLPutDataInternal(statement_handle(), &piece[0], SQL_NTS),
              SQL_SUCCESS);
    EXPECT_TRUE(fake().posted().empty());
  }
  fake().post_query().Queue(Inserted(3));
  // The fourth call finds no value left to ask for, and only then is the single batch sent.
  ASSERT_EQ(SQLParamDataInternal(statement_handle(), &token), SQL_SUCCESS);
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 1U);
  EXPECT_EQ(posted[0].query_request.query, BatchText(3));
  const auto& sent = posted[0].query_request.query_parameters;
  ASSERT_EQ(sent.size(), 6U);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(sent[2 * k].parameter_value.value, std::to_string(k + 1));
    EXPECT_EQ(sent[2 * k + 1].parameter_value.value,
              "late" + std::to_string(k));
  }
  EXPECT_THAT(statuses_, ElementsAreArray({S, S, S}));
  SQLLEN count = 0;
  ASSERT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
  EXPECT_EQ(count, 3);
}

// Through SQLExecute with the driver's own limits: 10,000 parameters make a
// batch; the one set after them goes alone, and when it fails the call
// reports its record (row 10,001) and then "01S01".
TEST_F(InsertBatchesTest, TheDriversLimitAndTheRecordsOfAFailedBatch) {
  Prepare("INSERT INTO t VALUES (?)", {"INT64"});
  // One parameter per set makes 10000 / 1 sets to a batch. Their JSON comes to roughly 1.3 MB,
  // well under the 8 MiB limit, so it is the parameter limit that closes the batch.
  const std::size_t n = kMaxBatchParameters + 1;
  std::vector<SQLBIGINT> values(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<SQLBIGINT>(i);
  // No length array is needed: the C type has a fixed size, which gives the step between sets, and
  // without indicators no value is NULL.
  ASSERT_EQ(SQLBindParameterInternal(statement_handle(), 1, SQL_PARAM_INPUT,
                                     SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                     values.data(), 0, nullptr),
            SQL_SUCCESS);
  operations_.assign(n, SQL_PARAM_PROCEED);
  SetArrays(n);
  // Two answers are enough: a batch of one set cannot be split, so its refusal is recorded without
  // another request.
  fake()
      .post_query()
      .Queue(Inserted(static_cast<std::int64_t>(kMaxBatchParameters)))
      .Queue(StatusRecord("42000", "[Tarnwell] duplicate"));
  EXPECT_EQ(SQLExecuteInternal(statement_handle()), SQL_SUCCESS_WITH_INFO);
  const auto posted = fake().posted();
  ASSERT_EQ(posted.size(), 2U);
  EXPECT_EQ(posted[0].query_request.query_parameters.size(),
            kMaxBatchParameters);
  // Each value equals its set's index, so the last one in the first batch shows that it ends at
  // set 9999.
  EXPECT_EQ(posted[0].query_request.query_parameters.back()
                .parameter_value.value,
            std::to_string(kMaxBatchParameters - 1));
  EXPECT_EQ(posted[1].query_request.query, "INSERT INTO t VALUES (?)");
  EXPECT_EQ(statuses_[kMaxBatchParameters - 1], S);
  EXPECT_EQ(statuses_[kMaxBatchParameters], E);
  EXPECT_EQ(processed_, n);
  ASSERT_EQ(RecordCount(), 2U);
  EXPECT_EQ(StateOf(1), "42000");
  EXPECT_EQ(MessageOf(1), "[Tarnwell] duplicate");
  // `StateOf` counts records from 1 and the vector from 0, so this is the same record as the two
  // checks above. Its row is n because the failed set is the last.
  EXPECT_EQ(statement().diagnostics.records[0].row_number,
            static_cast<std::int32_t>(n));
  EXPECT_EQ(StateOf(2), "01S01");
  SQLLEN count = 0;
  ASSERT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
  // The failed set adds nothing to the row count.
  EXPECT_EQ(count, static_cast<SQLLEN>(kMaxBatchParameters));
  // By the time the call returns, the records have reached the statement's diagnostics and none is
  // left in the execution's own list.
  EXPECT_TRUE(statement().execution_records.empty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
