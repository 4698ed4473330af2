// Statement texts and parameter values through the unixODBC Driver Manager
// against the local service fake: a text holding a zero byte is sent whole
// when its length is explicit (and the service refuses it), cut at the zero
// for SQL_NTS; parameter lengths the driver cannot read are refused before
// the query is sent; empty texts, data at execution whose length is not
// declared, and impossible dates as structures and as text; and the same
// cases through pyodbc.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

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
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::testing::HasSubstr;

using ::korvel::cloud::odbc_e2e::CommandRun;
using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::RunPyodbcCases;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_parameters_e2e_XXXXXX", "demo-project"));

// Posts an empty JSON object to the fake and returns its reply; the tests below use it only to
// clear the record and ignore what comes back.
std::string CurlPost(const std::string& route) {
  return ::korvel::cloud::odbc_e2e::PostToFake(FakeEnvironment::setup_, route,
                                               "{}");
}

// The query texts the fake received since the last reset, with whether
// each was a dry run.
struct ReceivedQuery {
  // A std::string keeps zero bytes, so a text with one in the middle can be compared in full.
  std::string text;
  bool dry_run;
};

std::vector<ReceivedQuery> ReceivedQueries() {
  std::vector<ReceivedQuery> queries;
  const nlohmann::json record =
      RequestRecord(FakeEnvironment::setup_.endpoints.http);
  if (!record.is_object() || !record.contains("requests")) return queries;
  for (const auto& request : record["requests"]) {
    const std::string text = request.value("query", "");
    // Dry runs are kept and marked, because a refused parameter may still cause one; requests
    // without a query text are dropped.
    if (!text.empty()) queries.push_back({text, request.value("dryRun", false)});
  }
  return queries;
}

class ParametersE2eTest : public ConnectedStatementTest<> {
 protected:
  // Inside the class this name hides the harness function, which is why the call is fully
  // qualified; it reads the diagnostics of the fixture's statement.
  std::string FirstState() {
    return ::korvel::cloud::odbc_e2e::FirstState(SQL_HANDLE_STMT, statement_);
  }

  // The first column of the only row as text, "<none>" without a row;
  // closes the cursor.
  std::string OnlyValue() {
    if (SQLFetch(statement_) != SQL_SUCCESS) return "<none>";
    char value[256] = {};
    SQLLEN length = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(
        SQLGetData(statement_, 1, SQL_C_CHAR, value, sizeof value, &length)));
    EXPECT_EQ(SQLFetch(statement_), SQL_NO_DATA);
    SQLCloseCursor(statement_);
    // A NULL is kept apart from an empty string, which the length 0 cases expect as "".
    return length == SQL_NULL_DATA ? "<null>" : value;
  }

  // Needs a statement without an open cursor or bindings. Comparing its result before and after
  // the refused deletes shows that no row was removed.
  std::string CountOrders() {
    std::string text = "SELECT COUNT(*) FROM `shop.orders`";
    EXPECT_EQ(SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                            SQL_NTS),
              SQL_SUCCESS);
    return OnlyValue();
  }
};

// How a statement text reaches the driver.
enum class Road { kExecDirect, kExecDirectW, kPrepare, kPrepareW };

struct RoadCase {
  const char* name;
  Road road;
};

// The narrow and wide entry points, each direct and prepared, since each takes its own text
// pointer and length.
const RoadCase kRoads[] = {{"SQLExecDirect", Road::kExecDirect},
                           {"SQLExecDirectW", Road::kExecDirectW},
                           {"SQLPrepare + SQLExecute", Road::kPrepare},
                           {"SQLPrepareW + SQLExecute", Road::kPrepareW}};

// Runs `text` by `road`, with its exact length or SQL_NTS.
SQLRETURN RunText(SQLHSTMT statement, Road road, const std::string& text,
              bool explicit_length) {
  // Local copies are made because the ODBC functions take non-const pointers; they outlive both
  // the prepare and the execution below.
  std::string narrow = text;
  std::u16string wide = ToUtf16(text);
  SQLCHAR* narrow_text = reinterpret_cast<SQLCHAR*>(&narrow[0]);
  SQLWCHAR* wide_text = reinterpret_cast<SQLWCHAR*>(&wide[0]);
  const SQLINTEGER narrow_length =
      explicit_length ? static_cast<SQLINTEGER>(narrow.size()) : SQL_NTS;
  // The wide functions count characters, not bytes, so the length is the number of UTF-16 units,
  // zero units included.
  const SQLINTEGER wide_length =
      explicit_length ? static_cast<SQLINTEGER>(wide.size()) : SQL_NTS;
  switch (road) {
    case Road::kExecDirect:
      return SQLExecDirect(statement, narrow_text, narrow_length);
    case Road::kExecDirectW:
      return SQLExecDirectW(statement, wide_text, wide_length);
    case Road::kPrepare: {
      SQLRETURN rc = SQLPrepare(statement, narrow_text, narrow_length);
      // A refused text may fail at either step; the code of the failing one is returned, and its
      // diagnostics stay on the statement.
      return SQL_SUCCEEDED(rc) ? SQLExecute(statement) : rc;
    }
    case Road::kPrepareW: {
      SQLRETURN rc = SQLPrepareW(statement, wide_text, wide_length);
      return SQL_SUCCEEDED(rc) ? SQLExecute(statement) : rc;
    }
  }
  // The cases above return for each enumerator, so this is reached only by a value outside the
  // enum.
  return SQL_ERROR;
}

TEST_F(ParametersE2eTest, AnExplicitLengthSendsTheWholeTextZeroBytesIncluded) {
  // Built by count, because appending the literal "\0" would add nothing: it reads as an empty C
  // string.
  const std::string nul(1, '\0');
  // Cutting these texts at the zero byte would leave valid, broader deletes: the first would lose
  // its WHERE clause and the second its order_id condition. The second also has an escape clause
  // before the zero, so the rewrite of {d '2025-01-01'} to DATE '2025-01-01' must keep what
  // follows.
  const struct {
    std::string text;
    std::string sent;  // after the escape clauses are rewritten
  } texts[] = {
      {"DELETE FROM `demo-project.shop.orders`" + nul + " WHERE order_id = 102",
       "DELETE FROM `demo-project.shop.orders`" + nul +
           " WHERE order_id = 102"},
      {"DELETE FROM `shop.orders` WHERE ordered_on < {d '2025-01-01'}" + nul +
           " AND order_id = 102",
       "DELETE FROM `shop.orders` WHERE ordered_on < DATE '2025-01-01'" + nul +
           " AND order_id = 102"},
  };
  const std::string before = CountOrders();
  for (const auto& t : texts) {
    for (const RoadCase& c : kRoads) {
      SCOPED_TRACE(c.name);
      CurlPost("/_fake/reset");
      EXPECT_EQ(RunText(statement_, c.road, t.text, true), SQL_ERROR);
      EXPECT_EQ(FirstState(), "42000");
      // Returns the statement to a state in which the next road can use it, whether the call
      // failed at prepare or at execution.
      SQLFreeStmt(statement_, SQL_CLOSE);
      const std::vector<ReceivedQuery> received = ReceivedQueries();
      // Without this check an empty record would let the loop below pass without comparing
      // anything.
      ASSERT_FALSE(received.empty());
      for (const ReceivedQuery& query : received) {
        // Dry runs are compared too, so a text cut in either kind of request is noticed.
        EXPECT_EQ(query.text, t.sent);
      }
    }
  }
  EXPECT_EQ(CountOrders(), before);
}

TEST_F(ParametersE2eTest, SqlNtsEndsTheTextAtTheFirstZeroByte) {
  // The string holds 22 bytes: 13 of query, the zero, and 8 of tail. With SQL_NTS only the first
  // 13 may reach the service, by the narrow and the wide roads alike.
  const std::string text = std::string("SELECT 7 AS a") + '\0' + " garbage";
  for (const RoadCase& c : kRoads) {
    SCOPED_TRACE(c.name);
    CurlPost("/_fake/reset");
    ASSERT_EQ(RunText(statement_, c.road, text, false), SQL_SUCCESS)
        << FirstState();
    EXPECT_EQ(OnlyValue(), "7");
    for (const ReceivedQuery& query : ReceivedQueries()) {
      EXPECT_EQ(query.text, "SELECT 7 AS a");
    }
  }
}

// One parameter of `SELECT ? AS v`: its C and SQL types, the bytes at its
// buffer, and its length/indicator.
struct ParameterCase {
  const char* name;
  SQLSMALLINT c_type;
  SQLSMALLINT sql_type;
  // Holds raw memory, zero bytes included, so one table can carry narrow text, UTF-16 text and
  // whole structures.
  std::string bytes;
  // A byte count, SQL_NTS, or a value the driver must refuse. The date and timestamp structures
  // have a fixed size, so their cases pass 0 and are still read in full.
  SQLLEN indicator;
  const char* expected;  // the value read back, or the SQLSTATE
  bool fails;
  // The statement; its dry run types the parameter from the comparison.
  const char* query = "SELECT ? AS v";
};

// Each unit takes two bytes: u"abc" gives 6, so an indicator of 6 is the whole text, while 3 and 1
// end in the middle of a unit.
std::string WideBytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()),
                     text.size() * sizeof(char16_t));
}

template <typename T>
std::string StructBytes(const T& value) {
  // Copies the object's memory as it is, so T must be a plain structure without pointers to other
  // data.
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

SQL_NUMERIC_STRUCT Numeric(SQLCHAR sign) {
  SQL_NUMERIC_STRUCT numeric{};
  numeric.precision = 5;
  numeric.scale = 2;
  numeric.sign = sign;
  // The value is stored with the lowest byte first: 0x39 is 57 and 0x30 is 48, so 48 * 256 + 57 =
  // 12345, and scale 2 makes it 123.45. ODBC writes a positive sign as 1; the cases also try 7.
  numeric.val[0] = 0x39;  // 12345
  numeric.val[1] = 0x30;
  return numeric;
}

TEST_F(ParametersE2eTest, ParameterValuesAreSentOrRefusedBeforeTheQuery) {
  SQL_DATE_STRUCT february_30{2024, 2, 30};
  SQL_DATE_STRUCT leap_day{2024, 2, 29};
  SQL_TIMESTAMP_STRUCT timestamp_february_30{2024, 2, 30, 1, 2, 3, 0};
  // The length -17 is none of ODBC's special indicators, such as SQL_NTS (-3) or SQL_NULL_DATA
  // (-1), and lies outside the data-at-execution range, which starts at -100. An impossible date
  // gives 22008 as a structure but 22007 as text. The 19 of the numeric cases is the size of
  // SQL_NUMERIC_STRUCT: three single bytes and a 16-byte value.
  const ParameterCase cases[] = {
      {"narrow, length 0", SQL_C_CHAR, SQL_VARCHAR, "abc", 0, "", false},
      {"wide, length 0", SQL_C_WCHAR, SQL_WVARCHAR, WideBytes(u"abc"), 0, "",
       false},
      {"wide, 6 bytes", SQL_C_WCHAR, SQL_WVARCHAR, WideBytes(u"abc"), 6, "abc",
       false},
      {"narrow, length -17", SQL_C_CHAR, SQL_VARCHAR, "abc", -17, "HY090",
       true},
      {"wide, length -17", SQL_C_WCHAR, SQL_WVARCHAR, WideBytes(u"abc"), -17,
       "HY090", true},
      {"wide, 3 bytes", SQL_C_WCHAR, SQL_WVARCHAR, WideBytes(u"abc"), 3,
       "HY090", true},
      {"wide, 1 byte", SQL_C_WCHAR, SQL_WVARCHAR, WideBytes(u"abc"), 1,
       "HY090", true},
      {"numeric sign 1", SQL_C_NUMERIC, SQL_NUMERIC, StructBytes(Numeric(1)),
       19, "123.45", false},
      {"numeric sign 7", SQL_C_NUMERIC, SQL_NUMERIC, StructBytes(Numeric(7)),
       19, "22018", true},
      {"date leap day", SQL_C_TYPE_DATE, SQL_TYPE_DATE, StructBytes(leap_day),
       0, "2024-02-29", false},
      {"date february 30", SQL_C_TYPE_DATE, SQL_TYPE_DATE,
       StructBytes(february_30), 0, "22008", true},
      {"timestamp february 30", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
       StructBytes(timestamp_february_30), 0, "22008", true},
      {"date text", SQL_C_CHAR, SQL_TYPE_DATE, "2024-02-29", SQL_NTS, "1",
       false, "SELECT id FROM `types.all_types` WHERE t_date = ?"},
      {"date text february 30", SQL_C_CHAR, SQL_TYPE_DATE, "2024-02-30",
       SQL_NTS, "22007", true,
       "SELECT id FROM `types.all_types` WHERE t_date = ?"},
  };
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.name);
    CurlPost("/_fake/reset");
    std::string buffer = c.bytes;
    // The added zeros terminate narrow and wide text alike, which the SQL_NTS cases need; the
    // buffer length given below leaves them out.
    buffer.append(4, '\0');
    SQLLEN indicator = c.indicator;
    // Precision 5 and scale 2 match what Numeric() puts in the structure; the other types share a
    // size of 20.
    const SQLULEN column_size = c.sql_type == SQL_NUMERIC ? 5 : 20;
    const SQLSMALLINT digits = c.sql_type == SQL_NUMERIC ? 2 : 0;
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, c.c_type,
                               c.sql_type, column_size, digits, &buffer[0],
                               static_cast<SQLLEN>(c.bytes.size()),
                               &indicator),
              SQL_SUCCESS);
    std::string text = c.query;
    const SQLRETURN rc = SQLExecDirect(
        statement_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS);
    if (c.fails) {
      EXPECT_EQ(rc, SQL_ERROR);
      EXPECT_EQ(FirstState(), c.expected);
      // Only the dry run that lists the parameters went out.
      for (const ReceivedQuery& query : ReceivedQueries()) {
        // The loop also accepts an empty record, so a driver that refuses the value before any
        // request passes as well.
        EXPECT_TRUE(query.dry_run) << query.text;
      }
    } else {
      ASSERT_EQ(rc, SQL_SUCCESS) << FirstState();
      EXPECT_EQ(OnlyValue(), c.expected);
    }
    SQLFreeStmt(statement_, SQL_CLOSE);
    // `buffer` and `indicator` end with this round, so the binding to them must not outlive it.
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
}

TEST_F(ParametersE2eTest, DataAtExecutionTakesWhatThePiecesAddUpTo) {
  // The length inside SQL_LEN_DATA_AT_EXEC is not a total the pieces must
  // match: the driver asks for none.
  for (const SQLLEN declared : {SQLLEN{0}, SQLLEN{2}, SQLLEN{100}}) {
    SCOPED_TRACE(declared);
    std::string text = "SELECT ? AS v";
    ASSERT_EQ(SQLPrepare(statement_, reinterpret_cast<SQLCHAR*>(&text[0]),
                         SQL_NTS),
              SQL_SUCCESS);
    SQLPOINTER token = reinterpret_cast<SQLPOINTER>(1);
    // The macro encodes a length n as -n - 100, so the rounds bind -100, -102 and -200. The pieces
    // add up to 12 bytes, which matches none of the declared 0, 2 and 100.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(declared);
    ASSERT_EQ(SQLBindParameter(statement_, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_VARCHAR, 100, 0, token, 0, &indicator),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(statement_), SQL_NEED_DATA) << FirstState();
    SQLPOINTER which = nullptr;
    ASSERT_EQ(SQLParamData(statement_, &which), SQL_NEED_DATA);
    // SQLParamData hands back the pointer given at binding, which is how an application tells
    // which parameter is wanted; the value 1 is not used as an address.
    EXPECT_EQ(which, token);
    char first[] = "Grace ";
    char second[] = "Hopper";
    ASSERT_EQ(SQLPutData(statement_, first, SQL_NTS), SQL_SUCCESS)
        << FirstState();
    // The first piece ends at its terminator and this one has an explicit length of 6; both forms
    // must join without a zero byte between them.
    ASSERT_EQ(SQLPutData(statement_, second, 6), SQL_SUCCESS) << FirstState();
    ASSERT_EQ(SQLParamData(statement_, &which), SQL_SUCCESS) << FirstState();
    EXPECT_EQ(OnlyValue(), "Grace Hopper");
    // Unbinds `indicator`, which is local to the round, before the next declared length is tried.
    SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  }
}

TEST(ParametersPyodbcTest, PyodbcCases) {
  if (kInstrumentedDriver) GTEST_SKIP() << "driver built with sanitizers";
  const char* source = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  CommandRun run = RunPyodbcCases(source, "pyodbc_parameter_cases.py");
  EXPECT_EQ(run.status, 0) << run.output;
  // Needed besides the exit status, so that a script ending early with status 0 does not count as
  // a pass.
  EXPECT_THAT(run.output, HasSubstr("ok all"));
}

}  // namespace
