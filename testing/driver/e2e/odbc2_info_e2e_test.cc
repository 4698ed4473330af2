// ODBC 2 column attributes, type information, native SQL, SQLGetInfo and
// connection attributes through the unixODBC Driver Manager against the
// local service fake, as applications read them:
// - SQLColAttributes (an ODBC 2 application) answers each SQL_COLUMN_*
//   identifier as SQLColAttribute and SQLDescribeCol (an ODBC 3
//   application) answer the field ODBC maps it to;
// - SQLGetTypeInfo's result describes its columns with ODBC's types;
// - SQLNativeSql gives the text with its escape clauses rewritten;
// - the forward-only cursor's attributes say what it does;
// - an isolation level the service does not run is changed, with 01S02;
// - an ordinary session logs no ERROR line.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;

using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstState;

// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the pointer; the constant exists to give the call a place at
// namespace scope.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_odbc2_info_e2e_XXXXXX", "demo-project"));

// One environment of the given ODBC version, connected to the fake.
struct Session {
  // Opens the handles from parent to child and records the outcome in `connected`, since a
  // constructor cannot use the ASSERT macros. A test has to check `connected` before it uses
  // `statement`, which stays null when the connection fails.
  explicit Session(SQLULEN version) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version has to be set before the connection handle is allocated: the Driver Manager
    // refuses one on an environment that has not declared its version. The number itself travels
    // in the pointer argument; it is not an address.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(version), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLCHAR dsn[] = "DSN=TarnwellFake";
    // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a connection that comes with a warning
    // still counts as connected.
    connected = SQL_SUCCEEDED(SQLDriverConnect(
        dbc, nullptr, dsn, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (connected) SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
  }
  // Releases in the reverse order of the constructor, because ODBC does not free a handle that
  // still has open children: the statement, then the connection itself, its handle, and the
  // environment last. Return codes are ignored, so a session that never connected goes through the
  // same steps.
  ~Session() {
    if (statement != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // SQLPrepare takes a mutable, null-terminated buffer, hence the copy. Only a plain SQL_SUCCESS
  // gives true; a prepare that succeeds with a warning counts as failed. The statement is not
  // executed here, so callers see the columns as they are described after preparation alone.
  bool Prepare(const char* text) {
    std::string copy = text;
    return SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(&copy[0]),
                      SQL_NTS) == SQL_SUCCESS;
  }

  // The null initial values let the destructor tell a statement that was allocated from one that
  // was not.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  bool connected = false;
};

// The number and order of the columns matter to the tests: one loops over columns 1 to 3, another
// expects column 1 to be a BIGINT and column 3 a timestamp.
constexpr char kQuery[] =
    "SELECT customer_id, name, created_at FROM `shop.customers`";

// What ODBC 3 gives for the field an ODBC 2 identifier maps to.
enum class Odbc3 { kField, kColumnSize, kDecimalDigits };

// One ODBC 2 identifier and where its ODBC 3 counterpart is found. `field` is read only when
// `source` is kField and is 0 otherwise; `text` selects whether the character buffer or the number
// holds the answer.
struct ColumnCase {
  const char* name;
  SQLUSMALLINT odbc2;
  Odbc3 source;
  SQLUSMALLINT field;  // for kField
  bool text;
};

// PRECISION and SCALE are compared with SQLDescribeCol's column size and decimal digits, because
// ODBC 3 defines its own precision, scale and length fields differently from the ODBC 2 ones.
// SQL_COLUMN_TYPE is left out: its date and time codes differ between the versions, so equality
// would not hold, and it has a test of its own.
const ColumnCase kColumnCases[] = {
    {"COUNT", SQL_COLUMN_COUNT, Odbc3::kField, SQL_DESC_COUNT, false},
    {"NAME", SQL_COLUMN_NAME, Odbc3::kField, SQL_DESC_NAME, true},
    {"LENGTH", SQL_COLUMN_LENGTH, Odbc3::kField, SQL_DESC_OCTET_LENGTH, false},
    {"PRECISION", SQL_COLUMN_PRECISION, Odbc3::kColumnSize, 0, false},
    {"SCALE", SQL_COLUMN_SCALE, Odbc3::kDecimalDigits, 0, false},
    {"DISPLAY_SIZE", SQL_COLUMN_DISPLAY_SIZE, Odbc3::kField,
     SQL_DESC_DISPLAY_SIZE, false},
    {"NULLABLE", SQL_COLUMN_NULLABLE, Odbc3::kField, SQL_DESC_NULLABLE, false},
    {"UNSIGNED", SQL_COLUMN_UNSIGNED, Odbc3::kField, SQL_DESC_UNSIGNED, false},
    {"MONEY", SQL_COLUMN_MONEY, Odbc3::kField, SQL_DESC_FIXED_PREC_SCALE,
     false},
    {"UPDATABLE", SQL_COLUMN_UPDATABLE, Odbc3::kField, SQL_DESC_UPDATABLE,
     false},
    {"AUTO_INCREMENT", SQL_COLUMN_AUTO_INCREMENT, Odbc3::kField,
     SQL_DESC_AUTO_UNIQUE_VALUE, false},
    {"CASE_SENSITIVE", SQL_COLUMN_CASE_SENSITIVE, Odbc3::kField,
     SQL_DESC_CASE_SENSITIVE, false},
    {"SEARCHABLE", SQL_COLUMN_SEARCHABLE, Odbc3::kField, SQL_DESC_SEARCHABLE,
     false},
    {"TYPE_NAME", SQL_COLUMN_TYPE_NAME, Odbc3::kField, SQL_DESC_TYPE_NAME,
     true},
    {"TABLE_NAME", SQL_COLUMN_TABLE_NAME, Odbc3::kField, SQL_DESC_TABLE_NAME,
     true},
    {"OWNER_NAME", SQL_COLUMN_OWNER_NAME, Odbc3::kField, SQL_DESC_SCHEMA_NAME,
     true},
    {"QUALIFIER_NAME", SQL_COLUMN_QUALIFIER_NAME, Odbc3::kField,
     SQL_DESC_CATALOG_NAME, true},
    {"LABEL", SQL_COLUMN_LABEL, Odbc3::kField, SQL_DESC_LABEL, true},
};

// The ODBC 3 answer, as text.
std::string Odbc3Answer(SQLHSTMT statement, SQLUSMALLINT column,
                        const ColumnCase& c) {
  // Column size and decimal digits come from SQLDescribeCol. Failures are returned as text
  // starting with "<", which the calling test looks for before it compares anything.
  if (c.source != Odbc3::kField) {
    SQLCHAR name[128];
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(statement, column, name, sizeof name,
                                      &name_length, &type, &size, &digits,
                                      &nullable))) {
      return "<describe failed>";
    }
    // The cast gives the conditional a signed 64-bit type. With the unsigned SQLULEN as it is, a
    // negative digits value would be converted to a huge positive number before it was printed.
    return std::to_string(c.source == Odbc3::kColumnSize
                              ? static_cast<std::int64_t>(size)
                              : digits);
  }
  char text[256] = {};
  SQLSMALLINT length = 0;
  SQLLEN number = 0;
  // Both the character buffer and the number are supplied, so one call serves either kind of
  // field; `c.text` then picks the one that was filled.
  if (!SQL_SUCCEEDED(SQLColAttribute(statement, column, c.field, text,
                                     sizeof text, &length, &number))) {
    return "<failed " + FirstState(SQL_HANDLE_STMT, statement) + ">";
  }
  return c.text ? std::string(text) : std::to_string(number);
}

// Asks for the same attribute through the ANSI or the wide entry point and gives it as text in the
// form Odbc3Answer uses, so the two strings can be compared directly.
std::string Odbc2Answer(SQLHSTMT statement, SQLUSMALLINT column,
                        const ColumnCase& c, bool wide) {
  SQLLEN number = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc;
  if (wide) {
    SQLWCHAR text[256] = {};
    rc = SQLColAttributesW(statement, column, c.odbc2, text, sizeof text,
                           &length, &number);
    if (c.text && SQL_SUCCEEDED(rc)) {
      // SQLColAttributesW takes and returns lengths in bytes, while ToUtf8 is given a count of
      // units. With a two-byte SQLWCHAR, "name" comes back as length 8 and is converted as 4
      // units.
      return ToUtf8(text, static_cast<std::size_t>(length) / sizeof(SQLWCHAR));
    }
  } else {
    char text[256] = {};
    rc = SQLColAttributes(statement, column, c.odbc2, text, sizeof text,
                          &length, &number);
    if (c.text && SQL_SUCCEEDED(rc)) return text;
  }
  // Numeric answers and failures of either kind arrive here; successful text answers have already
  // returned. The state is read straight away, since the next call on the statement would clear
  // its diagnostics.
  if (!SQL_SUCCEEDED(rc)) {
    return "<failed " + FirstState(SQL_HANDLE_STMT, statement) + ">";
  }
  return std::to_string(number);
}

// The same query is prepared in two sessions that differ only in the declared ODBC version. The
// ODBC 3 session supplies the expected value, so no attribute value is written down in the test.
TEST(Odbc2InfoE2eTest, ColAttributesAnswersAsTheMappedField) {
  Session odbc2(SQL_OV_ODBC2);
  Session odbc3(SQL_OV_ODBC3);
  ASSERT_TRUE(odbc2.connected && odbc3.connected);
  ASSERT_TRUE(odbc2.Prepare(kQuery))
      << FirstState(SQL_HANDLE_STMT, odbc2.statement);
  ASSERT_TRUE(odbc3.Prepare(kQuery));
  for (SQLUSMALLINT column = 1; column <= 3; ++column) {
    for (const ColumnCase& c : kColumnCases) {
      const std::string expected = Odbc3Answer(odbc3.statement, column, c);
      // Both answers failing alike would prove nothing.
      ASSERT_EQ(expected.rfind("<", 0), std::string::npos)
          << c.name << " of column " << column << ": " << expected;
      for (const bool wide : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " of column " +
                     std::to_string(column) + (wide ? " (wide)" : ""));
        EXPECT_EQ(Odbc2Answer(odbc2.statement, column, c, wide), expected);
      }
    }
  }
}

// The type of each column, ODBC 2 codes for the date and time types.
TEST(Odbc2InfoE2eTest, ColAttributesTypeIsTheOdbc2Code) {
  Session odbc2(SQL_OV_ODBC2);
  ASSERT_TRUE(odbc2.connected);
  ASSERT_TRUE(odbc2.Prepare(kQuery));
  // Odbc2Answer reads only `odbc2` and `text`, so the source and field given here have no effect.
  const ColumnCase type{"TYPE", SQL_COLUMN_TYPE, Odbc3::kField, 0, false};
  EXPECT_EQ(Odbc2Answer(odbc2.statement, 1, type, false),
            std::to_string(SQL_BIGINT));
  // ODBC 2 numbers a timestamp 11 where ODBC 3 uses 93 (SQL_TYPE_TIMESTAMP). SQL_BIGINT above is
  // the same in both versions.
  EXPECT_EQ(Odbc2Answer(odbc2.statement, 3, type, false),
            std::to_string(SQL_TIMESTAMP));
}

TEST(Odbc2InfoE2eTest, TypeInfoColumnsHaveOdbcTypes) {
  Session session(SQL_OV_ODBC3);
  ASSERT_TRUE(session.connected);
  // Asking for one type limits the result to rows of that type, which is why the first row fetched
  // below must have SQL_BIGINT as its DATA_TYPE.
  ASSERT_EQ(SQLGetTypeInfo(session.statement, SQL_BIGINT), SQL_SUCCESS);
  struct TypeCase {
    SQLUSMALLINT column;
    const char* name;
    SQLSMALLINT type;
  };
  // The positions are those ODBC fixes for this result. The columns passed over (1, 4 to 6 and 13)
  // are character columns.
  const TypeCase cases[] = {
      {2, "DATA_TYPE", SQL_SMALLINT},
      {3, "COLUMN_SIZE", SQL_INTEGER},
      {7, "NULLABLE", SQL_SMALLINT},
      {8, "CASE_SENSITIVE", SQL_SMALLINT},
      {9, "SEARCHABLE", SQL_SMALLINT},
      {10, "UNSIGNED_ATTRIBUTE", SQL_SMALLINT},
      {11, "FIXED_PREC_SCALE", SQL_SMALLINT},
      {12, "AUTO_UNIQUE_VALUE", SQL_SMALLINT},
      {14, "MINIMUM_SCALE", SQL_SMALLINT},
      {15, "MAXIMUM_SCALE", SQL_SMALLINT},
      {16, "SQL_DATA_TYPE", SQL_SMALLINT},
      {17, "SQL_DATETIME_SUB", SQL_SMALLINT},
      {18, "NUM_PREC_RADIX", SQL_INTEGER},
      {19, "INTERVAL_PRECISION", SQL_SMALLINT},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SQLCHAR name[64] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeCol(session.statement, c.column, name, sizeof name,
                             &name_length, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), c.name);
    EXPECT_EQ(type, c.type);
  }
  // The values read in the described types.
  ASSERT_EQ(SQLFetch(session.statement), SQL_SUCCESS);
  // SQL_C_DEFAULT derives the C type from the column's described type, so these variables must
  // match the table above: four bytes for NUM_PREC_RADIX, two for DATA_TYPE. If column 2 were
  // described as an INTEGER, the read would write four bytes into a two-byte variable.
  SQLINTEGER radix = 0;
  SQLSMALLINT data_type = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(SQLGetData(session.statement, 18, SQL_C_DEFAULT, &radix, 0,
                       &indicator),
            SQL_SUCCESS);
  EXPECT_EQ(radix, 10);
  // Column 2 is read after column 18, which ODBC permits only where the driver supports SQLGetData
  // in any column order.
  ASSERT_EQ(SQLGetData(session.statement, 2, SQL_C_DEFAULT, &data_type, 0,
                       &indicator),
            SQL_SUCCESS);
  EXPECT_EQ(data_type, SQL_BIGINT);
}

TEST(Odbc2InfoE2eTest, NativeSqlRewritesEscapeClauses) {
  Session session(SQL_OV_ODBC3);
  ASSERT_TRUE(session.connected);
  struct NativeCase {
    const char* written;
    const char* native;
  };
  // The last case has its braces inside a string literal, where they are data and must come
  // through unchanged.
  const NativeCase cases[] = {
      {"SELECT {d '2024-01-31'}", "SELECT DATE '2024-01-31'"},
      {"SELECT {fn UCASE('a')} AS u", "SELECT UCASE('a') AS u"},
      {"SELECT '{d x}' AS kept", "SELECT '{d x}' AS kept"},
  };
  for (const NativeCase& c : cases) {
    SCOPED_TRACE(c.written);
    std::string in = c.written;
    SQLCHAR out[256] = {};
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLNativeSql(session.dbc, reinterpret_cast<SQLCHAR*>(&in[0]),
                           SQL_NTS, out, sizeof out, &length),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(out), c.native);
    // The length is that of the rewritten text, without the terminator. In the first case 23
    // characters go in and 24 come out.
    EXPECT_EQ(length, static_cast<SQLINTEGER>(std::string(c.native).size()));
    std::u16string wide_in = ToUtf16(c.written);
    SQLWCHAR wide_out[256] = {};
    // SQLNativeSqlW takes its buffer size in characters, hence 256 and not `sizeof`, unlike
    // SQLColAttributesW above.
    ASSERT_EQ(SQLNativeSqlW(session.dbc,
                            reinterpret_cast<SQLWCHAR*>(&wide_in[0]), SQL_NTS,
                            wide_out, 256, &length),
              SQL_SUCCESS);
    EXPECT_EQ(ToUtf8(wide_out, 256), c.native);
  }
}

TEST(Odbc2InfoE2eTest, ForwardOnlyCursorAttributes) {
  Session session(SQL_OV_ODBC3);
  ASSERT_TRUE(session.connected);
  struct InfoCase {
    SQLUSMALLINT type;
    SQLUINTEGER value;
  };
  // The masks are compared whole, so a capability reported in addition fails as surely as a
  // missing one. Static and keyset cursors must report no capability at all.
  const InfoCase cases[] = {
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_CA1_NEXT},
      {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2,
       SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT |
           SQL_CA2_MAX_ROWS_CATALOG},
      {SQL_STATIC_CURSOR_ATTRIBUTES1, 0},
      {SQL_KEYSET_CURSOR_ATTRIBUTES1, 0},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.type);
    // Starts at a non-zero value so that the cases expecting 0 show the driver wrote its answer; a
    // call that succeeded without writing would fail the comparison.
    SQLUINTEGER value = 0xdeadbeef;
    ASSERT_EQ(SQLGetInfo(session.dbc, c.type, &value, sizeof value, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(value, c.value);
  }
}

TEST(Odbc2InfoE2eTest, UnsupportedIsolationIsChangedWithNotice) {
  Session session(SQL_OV_ODBC3);
  ASSERT_TRUE(session.connected);
  struct IsolationCase {
    SQLULEN level;
    SQLRETURN rc;
    const char* state;
  };
  // Each level other than serializable is accepted but replaced, which ODBC reports as success
  // with state 01S02. Asking for serializable changes nothing and leaves no diagnostic.
  const IsolationCase cases[] = {
      {SQL_TXN_READ_UNCOMMITTED, SQL_SUCCESS_WITH_INFO, "01S02"},
      {SQL_TXN_READ_COMMITTED, SQL_SUCCESS_WITH_INFO, "01S02"},
      {SQL_TXN_REPEATABLE_READ, SQL_SUCCESS_WITH_INFO, "01S02"},
      {SQL_TXN_SERIALIZABLE, SQL_SUCCESS, ""},
  };
  for (const IsolationCase& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(SQLSetConnectAttr(session.dbc, SQL_ATTR_TXN_ISOLATION,
                                reinterpret_cast<SQLPOINTER>(c.level), 0),
              c.rc);
    // The diagnostic has to be read before SQLGetConnectAttr, because that call clears the records
    // left on the connection.
    EXPECT_EQ(FirstState(SQL_HANDLE_DBC, session.dbc), c.state);
    SQLUINTEGER used = 0;
    ASSERT_EQ(SQLGetConnectAttr(session.dbc, SQL_ATTR_TXN_ISOLATION, &used,
                                sizeof used, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(used, static_cast<SQLUINTEGER>(SQL_TXN_SERIALIZABLE));
  }
}

// Counts occurrences of the marker in all the logs together, resuming one character past each
// match. The total covers the whole run so far, so it means something only as a difference between
// two calls.
int ErrorLines() {
  const std::string logs = FakeEnvironment::setup_.config.AllLogs();
  int count = 0;
  for (std::size_t at = logs.find("[ERROR]"); at != std::string::npos;
       at = logs.find("[ERROR]", at + 1)) {
    ++count;
  }
  return count;
}

// What an interactive tool and a scripting client ask of a connection
// before their first query, the query and its rows: no ERROR line.
TEST(Odbc2InfoE2eTest, AnOrdinarySessionLogsNoError) {
  // The count taken first keeps entries already in the logs, such as those of earlier tests, from
  // being held against this session.
  const int before = ErrorLines();
  {
    // The inner block ends the session before the second count, so anything logged while
    // disconnecting and freeing the handles is included.
    Session session(SQL_OV_ODBC3);
    ASSERT_TRUE(session.connected);
    const SQLUSMALLINT text_types[] = {
        SQL_DRIVER_ODBC_VER, SQL_DRIVER_NAME,        SQL_DRIVER_VER,
        SQL_DBMS_NAME,       SQL_DBMS_VER,           SQL_IDENTIFIER_QUOTE_CHAR,
        SQL_DATABASE_NAME,   SQL_DESCRIBE_PARAMETER, SQL_SEARCH_PATTERN_ESCAPE,
        SQL_DATA_SOURCE_READ_ONLY};
    for (SQLUSMALLINT type : text_types) {
      SCOPED_TRACE(type);
      char text[256];
      SQLSMALLINT length = 0;
      EXPECT_EQ(SQLGetInfo(session.dbc, type, text, sizeof text, &length),
                SQL_SUCCESS);
    }
    // ODBC returns some of these as 16-bit and others as 32-bit values. A zeroed 32-bit variable
    // has room for either, and only the return code is checked.
    const SQLUSMALLINT number_types[] = {
        SQL_MAX_COLUMN_NAME_LEN,  SQL_MAX_CATALOG_NAME_LEN,
        SQL_MAX_SCHEMA_NAME_LEN,  SQL_MAX_TABLE_NAME_LEN,
        SQL_GETDATA_EXTENSIONS,   SQL_CURSOR_COMMIT_BEHAVIOR,
        SQL_TXN_CAPABLE,          SQL_CONCAT_NULL_BEHAVIOR,
        SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, SQL_SCROLL_OPTIONS};
    for (SQLUSMALLINT type : number_types) {
      SCOPED_TRACE(type);
      SQLUINTEGER value = 0;
      EXPECT_EQ(SQLGetInfo(session.dbc, type, &value, sizeof value, nullptr),
                SQL_SUCCESS);
    }
    SQLCHAR text[] = "SELECT name FROM `shop.customers` WHERE customer_id = 1";
    ASSERT_EQ(SQLExecDirect(session.statement, text, SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(session.statement, &columns), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(session.statement), SQL_SUCCESS);
    char name[64];
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLGetData(session.statement, 1, SQL_C_CHAR, name, sizeof name,
                         &indicator),
              SQL_SUCCESS);
    // The filter matches a single customer, so the second fetch reaches the end of the rows; that
    // ordinary end must not be logged as an error either.
    EXPECT_EQ(SQLFetch(session.statement), SQL_NO_DATA);
  }
  EXPECT_EQ(ErrorLines(), before);
}

}  // namespace
