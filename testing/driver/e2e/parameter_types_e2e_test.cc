// Parameter types through the Driver Manager against the local service
// fake: the dry run's inferred type where the text gives one, the
// application's declared type where the dry run says only STRING, checked
// conversion of text declared as another type, SQLDescribeParam before and
// after a binding, numbers compared as numbers; and pyodbc's Python values
// coming back with their own types.
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstState;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::PostToFake;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::RunPyodbcCases;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Registration runs as a static initializer, before main starts the tests, and googletest takes
// ownership of the environment, so nothing here deletes it. The pointer is kept only because a
// namespace-scope call needs a variable to initialize.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_parameter_types_e2e_XXXXXX", "demo-project"));

// The fake's record grows across queries, so a test that checks SentParameterTypes() with an exact
// list calls this first; queries left over from an earlier step would add elements to that list.
void ResetFake() {
  PostToFake(FakeEnvironment::setup_, "/_fake/reset", "{}");
}

// The parameter types of every query the fake ran since the last reset
// (dry runs left out).
std::vector<std::vector<std::string>> SentParameterTypes() {
  std::vector<std::vector<std::string>> sent;
  const nlohmann::json record =
      RequestRecord(FakeEnvironment::setup_.endpoints.http);
  // An unreadable record gives an empty list instead of an exception, so the caller sees a failed
  // ElementsAre match.
  if (!record.is_object() || !record.contains("requests")) return sent;
  for (const auto& request : record["requests"]) {
    // Requests that carry no query text are skipped along with the dry runs, and a request without
    // a "dryRun" field counts as a real run.
    if (request.value("query", "").empty() || request.value("dryRun", false)) {
      continue;
    }
    // A query without parameters still adds an empty inner list, so the outer size equals the
    // number of queries really run.
    sent.push_back(request.value("parameterTypes", std::vector<std::string>()));
  }
  return sent;
}

class ParameterTypesE2eTest : public ConnectedStatementTest<> {
 protected:
  // The text comes by value because SQLPrepare wants a pointer to non-const characters; the copy
  // need only live until the call returns, unlike bound parameter buffers, which are read at
  // execution.
  SQLRETURN Prepare(std::string text) {
    return SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                      SQL_NTS);
  }
  SQLRETURN ExecDirect(std::string text) {
    return SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                         SQL_NTS);
  }
  // Runs `text` directly or prepared, after `bind` bound its parameters.
  SQLRETURN Run(const std::string& text, bool prepared) {
    if (!prepared) return ExecDirect(text);
    const SQLRETURN rc = Prepare(text);
    // A failed prepare returns its own code without executing, so the diagnostics that State()
    // reads afterwards are still those of SQLPrepare.
    return SQL_SUCCEEDED(rc) ? SQLExecute(statement_) : rc;
  }
  // Call it right after the failing call: the next ODBC function on the statement clears its
  // diagnostic records.
  std::string State() { return FirstState(SQL_HANDLE_STMT, statement_); }

  // The SQL type of result column 1.
  SQLSMALLINT ColumnType() {
    SQLSMALLINT type = 0;
    // Needs an open result, so tests call it before OnlyValue(), which closes the cursor. If the
    // describe fails, the expectation is recorded and 0 comes back.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(statement_, 1, nullptr, 0,
                                             nullptr, &type, nullptr, nullptr,
                                             nullptr)));
    return type;
  }
  // The first column of the only row as text; closes the cursor.
  std::string OnlyValue() {
    if (SQLFetch(statement_) != SQL_SUCCESS) return "<none>";
    char value[256] = {};
    SQLLEN length = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLGetData(statement_, 1, SQL_C_CHAR, value, sizeof value, &length)));
    // The second fetch proves that there was just one row; closing the cursor afterwards lets the
    // same statement execute again in the next round of a loop.
    EXPECT_EQ(SQLFetch(statement_), SQL_NO_DATA);
    SQLCloseCursor(statement_);
    return length == SQL_NULL_DATA ? "<null>" : value;
  }
  SQLSMALLINT DescribedParameterType(SQLUSMALLINT number) {
    SQLSMALLINT type = 0;
    EXPECT_EQ(SQLDescribeParam(statement_, number, &type, nullptr, nullptr,
                               nullptr),
              SQL_SUCCESS);
    return type;
  }
};

TEST_F(ParameterTypesE2eTest, ADeclaredDateComesBackAsADate) {
  // Direct execution and prepare plus execute must give the same type and value, so each round
  // repeats the whole cycle from reset to unbinding.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "direct");
    ResetFake();
    SQL_DATE_STRUCT date{2024, 1, 31};
    SQLLEN length = sizeof date;
    // Binding stores only the addresses of `date` and `length`; their contents are read when the
    // statement executes, so both must still be alive at Run().
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT,
                               SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &date,
                               sizeof date, &length),
              SQL_SUCCESS);
    ASSERT_EQ(Run("SELECT ? AS v", prepared), SQL_SUCCESS) << State();
    EXPECT_EQ(ColumnType(), SQL_TYPE_DATE);
    EXPECT_EQ(OnlyValue(), "2024-01-31");
    EXPECT_THAT(SentParameterTypes(), ElementsAre(ElementsAre("DATE")));
    // Drops the binding before `date` and `length` go out of scope at the end of the round; a
    // later execution would otherwise read dead stack memory.
    ASSERT_EQ(SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);
  }
}

TEST_F(ParameterTypesE2eTest, DescribeParamAnswersTheDryRunThenTheBinding) {
  ASSERT_EQ(Prepare("SELECT ? AS v, t_date FROM `types.all_types` "
                    "WHERE t_date = ?"),
            SQL_SUCCESS)
      << State();
  // The first marker is only a selected value, so nothing in the text gives it a type and it is
  // described as text; the second takes its type from the comparison with t_date.
  EXPECT_EQ(DescribedParameterType(1), SQL_VARCHAR);
  EXPECT_EQ(DescribedParameterType(2), SQL_TYPE_DATE);
  SQLINTEGER number = 5;
  SQLLEN length = 0;
  // Nothing is executed in this test, so the value 5 is never read: the declared SQL type alone
  // changes the description of parameter 1 from SQL_VARCHAR to SQL_INTEGER.
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_LONG,
                             SQL_INTEGER, 0, 0, &number, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(DescribedParameterType(1), SQL_INTEGER);
  // Preparing again keeps what the application said.
  ASSERT_EQ(Prepare("SELECT ? AS v"), SQL_SUCCESS) << State();
  EXPECT_EQ(DescribedParameterType(1), SQL_INTEGER);
}

TEST_F(ParameterTypesE2eTest, TheDryRunsInferredTypeWinsAndTheTextIsConverted) {
  ResetFake();
  // Rows 1 and 3 hold 2024-02-29 23:59:59.5 and 9999-12-31 23:59:59.999999.
  SQL_TIMESTAMP_STRUCT stamp{2024, 2, 29, 23, 59, 59, 0};
  SQLLEN length = sizeof stamp;
  // The application declares a timestamp, but the marker is compared with a DATETIME column, and
  // the request below must carry that column's type.
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT,
                             SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                             &stamp, sizeof stamp, &length),
            SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT COUNT(*) FROM `types.all_types` "
                       "WHERE t_datetime > ?"),
            SQL_SUCCESS)
      << State();
  // The bound 23:59:59 has no fraction, so it lies half a second before row 1's 23:59:59.5; rows 1
  // and 3 are both greater, which makes 2.
  EXPECT_EQ(OnlyValue(), "2");
  EXPECT_THAT(SentParameterTypes(), ElementsAre(ElementsAre("DATETIME")));
}

TEST_F(ParameterTypesE2eTest, IntegersAndNumericsCompareAsNumbers) {
  SQLINTEGER one = 1;
  SQLLEN length = 0;
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_LONG,
                             SQL_INTEGER, 0, 0, &one, 0, &length),
            SQL_SUCCESS);
  // The condition does not depend on the row: if the parameter equals the number 1, all rows pass
  // and the count is the table's size, 4; otherwise it would be 0.
  ASSERT_EQ(ExecDirect("SELECT COUNT(*) FROM `types.all_types` WHERE 1 = ?"),
            SQL_SUCCESS)
      << State();
  EXPECT_EQ(OnlyValue(), "4");
  // The next query has no marker, so the binding of `one` is removed first.
  ASSERT_EQ(SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT COUNT(*) FROM `types.all_types` "
                       "WHERE t_numeric > 2"),
            SQL_SUCCESS)
      << State();
  // The order must be numeric: as text, "10" would sort before "2", while as a number it is
  // greater.
  EXPECT_EQ(OnlyValue(), "1");
}

TEST_F(ParameterTypesE2eTest, TextDeclaredAsAnotherTypeIsChecked) {
  struct Case {
    const char* text;
    SQLSMALLINT sql_type;
    bool fails;
    const char* expected;  // the SQLSTATE, or the value read back
  } const cases[] = {
      {"not-a-date", SQL_TYPE_DATE, true, "22007"},
      {"12abc", SQL_INTEGER, true, "22018"},
      {"2024-01-31", SQL_TYPE_DATE, false, "2024-01-31"},
      {"42", SQL_BIGINT, false, "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[32] = {};
    // The copy stops one short of the zeroed buffer's size, so a terminator remains, which the
    // SQL_NTS length below depends on.
    std::strncpy(text, c.text, sizeof text - 1);
    SQLLEN length = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               c.sql_type, 10, 0, text, sizeof text, &length),
              SQL_SUCCESS);
    // Binding succeeds even for bad text, since the buffer is read only at execution; the
    // conversion error therefore appears here, as 22007 for a malformed date and 22018 for text
    // that is no number.
    const SQLRETURN rc = ExecDirect("SELECT ? AS v");
    if (c.fails) {
      EXPECT_EQ(rc, SQL_ERROR);
      EXPECT_EQ(State(), c.expected);
    } else {
      ASSERT_EQ(rc, SQL_SUCCESS) << State();
      EXPECT_EQ(OnlyValue(), c.expected);
    }
    // `text` and `length` belong to this round, so the binding must go before they do, after a
    // refused case as well.
    ASSERT_EQ(SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);
  }
}

TEST_F(ParameterTypesE2eTest, BinaryDataDeclaredAsTextIsThatText) {
  ResetFake();
  // There is no terminating zero, so only the length 3 ends the value. The bytes must arrive as
  // the characters ABC, not as their hexadecimal form 414243.
  char bytes[] = {'A', 'B', 'C'};
  SQLLEN length = sizeof bytes;
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_BINARY,
                             SQL_VARCHAR, 3, 0, bytes, sizeof bytes, &length),
            SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT ? AS v"), SQL_SUCCESS) << State();
  EXPECT_EQ(OnlyValue(), "ABC");
  EXPECT_THAT(SentParameterTypes(), ElementsAre(ElementsAre("STRING")));
}

TEST_F(ParameterTypesE2eTest, ArraysDataAtExecutionAndWideFormsFollowTheRule) {
  // Two parameter sets of dates: each request sends DATE.
  ResetFake();
  SQL_DATE_STRUCT dates[2] = {{2024, 1, 31}, {2023, 12, 1}};
  SQLLEN lengths[2] = {sizeof dates[0], sizeof dates[1]};
  ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                           reinterpret_cast<SQLPOINTER>(2), 0),
            SQL_SUCCESS);
  // With a parameter set size of 2, `dates` and `lengths` are read as parallel arrays, one element
  // for each set; the buffer length gives the step from one date to the next.
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_TYPE_DATE,
                             SQL_TYPE_DATE, 10, 0, dates, sizeof dates[0],
                             lengths),
            SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT ? AS v"), SQL_SUCCESS) << State();
  EXPECT_EQ(ColumnType(), SQL_TYPE_DATE);
  // The result read after the call is that of the last set, dates[1], not the 2024-01-31 of the
  // first.
  EXPECT_EQ(OnlyValue(), "2023-12-01");
  EXPECT_THAT(SentParameterTypes(),
              ElementsAre(ElementsAre("DATE"), ElementsAre("DATE")));
  // The set size stays on the statement until changed; left at 2, the single bindings below would
  // be read as arrays of two elements.
  ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE,
                           reinterpret_cast<SQLPOINTER>(1), 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);

  // Text supplied at execution, declared as a date.
  ResetFake();
  SQLLEN at_execution = SQL_DATA_AT_EXEC;
  // The pointer value 1 is only a token for SQLParamData to hand back and is not dereferenced;
  // `at_execution` tells the driver that the text will come through SQLPutData.
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                             SQL_TYPE_DATE, 10, 0,
                             reinterpret_cast<SQLPOINTER>(1), 0, &at_execution),
            SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT ? AS v"), SQL_NEED_DATA) << State();
  SQLPOINTER token = nullptr;
  // The first SQLParamData asks for the parameter's data; the second, after the piece was put,
  // ends it and runs the query.
  ASSERT_EQ(SQLParamData(statement_, &token), SQL_NEED_DATA);
  char piece[] = "2024-02-29";
  ASSERT_EQ(SQLPutData(statement_, piece, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLParamData(statement_, &token), SQL_SUCCESS) << State();
  EXPECT_EQ(ColumnType(), SQL_TYPE_DATE);
  EXPECT_EQ(OnlyValue(), "2024-02-29");
  EXPECT_THAT(SentParameterTypes(), ElementsAre(ElementsAre("DATE")));
  ASSERT_EQ(SQLFreeStmt(statement_, SQL_RESET_PARAMS), SQL_SUCCESS);

  // Wide text through the wide functions, declared as a wide type and as a
  // number.
  ResetFake();
  std::u16string wide_text = u"héllo";
  SQLLEN wide_length = SQL_NTS;
  // The column size counts characters: "héllo" has 5 UTF-16 units, though it takes 6 bytes in
  // UTF-8.
  ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR,
                             SQL_WVARCHAR, 5, 0, &wide_text[0], 0,
                             &wide_length),
            SQL_SUCCESS);
  std::u16string number_text = u"7";
  SQLLEN number_length = SQL_NTS;
  ASSERT_EQ(SQLBindParameter(statement_, 2, SQL_PARAM_INPUT, SQL_C_WCHAR,
                             SQL_INTEGER, 0, 0, &number_text[0], 0,
                             &number_length),
            SQL_SUCCESS);
  std::u16string query = u"SELECT ? AS a, ? AS b";
  ASSERT_EQ(SQLPrepareW(statement_, reinterpret_cast<SQLWCHAR*>(&query[0]),
                        SQL_NTS),
            SQL_SUCCESS)
      << State();
  // Both parameters were bound before the prepare, so the declared types are reported; for the
  // first that is SQL_WVARCHAR rather than the SQL_VARCHAR of an unbound text marker.
  EXPECT_EQ(DescribedParameterType(1), SQL_WVARCHAR);
  EXPECT_EQ(DescribedParameterType(2), SQL_INTEGER);
  ASSERT_EQ(SQLExecute(statement_), SQL_SUCCESS) << State();
  // One request carries both types in marker order, and the wide text "7" goes out as INT64
  // because it was declared SQL_INTEGER.
  EXPECT_THAT(SentParameterTypes(), ElementsAre(ElementsAre("STRING", "INT64")));
}

TEST_F(ParameterTypesE2eTest, PyodbcValuesComeBackWithTheirTypes) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = RunPyodbcCases(source, "pyodbc_parameter_type_cases.py");
  EXPECT_EQ(run.status, 0) << run.output;
  // The exit status alone would not show that the cases ran, so the script's success line is
  // required too.
  EXPECT_THAT(run.output, HasSubstr("ok all"));
}

}  // namespace
