// Binary and numeric values read exactly, as a client sees them through the
// unixODBC Driver Manager from the local service fake (`tarnwell_fake
// --seed demo`): every value the service sends as text read as
// SQL_C_BINARY (it fits, fits exactly, or is one byte short) into a bound
// column and with SQLGetData; SQL_C_NUMERIC in the precision and scale set
// in the application row descriptor; an empty text into a wide buffer of
// one byte; the SQLSTATEs of values that cannot be converted; and
// SQLNativeSql with a text that holds a zero byte.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstState;
using ::korvel::cloud::odbc_e2e::ToUtf16;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_exact_values_e2e_XXXXXX", "demo-project"));

constexpr unsigned char kUntouched = 0xEE;

class ExactValuesE2eTest : public ConnectedTest<> {
 protected:
  // A statement that has run `query`; the caller frees it.
  SQLHSTMT Run(const std::string& query) {
    SQLHSTMT statement = NewStatement();
    std::string copy = query;
    const SQLRETURN rc = SQLExecDirect(
        statement, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << query << ": " << State(statement);
    return statement;
  }
  static std::string State(SQLHSTMT statement) {
    return FirstState(SQL_HANDLE_STMT, statement);
  }
  static SQL_NUMERIC_STRUCT Numeric(const std::vector<unsigned char>& bytes) {
    SQL_NUMERIC_STRUCT numeric{};
    std::memcpy(&numeric, bytes.data(), sizeof numeric);
    return numeric;
  }
  static long long Magnitude(const SQL_NUMERIC_STRUCT& numeric) {
    long long value = 0;
    for (int i = 7; i >= 0; --i) value = value * 256 + numeric.val[i];
    return value;
  }
};

// What one read of a column gave: code, SQLSTATE, length and the buffer
// with the bytes past it.
struct Read {
  SQLRETURN rc = SQL_ERROR;
  std::string state;
  SQLLEN length = 0;
  std::vector<unsigned char> buffer;
};

// Each value the service sends as text, as SQL_C_BINARY: a bound column
// and SQLGetData of the same buffer length give the same code, length and
// bytes; the bytes are the value alone (no terminator, nothing added: the
// byte after them stays untouched), whole when they fit, else exactly the
// buffer length of them with 01004 and the full length.
TEST_F(ExactValuesE2eTest, BinaryReadsAreExactBoundAndWithGetData) {
  const struct {
    const char* column;
    const char* ends_with;  // the value's last bytes, when checked
  } kColumns[] = {
      {"t_struct", "]}}"},  // the wrapped STRUCT keeps its last byte
      {"t_range", ")"},     {"t_json", "}"},    {"t_geography", ")"},
      {"t_interval", "5"},  {"t_ints", "]"},    {"t_string", nullptr},
      {"t_bytes", nullptr},
  };
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.column);
    const std::string query = std::string("SELECT ") + c.column +
                              " FROM `types.all_types` WHERE id = 1";
    // The whole value, to know its bytes.
    SQLHSTMT statement = Run(query);
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    std::vector<unsigned char> whole(512, kUntouched);
    SQLLEN n = 0;
    ASSERT_EQ(SQLGetData(statement, 1, SQL_C_BINARY, whole.data(),
                         static_cast<SQLLEN>(whole.size()), &n),
              SQL_SUCCESS)
        << State(statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    ASSERT_GT(n, 1);
    const std::string value(whole.begin(), whole.begin() + n);
    EXPECT_EQ(whole[static_cast<std::size_t>(n)], kUntouched);
    if (c.ends_with != nullptr) {
      EXPECT_THAT(value, ::testing::EndsWith(c.ends_with)) << value;
    }

    for (const SQLLEN size : {n + 3, n, n - 1}) {
      SCOPED_TRACE("buffer of " + std::to_string(size));
      const bool fits = size >= n;
      const auto written = static_cast<std::size_t>(fits ? n : size);
      Read bound, got;
      for (const bool bind : {true, false}) {
        Read& read = bind ? bound : got;
        read.buffer.assign(static_cast<std::size_t>(size) + 8, kUntouched);
        SQLHSTMT s = Run(query);
        if (bind) {
          ASSERT_EQ(SQLBindCol(s, 1, SQL_C_BINARY, read.buffer.data(), size,
                               &read.length),
                    SQL_SUCCESS);
          read.rc = SQLFetch(s);
        } else {
          ASSERT_EQ(SQLFetch(s), SQL_SUCCESS);
          read.rc = SQLGetData(s, 1, SQL_C_BINARY, read.buffer.data(), size,
                               &read.length);
        }
        read.state = read.rc == SQL_SUCCESS ? "" : State(s);
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        EXPECT_EQ(read.rc, fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO)
            << (bind ? "bound" : "SQLGetData");
        EXPECT_EQ(read.state, fits ? "" : "01004");
        EXPECT_EQ(read.length, n);
        EXPECT_EQ(std::string(read.buffer.begin(),
                              read.buffer.begin() + written),
                  value.substr(0, written));
        EXPECT_EQ(read.buffer[written], kUntouched)
            << (bind ? "bound" : "SQLGetData") << ": a byte was added";
      }
      EXPECT_EQ(bound.buffer, got.buffer);
    }
  }
}

// SQL_C_NUMERIC takes the precision and scale the application set in the
// row descriptor: bound (SQLSetDescField after SQLBindCol) and read with
// SQL_ARD_TYPE (SQLSetDescRec); a fraction the scale cannot hold is
// rounded with 01S07.
TEST_F(ExactValuesE2eTest, NumericTakesTheDescriptorsPrecisionAndScale) {
  const struct {
    const char* name;
    SQLSMALLINT precision, scale;
    SQLRETURN rc;
    const char* state;
    long long magnitude;
  } kCases[] = {
      {"scale 2", 10, 2, SQL_SUCCESS, "", 12345},
      {"scale 3", 10, 3, SQL_SUCCESS, "", 123450},
      {"scale 1 rounds", 10, 1, SQL_SUCCESS_WITH_INFO, "01S07", 1235},
      {"scale 0 rounds", 10, 0, SQL_SUCCESS_WITH_INFO, "01S07", 123},
      {"too few digits", 3, 2, SQL_ERROR, "22003", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const bool bound : {true, false}) {
      SCOPED_TRACE(bound ? "bound, SQLSetDescField" : "SQL_ARD_TYPE");
      SQLHSTMT statement = Run("SELECT 123.45 AS x");
      SQLHDESC ard = SQL_NULL_HDESC;
      ASSERT_EQ(SQLGetStmtAttr(statement, SQL_ATTR_APP_ROW_DESC, &ard, 0,
                               nullptr),
                SQL_SUCCESS);
      std::vector<unsigned char> buffer(sizeof(SQL_NUMERIC_STRUCT), 0);
      SQLLEN length = 0;
      SQLRETURN rc;
      if (bound) {
        ASSERT_EQ(SQLBindCol(statement, 1, SQL_C_NUMERIC, buffer.data(),
                             static_cast<SQLLEN>(buffer.size()), &length),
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
        // Setting the data pointer again, as applications do, keeps them.
        ASSERT_EQ(SQLSetDescField(ard, 1, SQL_DESC_DATA_PTR, buffer.data(), 0),
                  SQL_SUCCESS);
        rc = SQLFetch(statement);
      } else {
        ASSERT_EQ(SQLSetDescRec(ard, 1, SQL_C_NUMERIC, 0,
                                static_cast<SQLLEN>(buffer.size()),
                                c.precision, c.scale, nullptr, nullptr,
                                nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
        rc = SQLGetData(statement, 1, SQL_ARD_TYPE, buffer.data(),
                        static_cast<SQLLEN>(buffer.size()), &length);
      }
      EXPECT_EQ(rc, c.rc);
      EXPECT_EQ(rc == SQL_SUCCESS ? "" : State(statement), c.state);
      if (SQL_SUCCEEDED(c.rc)) {
        const SQL_NUMERIC_STRUCT numeric = Numeric(buffer);
        EXPECT_EQ(numeric.precision, c.precision);
        EXPECT_EQ(numeric.scale, c.scale);
        EXPECT_EQ(numeric.sign, 1);
        EXPECT_EQ(Magnitude(numeric), c.magnitude);
        EXPECT_EQ(length, 19);
      }
      SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
  }
  // Without a precision and scale of its own the value keeps its own
  // scale when it is a NUMERIC.
  SQLHSTMT statement =
      Run("SELECT t_numeric FROM `types.all_types` WHERE id = 1");
  ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
  std::vector<unsigned char> buffer(sizeof(SQL_NUMERIC_STRUCT), 0);
  SQLLEN length = 0;
  ASSERT_EQ(SQLGetData(statement, 1, SQL_C_NUMERIC, buffer.data(),
                       static_cast<SQLLEN>(buffer.size()), &length),
            SQL_SUCCESS);
  EXPECT_EQ(Numeric(buffer).scale, 2);
  EXPECT_EQ(Magnitude(Numeric(buffer)), 1234567891);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// An empty text into a wide buffer of one byte: no room for the terminator,
// 01004 bound as with SQLGetData, and length 0.
TEST_F(ExactValuesE2eTest, EmptyTextIntoAOneByteWideBuffer) {
  for (const bool bind : {true, false}) {
    SCOPED_TRACE(bind ? "bound" : "SQLGetData");
    SQLHSTMT statement = Run("SELECT '' AS e");
    unsigned char buffer[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    SQLLEN length = -5;
    SQLRETURN rc;
    if (bind) {
      ASSERT_EQ(SQLBindCol(statement, 1, SQL_C_WCHAR, buffer, 1, &length),
                SQL_SUCCESS);
      rc = SQLFetch(statement);
    } else {
      ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
      rc = SQLGetData(statement, 1, SQL_C_WCHAR, buffer, 1, &length);
    }
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(State(statement), "01004");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[1], kUntouched);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// Values that cannot be converted carry ODBC's SQLSTATEs.
TEST_F(ExactValuesE2eTest, ConversionFailuresCarryOdbcStates) {
  {
    SQLHSTMT statement = Run("SELECT 'abc' AS t");
    ASSERT_EQ(SQLFetch(statement), SQL_SUCCESS);
    SQL_DATE_STRUCT date{};
    EXPECT_EQ(SQLGetData(statement, 1, SQL_C_TYPE_DATE, &date, sizeof date,
                         nullptr),
              SQL_ERROR);
    EXPECT_EQ(State(statement), "22018");
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  SQL_TIME_STRUCT time{25, 61, 61};
  SQL_TIMESTAMP_STRUCT timestamp{2024, 1, 2, 3, 4, 5, 2000000000};
  const struct {
    const char* name;
    SQLSMALLINT c_type, sql_type;
    SQLULEN size;
    SQLSMALLINT digits;
    void* value;
    const char* state;
  } kParameters[] = {
      {"time 25:61:61", SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, &time, "22007"},
      {"fraction of 2e9", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 29, 9,
       &timestamp, "22008"},
  };
  for (const auto& p : kParameters) {
    SCOPED_TRACE(p.name);
    SQLHSTMT statement = NewStatement();
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, p.c_type,
                               p.sql_type, p.size, p.digits, p.value, 0,
                               &indicator),
              SQL_SUCCESS);
    std::string text = "SELECT ? AS v";
    EXPECT_EQ(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(&text[0]),
                            SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(State(statement), p.state);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// A text given with its length may hold a zero byte: SQLNativeSql and
// SQLNativeSqlW return all of it with its true length, and 01004 with that
// length when it does not fit.
TEST_F(ExactValuesE2eTest, NativeSqlKeepsAZeroByte) {
  const std::string in("SELECT 1 AS a\0-- after the zero", 31);
  const auto n = static_cast<SQLINTEGER>(in.size());
  {
    std::string copy = in;
    std::vector<char> out(64, '#');
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLNativeSql(dbc_, reinterpret_cast<SQLCHAR*>(&copy[0]), n,
                           reinterpret_cast<SQLCHAR*>(out.data()), 64, &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, n);
    EXPECT_EQ(std::string(out.data(), static_cast<std::size_t>(length)), in);
    EXPECT_EQ(out[static_cast<std::size_t>(length)], '\0');

    SQLINTEGER cut_length = 0;
    std::vector<char> cut(20, '#');
    EXPECT_EQ(SQLNativeSql(dbc_, reinterpret_cast<SQLCHAR*>(&copy[0]), n,
                           reinterpret_cast<SQLCHAR*>(cut.data()), 20,
                           &cut_length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FirstState(SQL_HANDLE_DBC, dbc_), "01004");
    EXPECT_EQ(cut_length, n);
    EXPECT_EQ(std::string(cut.data(), 19), in.substr(0, 19));
    EXPECT_EQ(cut[19], '\0');
  }
  {
    std::u16string wide = ToUtf16(in);
    ASSERT_EQ(wide.size(), in.size());
    std::vector<SQLWCHAR> out(64, u'#');
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLNativeSqlW(dbc_, reinterpret_cast<SQLWCHAR*>(&wide[0]), n,
                            out.data(), 64, &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, n);
    EXPECT_EQ(std::u16string(out.begin(), out.begin() + length), wide);
    EXPECT_EQ(out[static_cast<std::size_t>(length)], 0);

    std::vector<SQLWCHAR> cut(20, u'#');
    SQLINTEGER cut_length = 0;
    EXPECT_EQ(SQLNativeSqlW(dbc_, reinterpret_cast<SQLWCHAR*>(&wide[0]), n,
                            cut.data(), 20, &cut_length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(FirstState(SQL_HANDLE_DBC, dbc_), "01004");
    EXPECT_EQ(cut_length, n);
    EXPECT_EQ(std::u16string(cut.begin(), cut.begin() + 19),
              wide.substr(0, 19));
    EXPECT_EQ(cut[19], 0);
  }
}

}  // namespace
