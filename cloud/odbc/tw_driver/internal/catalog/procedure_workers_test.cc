// SQLProcedures and SQLProcedureColumns over FakeTWClient, answered by the
// routines of `RoutineCatalog`.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/routine_catalog.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace dt = ::korvel::cloud::odbc_tw_driver_testing;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;

// ODBC entry points take non-const SQLCHAR*, hence the const_cast. The argument is usually a
// string literal, so the called code must not write through it.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Renders a cell as text for comparison. `integer` has to come from the schema, because eight
// bytes alone could equally be an eight-letter text.
std::string Cell(const DSCell& cell, bool integer) {
  if (cell.is_null) return "<null>";
  if (integer && cell.size() == 8) {
    std::int64_t value = 0;
    std::memcpy(&value, cell.data(), 8);
    return std::to_string(value);
  }
  return std::string(cell.text());
}

// Runs both workers against a fake client. Procedures and Columns make the ODBC-style calls, and
// Rows turns the installed result into plain strings to compare.
class RoutineWorkersTest : public testing::StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    // Tests change `routines_` after this point and still see the effect, so the fake answers from
    // the catalog's state at the time of each call.
    routines_.Install(fake());
  }

  // A null schema or procedure is passed as a null pointer with SQL_NTS; a null catalog goes with
  // length 0.
  SQLRETURN Procedures(const char* schema, const char* procedure,
                       const char* catalog = "test-project") {
    return SQLProcedureInternal(statement_handle(),
                                catalog ? Text(catalog) : nullptr,
                                catalog ? SQL_NTS : 0,
                                schema ? Text(schema) : nullptr, SQL_NTS,
                                procedure ? Text(procedure) : nullptr, SQL_NTS);
  }
  // `column_length` can be set apart from the text, which lets tests try length 0 and invalid
  // lengths.
  SQLRETURN Columns(const char* schema, const char* procedure,
                    const char* column, SQLSMALLINT column_length = SQL_NTS) {
    return SQLProcedureColumnsInternal(
        statement_handle(), Text("test-project"), SQL_NTS, Text(schema),
        SQL_NTS, Text(procedure), SQL_NTS, column ? Text(column) : nullptr,
        column_length);
  }

  // Cells `columns` (0-based, ODBC order) of every installed row, "|" joined.
  std::vector<std::string> Rows(std::vector<int> columns) const {
    // The schema is sorted by column name but cells are in ODBC order, so each flag is stored
    // under col_index. The 32 slots cover the 8 and 19 columns of the two results, and at() throws
    // if an index ever goes beyond them.
    std::vector<bool> integer(32, false);
    for (const auto& column : statement().result_set.schema) {
      integer.at(static_cast<std::size_t>(column.col_index)) =
          column.ds_type == DSType::kInt64;
    }
    std::vector<std::string> out;
    for (const auto& row : statement().result_set.rows) {
      std::string text;
      for (int c : columns) {
        if (!text.empty()) text += "|";
        const auto at = static_cast<std::size_t>(c);
        text += Cell(row.at(at), integer.at(at));
      }
      out.push_back(text);
    }
    return out;
  }
  // The column count the application would see, taken from the implementation row descriptor and
  // not from the stored result.
  SQLSMALLINT Described() const {
    return statement()
        .GetDescriptorHandle(kImplementationRowDescriptor)
        ->header.count;
  }
  std::size_t Calls(const std::string& operation) const {
    std::size_t n = 0;
    for (const auto& call : fake().calls()) n += call.operation == operation;
    return n;
  }

  // The datasets and routines the fake serves, with switches for failures; tests edit it between
  // calls.
  testing::RoutineCatalog routines_;
};

// Rows follow the dataset listing, then the order inside each dataset. The routine refresh has
// three parameters but counts 2 and 2, because its input/output parameter counts on both sides.
// The function margin shows 1 input, its return row having been taken off.
TEST_F(RoutineWorkersTest, EveryRoutineWithCountsAndTypes) {
  ASSERT_EQ(Procedures("%", "%"), SQL_SUCCESS) << MessageOf();
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(Described(), 8);
  // PROCEDURE_SCHEM, PROCEDURE_NAME, inputs, outputs, NUM_RESULT_SETS,
  // REMARKS, PROCEDURE_TYPE.
  EXPECT_THAT(Rows({1, 2, 3, 4, 5, 6, 7}),
              ElementsAre("sales|refresh|2|2|-1|about refresh|1",
                          "sales|margin|1|0|-1|about margin|2",
                          "sales|top_items|1|0|-1|about top_items|0",
                          "sales|ping|0|0|-1|about ping|1",
                          "sales|abc|1|0|-1|about abc|1",
                          "sales|a_c|1|0|-1|about a_c|1",
                          "sales|CamelProc|1|0|-1|about CamelProc|1",
                          "sales_eu|eu_refresh|1|0|-1|about eu_refresh|1"));
  // Every query carried its value as the one NAMED parameter.
  for (const auto& call : fake().calls()) {
    // Listing datasets is also recorded as a call but carries no query parameter, so only the two
    // query operations are checked.
    if (call.operation != "Query" && call.operation != "PostQuery") continue;
    EXPECT_EQ(call.parameter_mode, "NAMED");
    ASSERT_EQ(call.parameters.size(), 1u);
    EXPECT_TRUE(absl::StartsWith(call.parameters[0], "procedure_name=STRING:"));
    EXPECT_EQ(call.max_retries, connection().dsn_configuration.MaxRetries);
  }
}

// A null pattern argument is "%", so no arguments list every routine.
TEST_F(RoutineWorkersTest, NullPatternsListEverything) {
  ASSERT_EQ(Procedures(nullptr, nullptr), SQL_SUCCESS) << MessageOf();
  EXPECT_EQ(statement().result_set.rows.size(), 8u);
  ASSERT_EQ(SQLProcedureColumnsInternal(statement_handle(), Text("test-project"),
                                        SQL_NTS, nullptr, 0, nullptr, 0,
                                        nullptr, 0),
            SQL_SUCCESS)
      << MessageOf();
  // One row per parameter, not per routine: refresh 3, margin 2 with its return row, top_items,
  // abc, a_c, CamelProc and eu_refresh 1 each, and ping none, which makes 10.
  EXPECT_EQ(statement().result_set.rows.size(), 10u);
}

TEST_F(RoutineWorkersTest, PatternsAndLimits) {
  // "_" stands for any one character in LIKE, so "a_c" finds abc as well as itself.
  ASSERT_EQ(Procedures("sales", "a_c"), SQL_SUCCESS);
  EXPECT_THAT(Rows({2}), ElementsAre("abc", "a_c"));
  ASSERT_EQ(Procedures("sales", "nothing%"), SQL_SUCCESS);
  EXPECT_THAT(Rows({2}), IsEmpty());
  // A search without a match is a success with its columns described, not an error.
  EXPECT_EQ(Described(), 8);
  // The limit applies to the rows of the finished result: eight routines match and the first one
  // stays.
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, 1).IsEmpty());
  ASSERT_EQ(Procedures("%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Rows({2}), ElementsAre("refresh"));
}

TEST_F(RoutineWorkersTest, InaccessibleDatasetsAndProjectsAreSkipped) {
  // The refused dataset comes first in the listing, so finding eu_refresh proves that the walk
  // went on after it.
  routines_.dataset_status["sales"] = 403;
  ASSERT_EQ(Procedures("%", "%"), SQL_SUCCESS) << MessageOf();
  EXPECT_THAT(Rows({2}), ElementsAre("eu_refresh"));
  // With the project itself inaccessible there is nothing left to list, and the call still
  // succeeds with an empty, described result.
  routines_.project_status = 404;
  ASSERT_EQ(Procedures("%", "%"), SQL_SUCCESS) << MessageOf();
  EXPECT_THAT(Rows({2}), IsEmpty());
  EXPECT_EQ(Described(), 8);
  // A status other than 403 or 404 is a real failure and leaves exactly one diagnostic record.
  routines_.project_status = 500;
  EXPECT_EQ(Procedures("%", "%"), SQL_ERROR);
  EXPECT_EQ(RecordCount(), 1u);
}

TEST_F(RoutineWorkersTest, RoutineAnswers) {
  // The search still finds ping, but its ROUTINES row is gone by the second read. The row stays in
  // the result with NULL names and zero counts.
  routines_.vanished = {"ping"};
  ASSERT_EQ(Procedures("sales", "ping"), SQL_SUCCESS);
  EXPECT_THAT(Rows({0, 1, 2, 3, 4, 7}),
              ElementsAre("<null>|<null>|<null>|0|0|0"));

  routines_.vanished.clear();
  // This differs from a routine without parameters: that one gets a count row and reads 0 and 0,
  // while here the count query gives no row, which is an error.
  routines_.without_counts = {"ping"};
  EXPECT_EQ(Procedures("sales", "ping"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(MessageOf(), "No parameter data found");

  // Each of the two reads after the search has its own fixed message, so the text tells which of
  // them failed.
  routines_.failing_query = "INFORMATION_SCHEMA.ROUTINES";
  EXPECT_EQ(Procedures("sales", "abc"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Failed to fetch procedure data");
  routines_.failing_query = "SUM(";
  EXPECT_EQ(Procedures("sales", "abc"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Failed to fetch procedure parameter data");
}

// Both workers run the same cases and must report the same message, since they share the argument
// checks. The call list is examined once at the end and must still be empty.
TEST_F(RoutineWorkersTest, ArgumentChecksComeBeforeAnyCall) {
  struct Case {
    const char* catalog;
    const char* schema;
    const char* procedure;
    const char* state;
    const char* message;
  } const cases[] = {
      {"test_project", "%", "%", "HY090",
       "Catalog name cannot be a search pattern"},
      {"test`project", "%", "%", "HY000", "Invalid catalog name"},
      {"test-project", "", "%", "HY000", "Dataset cannot be empty"},
      {"test-project", "%", "", "HY000", "Procedure name cannot be empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Procedures(c.schema, c.procedure, c.catalog), SQL_ERROR);
    EXPECT_EQ(StateOf(), c.state) << c.catalog;
    EXPECT_EQ(MessageOf(), c.message) << c.catalog;
    EXPECT_EQ(SQLProcedureColumnsInternal(statement_handle(), Text(c.catalog),
                                          SQL_NTS, Text(c.schema), SQL_NTS,
                                          Text(c.procedure), SQL_NTS, nullptr,
                                          0),
              SQL_ERROR);
    EXPECT_EQ(MessageOf(), c.message) << c.catalog;
  }
  EXPECT_THAT(fake().calls(), IsEmpty());
  // With METADATA_ID 1 null names are refused.
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_METADATA_ID, SQL_TRUE).IsEmpty());
  // With METADATA_ID off, the same null schema would mean "%".
  EXPECT_EQ(Procedures(nullptr, "%"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY009");
  EXPECT_EQ(MessageOf(), "Schema name cannot be NULL");
}

// A dataset id that cannot be written into a path is refused, unsent.
TEST_F(RoutineWorkersTest, ListedDatasetWithBackQuoteIsNeverSent) {
  // Added at the end of the listing, so the good datasets are searched first. The refusal is
  // neither 403 nor 404, so it ends the call instead of being skipped.
  routines_.datasets.push_back({"bad`one", {}});
  EXPECT_EQ(Procedures("%", "%"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Invalid dataset name: bad`one");
  for (const auto& call : fake().calls()) {
    // For a query the second argument is the SQL text; calls with fewer arguments are passed over
    // to keep the index valid.
    if (call.arguments.size() > 1) {
      EXPECT_FALSE(absl::StrContains(call.arguments[1], "bad`one"));
    }
  }
}

// An incomplete answer, or one with a further page, is read whole through
// GetAllQueryResults on its job, within the statement's query time-out.
TEST_F(RoutineWorkersTest, IncompleteAndPagedAnswersAreReadWhole) {
  // Two first answers that must not be taken as final: `running` is an unfinished job without
  // rows, and `first_page` is finished but has one row and a token for more.
  auto running = dt::MakeQueryResults<tw::PostQueryResults>(
      "routine_name:STRING,routine_schema:STRING,routine_type:STRING", {},
      false);
  auto first_page = dt::MakeQueryResults<tw::PostQueryResults>(
      "routine_name:STRING,routine_schema:STRING,routine_type:STRING",
      {{"abc", "sales", "PROCEDURE"}}, true, "page-2");
  auto all = dt::MakeQueryResults<tw::GetQueryResults>(
      "routine_name:STRING,routine_schema:STRING,routine_type:STRING",
      {{"abc", "sales", "PROCEDURE"}, {"a_c", "sales", "PROCEDURE"}});
  // Queued twice, once for each pass of the loop below.
  fake().get_all_query_results().Queue(all).Queue(all);
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_QUERY_TIMEOUT, 7).IsEmpty());
  for (const auto& first : {running, first_page}) {
    // The queued answer serves the routine search; the reads for abc and a_c that follow are
    // answered by the routine catalog.
    fake().post_query().Queue(first);
    ASSERT_EQ(Procedures("sales", "%"), SQL_SUCCESS) << MessageOf();
    EXPECT_THAT(Rows({1, 2}), ElementsAre("sales|abc", "sales|a_c"));
  }
  std::vector<std::vector<std::string>> reads;
  for (const auto& call : fake().calls()) {
    if (call.operation == "GetAllQueryResults") reads.push_back(call.arguments);
  }
  // One full read per pass: only the queued searches were incomplete. The time-out of 7 seconds
  // arrives as 7000 milliseconds.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_THAT(reads[0], ElementsAre("p", "job-1", "EU", "7000"));
}

TEST_F(RoutineWorkersTest, AdoptsTheSessionTheServiceReports) {
  auto answer = dt::MakeQueryResults<tw::PostQueryResults>(
      "routine_name:STRING,routine_schema:STRING,routine_type:STRING",
      {{"abc", "sales", "PROCEDURE"}});
  // The session id comes with the answer to the routine search, and the connection must hold it
  // after the call.
  answer.session_info.session_id = "session-1";
  fake().post_query().Queue(answer);
  ASSERT_EQ(Procedures("sales", "abc"), SQL_SUCCESS) << MessageOf();
  EXPECT_EQ(connection().session.id(), "session-1");
}

// A failing catalog call leaves an open result as it was; a successful
// one replaces it.
TEST_F(RoutineWorkersTest, FailedCallLeavesTheOpenResult) {
  // Sets up an open one-column result with a page token and a job id, so that any part touched by
  // the failing call would show.
  DescribeColumns("x:INT64");
  statement().result_set.rows.push_back({DSValue::FromText("kept")});
  statement().page_token = "token";
  statement().job_id = "job-old";
  SetState(STMT_CURSOR_OPEN);
  // Fails the count query, the last one for a routine. By then the search and the ROUTINES read
  // have succeeded, which makes this the latest point at which a query can fail.
  routines_.failing_query = "SUM(";
  EXPECT_EQ(Procedures("sales", "abc"), SQL_ERROR);
  EXPECT_EQ(statement().result_set.rows.size(), 1u);
  EXPECT_EQ(statement().page_token, "token");
  EXPECT_EQ(statement().job_id, "job-old");
  EXPECT_EQ(Described(), 1);
  routines_.failing_query.clear();
  ASSERT_EQ(Procedures("sales", "abc"), SQL_SUCCESS);
  EXPECT_THAT(Rows({2}), ElementsAre("abc"));
  // The old token belonged to the replaced result; keeping it would let a later fetch continue the
  // wrong one.
  EXPECT_EQ(statement().page_token, "");
  EXPECT_EQ(Described(), 8);
}

// COLUMN_TYPE follows the parameter mode in ODBC's codes: 1 input, 2 input/output, 4 output.
// DATA_TYPE holds SQL type codes: 91 date, -5 big integer, 12 varchar.
TEST_F(RoutineWorkersTest, ParameterRows) {
  ASSERT_EQ(Columns("sales", "refresh", "%"), SQL_SUCCESS) << MessageOf();
  EXPECT_EQ(Described(), 19);
  // COLUMN_NAME, COLUMN_TYPE, DATA_TYPE, TYPE_NAME, COLUMN_SIZE, NULLABLE,
  // REMARKS, CHAR_OCTET_LENGTH, ORDINAL_POSITION, IS_NULLABLE.
  EXPECT_THAT(Rows({3, 4, 5, 6, 7, 11, 12, 16, 17, 18}),
              ElementsAre("since|1|91|DATE|10|1|<null>|<null>|1|YES",
                          "total|4|-5|INT64|19|0|<null>|16384|2|NO",
                          "cursor|2|12|STRING|16384|1|<null>|16384|3|YES"));
  // A null column pointer means "%", so both rows of the function are listed, the return value at
  // position 0.
  ASSERT_EQ(Columns("sales", "margin", nullptr, SQL_NTS), SQL_SUCCESS);
  // The return row: NULL mode and name, COLUMN_TYPE 1.
  EXPECT_THAT(Rows({3, 4, 17}), ElementsAre("<null>|1|0", "price|1|1"));
  // Length 0 wins over the text: "x" matches no parameter, yet all three rows come back.
  ASSERT_EQ(Columns("sales", "refresh", "x", 0), SQL_SUCCESS);
  EXPECT_EQ(statement().result_set.rows.size(), 3u);
  // Filtering does not renumber: cursor is the only row left and keeps its position 3.
  ASSERT_EQ(Columns("sales", "refresh", "c%"), SQL_SUCCESS);
  EXPECT_THAT(Rows({3, 17}), ElementsAre("cursor|3"));
  ASSERT_EQ(Columns("sales", "ping", "%"), SQL_SUCCESS);
  EXPECT_THAT(Rows({3}), IsEmpty());
  EXPECT_EQ(Described(), 19);
}

TEST_F(RoutineWorkersTest, IdentifiersCompareWithoutCase) {
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_METADATA_ID, SQL_TRUE).IsEmpty());
  // The routine is spelled in another case than its real name, and the result must show the name
  // as the service stores it, CamelProc.
  ASSERT_EQ(Columns("sales", "camelproc", "pc"), SQL_SUCCESS) << MessageOf();
  EXPECT_THAT(Rows({2, 3}), ElementsAre("CamelProc|pc"));
  bool lowered = false;
  for (const auto& call : fake().calls()) {
    // The routine search goes out as "PostQuery", so this leaves out the per-routine reads. The
    // parameter is upper-cased, and LOWER on both sides of the LIKE makes it match CamelProc.
    if (call.operation == "PostQuery") {
      lowered = absl::StrContains(call.arguments[1],
                                  "LOWER(routine_name) LIKE LOWER(@procedure_name)");
      EXPECT_THAT(call.parameters, ElementsAre("procedure_name=STRING:CAMELPROC"));
    }
  }
  EXPECT_TRUE(lowered);
  // SQLProcedures keeps its case-sensitive LIKE.
  ASSERT_EQ(Procedures("sales", "camelproc"), SQL_SUCCESS);
  // METADATA_ID is still on, so the missing match comes from the worker and not from a changed
  // attribute.
  EXPECT_THAT(Rows({2}), IsEmpty());
}

TEST_F(RoutineWorkersTest, ParameterRowFailures) {
  // -5 is neither a valid length nor SQL_NTS, which is -3.
  EXPECT_EQ(Columns("sales", "refresh", "%", -5), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  EXPECT_EQ(MessageOf(), "Invalid column name length");

  // A reference into the live catalog: the second parameter of refresh, the first routine of the
  // first dataset.
  auto& params = routines_.datasets[0].second[0].parameters;
  params[1].ordinal = "<null>";
  EXPECT_EQ(Columns("sales", "refresh", "%"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Invalid ordinal position");

  // Put back so that the next failure has only one cause.
  params[1].ordinal = "2";
  // Queued on the query operation that reads parameters, not on the one that searches, so the
  // routine is found first and then its seven-column answer is refused.
  fake().query().Queue(dt::MakeQueryResults<tw::PostQueryResults>(
      "a:STRING,b:STRING,c:STRING,d:STRING,e:STRING,f:STRING,g:STRING",
      {{"1", "2", "3", "4", "5", "6", "7"}}));
  EXPECT_EQ(Columns("sales", "refresh", "%"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Unexpected column count in the response");
}

// Two routines with two parameters each give four rows. A limit of 3 must cut inside the second
// routine, which shows that rows are counted over the whole result and not per routine.
TEST_F(RoutineWorkersTest, MaxRowsAcrossRoutines) {
  routines_.datasets = {
      {"sales",
       {{"r1", "PROCEDURE", {{"1", "IN", true, "a", "INT64"}, {"2", "IN", true, "b", "INT64"}}},
        {"r2", "PROCEDURE", {{"1", "IN", true, "c", "INT64"}, {"2", "IN", true, "d", "INT64"}}}}}};
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, 3).IsEmpty());
  ASSERT_EQ(Columns("sales", "%", "%"), SQL_SUCCESS) << MessageOf();
  EXPECT_THAT(Rows({2, 3}), ElementsAre("r1|a", "r1|b", "r2|c"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
