// Numbers read through the application row descriptor, through the unixODBC
// Driver Manager against the local service fake: an ARD record whose type,
// precision and scale were set but whose data pointer is null binds
// nothing (SQLFetch ignores it); SQLGetData with SQL_C_NUMERIC takes the
// precision and scale of that record when they were set, as SQL_ARD_TYPE
// does; without them a NUMERIC keeps its own scale, and a FLOAT64 read at
// scale 0 that loses a fraction says so ("01S07").
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_ard_numbers_e2e_XXXXXX", "demo-project"));

class ArdNumbersE2eTest : public ConnectedStatementTest<> {};

// The read of column 1.
enum class Call { kNumeric, kArdType };

struct Case {
  const char* name;
  const char* select;
  // The precision and scale set in the ARD record of column 1 (type
  // SQL_C_NUMERIC, no data pointer); -1 for no record.
  int precision;
  int scale;
  Call call;
  std::uint64_t value;
  int expected_scale;
  // The SQLSTATE of SQLGetData, "" for SQL_SUCCESS.
  const char* state;
};

TEST_F(ArdNumbersE2eTest, NumbersThroughTheArd) {
  const Case cases[] = {
      {"NUMERIC, nothing set", "SELECT NUMERIC '123.45'", -1, 0,
       Call::kNumeric, 12345, 2, ""},
      {"NUMERIC, scale 4 set", "SELECT NUMERIC '123.45'", 18, 4,
       Call::kNumeric, 1234500, 4, ""},
      {"NUMERIC, scale 1 set", "SELECT NUMERIC '123.45'", 18, 1,
       Call::kNumeric, 1235, 1, "01S07"},
      {"NUMERIC, SQL_ARD_TYPE", "SELECT NUMERIC '123.45'", 18, 3,
       Call::kArdType, 123450, 3, ""},
      {"BIGNUMERIC, scale 2 set", "SELECT BIGNUMERIC '123.45'", 30, 2,
       Call::kNumeric, 12345, 2, ""},
      {"FLOAT64, nothing set", "SELECT 123.455", -1, 0, Call::kNumeric, 123,
       0, "01S07"},
      {"FLOAT64 without a fraction, nothing set", "SELECT 123.0", -1, 0,
       Call::kNumeric, 123, 0, ""},
      {"FLOAT64, scale 2 set", "SELECT 123.45", 18, 2, Call::kNumeric, 12345,
       2, ""},
      {"FLOAT64, SQL_ARD_TYPE", "SELECT 123.45", 18, 2, Call::kArdType, 12345,
       2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.precision >= 0) {
      SQLHDESC ard = SQL_NULL_HDESC;
      ASSERT_EQ(SQLGetStmtAttr(statement_, SQL_ATTR_APP_ROW_DESC, &ard, 0,
                               nullptr),
                SQL_SUCCESS);
      ASSERT_EQ(SQLSetDescField(ard, 1, SQL_DESC_TYPE,
                                reinterpret_cast<SQLPOINTER>(SQL_C_NUMERIC), 0),
                SQL_SUCCESS);
      ASSERT_EQ(SQLSetDescField(ard, 1, SQL_DESC_PRECISION,
                                reinterpret_cast<SQLPOINTER>(
                                    static_cast<SQLLEN>(c.precision)),
                                0),
                SQL_SUCCESS);
      ASSERT_EQ(SQLSetDescField(ard, 1, SQL_DESC_SCALE,
                                reinterpret_cast<SQLPOINTER>(
                                    static_cast<SQLLEN>(c.scale)),
                                0),
                SQL_SUCCESS);
    }
    std::string sql = c.select;
    ASSERT_EQ(SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(&sql[0]),
                            SQL_NTS),
              SQL_SUCCESS)
        << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    // The record binds nothing: the fetch has no buffer to write.
    ASSERT_EQ(SQLFetch(statement_), SQL_SUCCESS)
        << FirstDiagnostic(SQL_HANDLE_STMT, statement_).message;
    SQL_NUMERIC_STRUCT number = {};
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(
        statement_, 1, c.call == Call::kArdType ? SQL_ARD_TYPE : SQL_C_NUMERIC,
        &number, sizeof number, &indicator);
    const std::string state = c.state;
    EXPECT_EQ(rc, state.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
    if (!state.empty()) {
      EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, statement_).state, state);
    }
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value * 256 + number.val[i];
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(number.scale, c.expected_scale);
    EXPECT_EQ(number.sign, 1);
    SQLFreeStmt(statement_, SQL_CLOSE);
    SQLFreeStmt(statement_, SQL_UNBIND);
  }
}

}  // namespace
