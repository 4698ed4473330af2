// What the driver does not do, each claim run through the unixODBC Driver
// Manager against the local service fake: connection keys accepted without
// effect, results read only over REST pages, SQL_ATTR_MAX_LENGTH without
// truncation, empty privilege and special-column lists, no positioned or
// bulk operations, forward-only cursors, IM002 for an empty connection
// string, and STRING columns sized by DefaultStringColumnLength.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::testing::ElementsAre;

using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// The initializer runs before main, so the environment is registered by the time gtest starts the
// tests. gtest owns the object and deletes it; the pointer must not be freed here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_limits_e2e_XXXXXX", "demo-project"));

// Looked up at each call, so a test uses whatever endpoint the environment holds at that moment
// rather than a copy taken during static initialization.
const std::string& Http() { return FakeEnvironment::setup_.endpoints.http; }

// One connection and one statement, made with `connection_string`.
class Connection {
 public:
  // A constructor cannot use ASSERT macros, so a failed connect is only kept in connect_rc_. Tests
  // must check ok() before they touch the statement, which stays null after a failure.
  explicit Connection(const std::string& connection_string) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version has to be set before a connection handle is allocated; the Driver Manager
    // refuses the allocation otherwise.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // SQLDriverConnect takes a non-const pointer, hence the writable copy. Its terminating null is
    // what SQL_NTS relies on.
    std::string in = connection_string;
    connect_rc_ = SQLDriverConnect(dbc_, nullptr,
                                   reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS,
                                   nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(connect_rc_)) {
      SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_);
    }
  }
  // Handles go child before parent: statement, open connection, connection handle, environment. A
  // connection handle cannot be freed while still connected, and SQLDisconnect is only valid if
  // the connect succeeded.
  ~Connection() {
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    if (SQL_SUCCEEDED(connect_rc_)) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  bool ok() const { return SQL_SUCCEEDED(connect_rc_); }
  SQLHDBC dbc() const { return dbc_; }
  SQLHSTMT stmt() const { return stmt_; }

  // Returns the raw code, so a test can insist on SQL_SUCCESS and reject SQL_SUCCESS_WITH_INFO.
  SQLRETURN Execute(const std::string& query) {
    std::string text = query;
    return SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(&text[0]), SQL_NTS);
  }
  // The first column of every row, as text; closes the cursor.
  std::vector<std::string> FirstColumn() {
    std::vector<std::string> values;
    while (SQL_SUCCEEDED(SQLFetch(stmt_))) {
      char buffer[256] = {};
      SQLLEN length = 0;
      SQLGetData(stmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, &length);
      // A null value is reported through the length indicator, not the buffer, so it gets a marker
      // that differs from an empty string.
      values.push_back(length == SQL_NULL_DATA ? "<null>" : buffer);
    }
    // SQL_CLOSE drops the cursor and keeps the handle with its attributes, so the same statement
    // can run another query or catalog call.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return values;
  }
  // Reads the first diagnostic record only. The next ODBC call on the same handle clears its
  // records, so call this right after the call under test. With no record the zeroed array gives
  // an empty string.
  std::string State(SQLSMALLINT type, SQLHANDLE handle) const {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message,
                  &length);
    return reinterpret_cast<char*>(state);
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  SQLRETURN connect_rc_ = SQL_ERROR;
};

// The calls the fake recorded: endpoint, method and query text of each.
std::vector<std::vector<std::string>> RecordedCalls() {
  std::vector<std::vector<std::string>> calls;
  const nlohmann::json record = RequestRecord(Http());
  for (const auto& call : record["requests"]) {
    // Absent keys fall back to an empty string or false, so each call always yields four entries,
    // and the last is empty for an ordinary call.
    calls.push_back({call.value("endpoint", ""), call.value("method", ""),
                     call.value("query", ""),
                     call.value("dryRun", false) ? "dry run" : ""});
  }
  return calls;
}

constexpr char kQuery[] =
    "SELECT name FROM `shop.customers` ORDER BY customer_id";

// The large-results keys, the encryption and TLS keys and the sign-in keys
// that no mechanism reads change neither the calls nor the rows.
TEST(DriverLimitsE2eTest, KeysAcceptedWithoutEffect) {
  // Index 0 is the run without the extra keys, index 1 the run with them.
  std::vector<std::vector<std::vector<std::string>>> runs;
  for (const std::string& extra :
       {std::string(),
        std::string(";AllowLargeResults=1;LargeResultsDatasetId=elsewhere"
                    ";UseDefaultLargeResultsDataset=0"
                    ";LargeResultsTempTableExpirationTime=1"
                    ";AllowHtapiForLargeResults=1;EncryptData=1"
                    ";EncryptionType=1;Min_TLS=1.3;Email=x@example.com"
                    ";RefreshToken=unused")}) {
    SCOPED_TRACE(extra.empty() ? "without the keys" : "with the keys");
    // Each pass starts from a reset so that its recorded calls can be compared with those of the
    // other pass.
    ASSERT_TRUE(PostKnob(Http(), "/_fake/reset", "{}"));
    {
      // The inner scope disconnects before the record is read, so requests made while closing
      // would be compared too.
      Connection c("DSN=TarnwellFake" + extra);
      ASSERT_TRUE(c.ok());
      ASSERT_EQ(c.Execute(kQuery), SQL_SUCCESS);
      // The third name is three characters of three UTF-8 bytes each, so non-ASCII text is checked
      // as well.
      EXPECT_THAT(c.FirstColumn(),
                  ElementsAre("Ada Lovelace", "Grace Hopper",
                              "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99"));
    }
    runs.push_back(RecordedCalls());
  }
  // Two empty records would also be equal, so first make sure that the query itself was recorded.
  EXPECT_THAT(runs[0], ::testing::Contains(::testing::ElementsAre(
                           "jobs.query", "POST", kQuery, "")));
  // Compares number, order and content of the calls, not just the set of endpoints.
  EXPECT_EQ(runs[0], runs[1]);
}

// Rows come from the REST result pages; the storage read service is never
// asked for them.
TEST(DriverLimitsE2eTest, ResultsComeFromRestPages) {
  ASSERT_TRUE(PostKnob(Http(), "/_fake/reset", "{}"));
  // One row per page on both endpoints forces paging: with three rows, one can come with the
  // jobs.query reply and two are left for jobs.getQueryResults, hence the minimum of 2 below.
  ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs",
                       R"({"endpoint": "jobs.getQueryResults", "page_size": 1})"));
  ASSERT_TRUE(PostKnob(Http(), "/_fake/knobs",
                       R"({"endpoint": "jobs.query", "page_size": 1})"));
  {
    Connection c("DSN=TarnwellFake");
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c.Execute(kQuery), SQL_SUCCESS);
    EXPECT_EQ(c.FirstColumn().size(), 3u);
  }
  int pages = 0;
  for (const auto& call : RecordedCalls()) {
    if (call[0] == "jobs.getQueryResults") ++pages;
  }
  EXPECT_GE(pages, 2);
  // The knobs belong to the fake, not the connection, so they are cleared for the tests that
  // follow.
  ASSERT_TRUE(PostKnob(Http(), "/_fake/reset", "{}"));
}

TEST(DriverLimitsE2eTest, MaxLengthDoesNotTruncate) {
  Connection c("DSN=TarnwellFake");
  ASSERT_TRUE(c.ok());
  // The attribute is accepted, with or without a warning, yet all ten characters come back despite
  // the limit of 4.
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetStmtAttr(
      c.stmt(), SQL_ATTR_MAX_LENGTH, reinterpret_cast<SQLPOINTER>(4), 0)));
  ASSERT_EQ(c.Execute("SELECT 'abcdefghij' AS t"), SQL_SUCCESS);
  EXPECT_THAT(c.FirstColumn(), ElementsAre("abcdefghij"));
}

TEST(DriverLimitsE2eTest, PrivilegesAndSpecialColumnsAreEmpty) {
  Connection c("DSN=TarnwellFake");
  ASSERT_TRUE(c.ok());
  // This is the table that kQuery reads, so the empty lists do not come from a missing table.
  SQLCHAR schema[] = "shop";
  SQLCHAR table[] = "customers";
  SQLCHAR all[] = "%";
  ASSERT_EQ(SQLTablePrivileges(c.stmt(), nullptr, 0, schema, SQL_NTS, table,
                               SQL_NTS),
            SQL_SUCCESS);
  // Success with no rows is the expected answer, not an error. FirstColumn also closes the cursor,
  // which the next catalog call on this statement needs.
  EXPECT_TRUE(c.FirstColumn().empty());
  ASSERT_EQ(SQLColumnPrivileges(c.stmt(), nullptr, 0, schema, SQL_NTS, table,
                                SQL_NTS, all, SQL_NTS),
            SQL_SUCCESS);
  EXPECT_TRUE(c.FirstColumn().empty());
  for (SQLUSMALLINT kind : {SQL_BEST_ROWID, SQL_ROWVER}) {
    ASSERT_EQ(SQLSpecialColumns(c.stmt(), kind, nullptr, 0, schema, SQL_NTS,
                                table, SQL_NTS, SQL_SCOPE_SESSION,
                                SQL_NULLABLE),
              SQL_SUCCESS);
    EXPECT_TRUE(c.FirstColumn().empty());
  }
}

TEST(DriverLimitsE2eTest, NoPositionedBulkOrExtendedFetch) {
  Connection c("DSN=TarnwellFake");
  ASSERT_TRUE(c.ok());
  for (SQLUSMALLINT function :
       {SQL_API_SQLSETPOS, SQL_API_SQLBULKOPERATIONS, SQL_API_SQLEXTENDEDFETCH}) {
    SCOPED_TRACE(function);
    // Starts as SQL_TRUE so that a call that leaves it unwritten fails the test.
    SQLUSMALLINT supported = SQL_TRUE;
    ASSERT_EQ(SQLGetFunctions(c.dbc(), function, &supported), SQL_SUCCESS);
    EXPECT_EQ(supported, SQL_FALSE);
  }
  ASSERT_EQ(c.Execute(kQuery), SQL_SUCCESS);
  // Puts the cursor on a row first, so the refusals below are not caused by a missing position.
  ASSERT_EQ(SQLFetch(c.stmt()), SQL_SUCCESS);
  EXPECT_EQ(SQLSetPos(c.stmt(), 1, SQL_POSITION, SQL_LOCK_NO_CHANGE),
            SQL_ERROR);
  EXPECT_EQ(SQLBulkOperations(c.stmt(), SQL_ADD), SQL_ERROR);
}

TEST(DriverLimitsE2eTest, CursorsAreForwardOnly) {
  Connection c("DSN=TarnwellFake");
  ASSERT_TRUE(c.ok());
  const SQLRETURN set = SQLSetStmtAttr(
      c.stmt(), SQL_ATTR_CURSOR_TYPE,
      reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  EXPECT_EQ(set, SQL_ERROR);
  // Read before SQLGetStmtAttr, which would clear the diagnostics of the refused call.
  EXPECT_EQ(c.State(SQL_HANDLE_STMT, c.stmt()), "HY024");
  SQLULEN type = 0;
  ASSERT_EQ(SQLGetStmtAttr(c.stmt(), SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(type, static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY));
  ASSERT_EQ(c.Execute(kQuery), SQL_SUCCESS);
  // Fetching the next row works, which shows that the errors below come from the orientation and
  // not from the cursor.
  ASSERT_EQ(SQLFetchScroll(c.stmt(), SQL_FETCH_NEXT, 0), SQL_SUCCESS);
  for (SQLSMALLINT orientation :
       {SQL_FETCH_PRIOR, SQL_FETCH_FIRST, SQL_FETCH_LAST, SQL_FETCH_ABSOLUTE,
        SQL_FETCH_RELATIVE, SQL_FETCH_BOOKMARK}) {
    SCOPED_TRACE(orientation);
    EXPECT_EQ(SQLFetchScroll(c.stmt(), orientation, 1), SQL_ERROR);
    EXPECT_EQ(c.State(SQL_HANDLE_STMT, c.stmt()), "HY106");
  }
}

TEST(DriverLimitsE2eTest, AnEmptyConnectionStringIsIM002) {
  // Uses raw handles because Connection always passes SQL_DRIVER_NOPROMPT, while this covers three
  // completion modes. The window handle is null in each, so no dialog can supply a data source.
  for (SQLUSMALLINT completion :
       {SQL_DRIVER_NOPROMPT, SQL_DRIVER_COMPLETE, SQL_DRIVER_COMPLETE_REQUIRED}) {
    SCOPED_TRACE(completion);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLCHAR empty[] = "";
    EXPECT_EQ(SQLDriverConnect(dbc, nullptr, empty, SQL_NTS, nullptr, 0,
                               nullptr, completion),
              SQL_ERROR);
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &length);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "IM002");
    // No SQLDisconnect is needed, since the connection was expected to fail.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
}

// A STRING column without a declared length has the data source's size; a
// STRING(40) column its declared length, never more than that size.
TEST(DriverLimitsE2eTest, StringColumnsTakeTheirDeclaredSizeElseTheDataSources) {
  // The CAST gives a STRING with no declared length, so only the data source's size can apply.
  constexpr char kUndeclared[] =
      "SELECT CAST(customer_id AS STRING) AS id_text FROM `shop.customers`";
  constexpr char kDeclared40[] =
      "SELECT name FROM `shop.customers` ORDER BY customer_id";
  struct Case {
    const char* query;
    std::string extra;
    SQLULEN size;
  };
  // The expected size is the smaller of the declared length and the data source's size: 40 against
  // 16384 gives 40, 40 against 20 gives 20. Without a declared length it is 16384, or the key's
  // 40.
  const Case cases[] = {
      {kUndeclared, "", 16384},
      {kUndeclared, ";DefaultStringColumnLength=40", 40},
      {kDeclared40, "", 40},
      {kDeclared40, ";DefaultStringColumnLength=20", 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.query) + k.extra);
    Connection c("DSN=TarnwellFake" + k.extra);
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c.Execute(k.query), SQL_SUCCESS);
    SQLCHAR name[64] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN column_size = 0;
    ASSERT_EQ(SQLDescribeCol(c.stmt(), 1, name, sizeof name, &length, &type,
                             &column_size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(column_size, k.size);
    SQLLEN display = 0;
    // The display size of a character column is counted in characters, so it must agree with the
    // column size from SQLDescribeCol.
    ASSERT_EQ(SQLColAttribute(c.stmt(), 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0,
                              nullptr, &display),
              SQL_SUCCESS);
    EXPECT_EQ(display, static_cast<SQLLEN>(k.size));
  }
}

}  // namespace
