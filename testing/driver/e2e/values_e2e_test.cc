// Values as ordinary clients read them, through the unixODBC Driver Manager
// from the local service fake (`tarnwell_fake --seed demo`): intervals of
// both halves, times with fractions, numbers into small text buffers,
// columns bound with SQL_C_DEFAULT, the lengths SQLGetData reports for each
// piece, the SQLSTATEs of bad column numbers and of text that is not a
// number, and the types table read whole by isql and by pyodbc.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::kInstrumentedDriver;
using ::korvel::cloud::odbc_e2e::ToUtf8;
using ::korvel::cloud::odbc_e2e::WriteFile;
using ::testing::HasSubstr;

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_values_e2e_XXXXXX", "demo-project"));

std::string TypesColumn(const char* column, int id) {
  return std::string("SELECT ") + column +
         " FROM `types.all_types` WHERE id = " + std::to_string(id);
}

// What one SQLGetData call gave.
struct Read {
  SQLRETURN rc = SQL_ERROR;
  std::string state;
  std::string text;  // character results as UTF-8, up to the terminator
  SQLLEN length = 0;
};

class ValuesE2eTest : public ConnectedTest<> {
 protected:
  // A statement that has run `query`; null (and a failure) when it did not.
  SQLHSTMT Run(const std::string& query) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement), SQL_SUCCESS);
    std::string copy = query;
    const SQLRETURN rc = SQLExecDirect(
        statement, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << query << ": " << State(statement);
    return statement;
  }

  static std::string State(SQLHSTMT statement) {
    return ::korvel::cloud::odbc_e2e::FirstState(SQL_HANDLE_STMT, statement);
  }

  // One SQLGetData call on the current row.
  static Read Get(SQLHSTMT statement, SQLSMALLINT c_type, SQLLEN buffer_length,
                  SQLUSMALLINT column = 1) {
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(buffer_length) + 2, 0);
    Read read;
    read.rc = SQLGetData(statement, column, c_type, buffer.data(),
                         buffer_length, &read.length);
    read.state = read.rc == SQL_SUCCESS ? "" : State(statement);
    if (c_type == SQL_C_WCHAR) {
      read.text = ToUtf8(reinterpret_cast<const SQLWCHAR*>(buffer.data()),
                         static_cast<std::size_t>(buffer_length) / 2);
    } else if (c_type == SQL_C_CHAR) {
      read.text = reinterpret_cast<const char*>(buffer.data());
    }
    return read;
  }
};

// Each value read once with SQLGetData into a buffer of the given size.
TEST_F(ValuesE2eTest, ValuesIntoCTypes) {
  const std::string interval = TypesColumn("t_interval", 1);
  const std::string time = TypesColumn("t_time", 1);
  const std::string numeric = TypesColumn("t_numeric", 1);  // 12345678.91
  struct Case {
    const char* name;
    std::string query;
    SQLSMALLINT c_type;
    SQLLEN buffer_length;
    SQLRETURN rc;
    const char* state;
    const char* text;
    SQLLEN length;
  } const cases[] = {
      // An interval with year-month and day-time fields is text as stored.
      {"interval as char", interval, SQL_C_CHAR, 64, SQL_SUCCESS, "",
       "1-2 3 4:5:6.5", 13},
      {"interval as wide", interval, SQL_C_WCHAR, 128, SQL_SUCCESS, "",
       "1-2 3 4:5:6.5", 26},
      // No single interval kind holds it; a number cannot either.
      {"interval as day to second", interval, SQL_C_INTERVAL_DAY_TO_SECOND, 0,
       SQL_ERROR, "22015", "", 0},
      {"interval as year to month", interval, SQL_C_INTERVAL_YEAR_TO_MONTH, 0,
       SQL_ERROR, "22015", "", 0},
      {"interval as bigint", interval, SQL_C_SBIGINT, 0, SQL_ERROR, "07006",
       "", 0},
      // Times keep their fraction as text; whole seconds stay 8 characters.
      {"time as char", time, SQL_C_CHAR, 32, SQL_SUCCESS, "",
       "23:59:59.123456", 15},
      {"time as wide", time, SQL_C_WCHAR, 64, SQL_SUCCESS, "",
       "23:59:59.123456", 30},
      {"time cut in its fraction", time, SQL_C_CHAR, 12,
       SQL_SUCCESS_WITH_INFO, "01004", "23:59:59.12", 15},
      {"time without room for its seconds", time, SQL_C_CHAR, 8, SQL_ERROR,
       "22003", "", 0},
      {"whole-second time", TypesColumn("t_time", 3), SQL_C_CHAR, 9,
       SQL_SUCCESS, "", "00:00:00", 8},
      // Numbers are cut only in their fraction, as char and as wide text.
      {"numeric cut as char", numeric, SQL_C_CHAR, 10, SQL_SUCCESS_WITH_INFO,
       "01004", "12345678.", 11},
      {"numeric cut as wide", numeric, SQL_C_WCHAR, 20, SQL_SUCCESS_WITH_INFO,
       "01004", "12345678.", 22},
      {"numeric whole digits do not fit char", numeric, SQL_C_CHAR, 8,
       SQL_ERROR, "22003", "", 0},
      {"numeric whole digits do not fit wide", numeric, SQL_C_WCHAR, 16,
       SQL_ERROR, "22003", "", 0},
      {"bignumeric fits char", TypesColumn("t_bignumeric", 1), SQL_C_CHAR, 40,
       SQL_SUCCESS, "", "-0.000000000000000000000000000000000001", 39},
      {"bignumeric cut as same-sized wide", TypesColumn("t_bignumeric", 1),
       SQL_C_WCHAR, 40, SQL_SUCCESS_WITH_INFO, "01004",
       "-0.0000000000000000", 78},
      // Text that is not a number, into numbers.
      {"text as long", "SELECT 'abc' AS t", SQL_C_SLONG, 0, SQL_ERROR,
       "22018", "", 0},
      {"text as double", "SELECT 'abc' AS t", SQL_C_DOUBLE, 0, SQL_ERROR,
       "22018", "", 0},
      {"text as bigint", "SELECT 'abc' AS t", SQL_C_SBIGINT, 0, SQL_ERROR,
       "22018", "", 0},
      {"text as numeric", "SELECT 'abc' AS t", SQL_C_NUMERIC, 0, SQL_ERROR,
       "22018", "", 0},
      {"text as tinyint", "SELECT 'abc' AS t", SQL_C_STINYINT, 0, SQL_ERROR,
       "22018", "", 0},
      {"a number's text as long", "SELECT '42' AS t", SQL_C_SLONG, 0,
       SQL_SUCCESS, "", "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SQLHSTMT statement = Run(c.query);
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS) << State(statement);
    // Fixed-size C types get a buffer of the largest structure.
    const SQLLEN room = c.buffer_length > 0 ? c.buffer_length : 64;
    const Read read = Get(statement, c.c_type, room);
    EXPECT_EQ(read.rc, c.rc);
    EXPECT_EQ(read.state, c.state);
    if (SQL_SUCCEEDED(c.rc)) {
      EXPECT_EQ(read.text, c.text);
      EXPECT_EQ(read.length, c.length);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// Columns bound with SQL_C_DEFAULT get the C type of their SQL type.
TEST_F(ValuesE2eTest, ColumnsBoundWithDefaultCType) {
  SQLHSTMT statement = Run(
      "SELECT t_int64, t_float64, t_date, t_bool, t_interval FROM "
      "`types.all_types` WHERE id = 1");
  SQLBIGINT integer = 0;
  double real = 0;
  SQL_DATE_STRUCT date{};
  unsigned char truth = 9;
  char interval[32] = {};
  SQLLEN lengths[5] = {};
  ASSERT_EQ(SQLBindCol(statement, 1, SQL_C_DEFAULT, &integer, 0, &lengths[0]),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(statement, 2, SQL_C_DEFAULT, &real, 0, &lengths[1]),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(statement, 3, SQL_C_DEFAULT, &date, 0, &lengths[2]),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(statement, 4, SQL_C_DEFAULT, &truth, 0, &lengths[3]),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(statement, 5, SQL_C_DEFAULT, interval, sizeof interval,
                       &lengths[4]),
            SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS) << State(statement);
  EXPECT_EQ(integer, static_cast<SQLBIGINT>(-9223372036854775807LL - 1));
  EXPECT_EQ(lengths[0], 8);
  EXPECT_EQ(real, 0.1);
  EXPECT_EQ(lengths[1], 8);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(lengths[2], 6);
  EXPECT_EQ(truth, 1);
  EXPECT_EQ(lengths[3], 1);
  EXPECT_STREQ(interval, "1-2 3 4:5:6.5");
  EXPECT_EQ(lengths[4], 13);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// Every truncated piece reports the bytes still to come before it; the
// last piece its own length.
TEST_F(ValuesE2eTest, PiecesReportWhatRemains) {
  struct Step {
    SQLRETURN rc;
    SQLLEN length;
    const char* text;
  };
  struct Case {
    const char* name;
    SQLSMALLINT c_type;
    SQLLEN buffer_length;
    std::vector<Step> steps;
  } const cases[] = {
      {"narrow",
       SQL_C_CHAR,
       4,
       {{SQL_SUCCESS_WITH_INFO, 10, "abc"},
        {SQL_SUCCESS_WITH_INFO, 7, "def"},
        {SQL_SUCCESS_WITH_INFO, 4, "ghi"},
        {SQL_SUCCESS, 1, "j"}}},
      {"wide",
       SQL_C_WCHAR,
       8,
       {{SQL_SUCCESS_WITH_INFO, 20, "abc"},
        {SQL_SUCCESS_WITH_INFO, 14, "def"},
        {SQL_SUCCESS_WITH_INFO, 8, "ghi"},
        {SQL_SUCCESS, 2, "j"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SQLHSTMT statement = Run("SELECT 'abcdefghij' AS t");
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    for (const Step& step : c.steps) {
      const Read read = Get(statement, c.c_type, c.buffer_length);
      EXPECT_EQ(read.rc, step.rc);
      EXPECT_EQ(read.length, step.length);
      EXPECT_EQ(read.text, step.text);
    }
    EXPECT_EQ(Get(statement, c.c_type, c.buffer_length).rc, SQL_NO_DATA);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// Column numbers that name no column.
TEST_F(ValuesE2eTest, ColumnNumbersThatNameNoColumn) {
  SQLHSTMT statement = Run("SELECT 1 AS a");
  SQLCHAR name[32];
  SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  EXPECT_EQ(SQLDescribeCol(statement, 2, name, sizeof name, &name_length,
                           &type, &size, &digits, &nullable),
            SQL_ERROR);
  EXPECT_EQ(State(statement), "07009");
  SQLLEN number = 0;
  EXPECT_EQ(SQLColAttribute(statement, 2, SQL_DESC_TYPE, nullptr, 0, nullptr,
                            &number),
            SQL_ERROR);
  EXPECT_EQ(State(statement), "07009");
  EXPECT_EQ(SQLColAttribute(statement, 2, SQL_DESC_NAME, name, sizeof name,
                            &name_length, nullptr),
            SQL_ERROR);
  EXPECT_EQ(State(statement), "07009");
  // The count is a header field: the column number does not matter.
  EXPECT_EQ(SQLColAttribute(statement, 0, SQL_DESC_COUNT, nullptr, 0, nullptr,
                            &number),
            SQL_SUCCESS);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(SQLColAttribute(statement, 1, SQL_DESC_TYPE, nullptr, 0, nullptr,
                            &number),
            SQL_SUCCESS);
  SQLBIGINT value = 0;
  SQLLEN indicator = 0;
  EXPECT_EQ(SQLBindCol(statement, 0, SQL_C_SBIGINT, &value, 0, &indicator),
            SQL_ERROR);
  EXPECT_EQ(State(statement), "07009");
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// `command` with `input` on its standard input, bounded in time and output.
CommandRun RunCommand(const std::string& command, const std::string& input) {
  return ::korvel::cloud::odbc_e2e::RunCommand(FakeEnvironment::setup_, command,
                                               input);
}

// isql prints every column of every row of the types table.
TEST(ValuesClientsE2eTest, IsqlPrintsTheWholeTypesTable) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  CommandRun run = RunCommand("isql -v -b TarnwellFake",
                              "SELECT * FROM `types.all_types` ORDER BY id\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("1-2 3 4:5:6.5"));
  EXPECT_THAT(run.output, HasSubstr("23:59:59.123456"));
  EXPECT_THAT(run.output, HasSubstr("POINT(1 2)"));
  EXPECT_THAT(run.output, HasSubstr("4 rows fetched"));
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("[ISQL]ERROR")));
}

TEST(ValuesClientsE2eTest, PyodbcCases) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = RunCommand(
      "/usr/bin/python3 '" + std::string(source) +
          "/testing/driver/e2e/pyodbc_values_cases.py' TarnwellFake",
      "");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("ok all cases"));
}

}  // namespace
