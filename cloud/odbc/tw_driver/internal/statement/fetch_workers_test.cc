// Binding columns and fetching rowsets: bindings, state checks, rowset
// sizes and statuses, column- and row-wise addresses with a bind offset,
// converter warnings, and results that span pages (with and without pages
// read ahead; the read-ahead cases run again under ThreadSanitizer).
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/results/result_rows.h"
#include "cloud/odbc/tw_driver/internal/statement/result_paging.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/guarded_buffer.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::testing::HasSubstr;
using odbc_tw_driver_testing::MakeQueryResults;
// A cell holding this text stands for NULL in the rows the tests build.
constexpr auto kNull = odbc_tw_driver_testing::kNullCell;
using odbc_tw_driver_testing::MakeRows;
using odbc_tw_driver_testing::MakeSchema;
using odbc_tw_driver_testing::RowTexts;
using testing::GuardedBuffer;
using testing::StatementFixture;

// One-column rows holding consecutive numbers as text: Numbered(3, 3) gives "3", "4" and "5".
// Pages built with adjoining ranges make a lost or repeated row show up as a gap or a repeat.
RowTexts Numbered(int from, int count) {
  RowTexts rows;
  for (int i = from; i < from + count; ++i) rows.push_back({std::to_string(i)});
  return rows;
}

// Puts a statement straight into the state an executed SELECT leaves, so that the fetch calls can
// be tested without running a query. Further pages come from the fake service, in the order they
// were queued.
class FetchTest : public StatementFixture {
 protected:
  // An open cursor over `rows`; `page_token` names a further page of job
  // "job-1" in project "p", location "EU".
  void Install(const std::string& schema_text, const RowTexts& rows,
               const std::string& page_token = "") {
    const tw::TableSchema schema = MakeSchema(schema_text);
    auto result = ProcessResultSetRows(schema.fields, MakeRows(schema, rows));
    ASSERT_TRUE(result.ok());
    DescribeColumns(schema_text);
    statement().result_set = *result;
    // An empty token means that this page is the last one. Otherwise the job, project and location
    // set below are what the request for the next page must carry.
    statement().page_token = page_token;
    statement().job_id = "job-1";
    statement().query_request.project_id = "p";
    statement().query_request.query_request.location = "EU";
    SetState(STMT_CURSOR_OPEN);
  }
  void QueuePage(const std::string& schema_text, const RowTexts& rows,
                 const std::string& next_token) {
    // Queue the pages before the first fetch: with read-ahead on, a page may be asked for before
    // the rows in front of it are used up.
    fake().query_results().Queue(MakeQueryResults<tw::GetQueryResults>(
        schema_text, rows, true, next_token));
  }
  void SetRowArraySize(SQLULEN size) {
    // An integer attribute is passed in the pointer argument itself, not through an address.
    ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                                     reinterpret_cast<SQLPOINTER>(size), 0),
              SQL_SUCCESS);
  }
  // Argument 3 of a QueryResults call is the page token; arguments 0 to 2 are the project, the job
  // and the location. The list is in call order, so it also shows a page asked for twice or not
  // needed at all.
  std::vector<std::string> PageTokensAsked() const {
    std::vector<std::string> tokens;
    for (const auto& call : fake().calls()) {
      if (call.operation == "QueryResults") tokens.push_back(call.arguments[3]);
    }
    return tokens;
  }
};

// The cases run in order on one statement, and the checks after the loop rely on what they leave:
// only the SQL_C_SLONG case binds column 1.
TEST_F(FetchTest, BindColChecks) {
  Install("a:INT64", {{"1"}});
  SQLCHAR text[8];
  SQLINTEGER number = 0;
  SQLLEN length = 0;
  struct Case {
    SQLUSMALLINT column;
    SQLSMALLINT type;
    SQLPOINTER target;
    SQLLEN buffer_length;
    SQLRETURN code;
    const char* state;
  };
  const Case cases[] = {
      {0, SQL_C_CHAR, text, 8, SQL_ERROR, "07009"},
      {1, SQL_C_CHAR, text, 0, SQL_ERROR, "HY090"},
      {1, SQL_C_WCHAR, text, -1, SQL_ERROR, "HY090"},
      {1, SQL_C_SLONG, &number, 0, SQL_SUCCESS, ""},
      {2, SQL_C_CHAR, nullptr, 0, SQL_SUCCESS, ""},  // never bound
      {40000, SQL_C_CHAR, text, 8, SQL_ERROR, "07009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // `length` is handed over in each case, so the checks below can see it in both pointer fields
    // of the record.
    EXPECT_EQ(SQLBindColInternal(statement_handle(), c.column, c.type, c.target,
                                 c.buffer_length, &length),
              c.code);
    EXPECT_EQ(StateOf(), c.state);
  }
  const DescriptorHandle* ard =
      statement().GetDescriptorHandle(kApplicationRowDescriptor);
  ASSERT_TRUE(ard->HasRecord(1));
  const DescriptorRecord& bound = ard->RecordOrDefault(1);
  EXPECT_EQ(bound.concise_type, SQL_C_SLONG);
  EXPECT_EQ(bound.data_ptr, &number);
  EXPECT_EQ(bound.indicator_ptr, &length);
  EXPECT_EQ(bound.octet_length_ptr, &length);
  // Unbinding a column that was never bound succeeds and must not create a record for it.
  EXPECT_FALSE(ard->HasRecord(2));
  // A null target takes away the binding made in the loop, whatever the type and length say.
  EXPECT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SLONG, nullptr, 0,
                               nullptr),
            SQL_SUCCESS);
  EXPECT_FALSE(ard->HasRecord(1));
}

TEST_F(FetchTest, StateAndOrientationChecks) {
  struct Case {
    StatementState state;
    bool scroll;
    SQLSMALLINT orientation;
    const char* state_text;
    const char* message;
  };
  // The two calls word HY010 differently ("a resultset" and "result set"), and the exact texts are
  // pinned here. Orientation 9 is not one of the SQL_FETCH constants, so it takes the default
  // branch and its other message.
  const Case cases[] = {
      {STMT_EXECUTED, false, 0, "24000", "Invalid cursor state."},
      {STMT_ALLOCATED, false, 0, "HY010",
       "No statement has been executed with a resultset"},
      {STMT_EXECUTED, true, SQL_FETCH_NEXT, "24000", "Invalid cursor state."},
      {STMT_PREPARED, true, SQL_FETCH_NEXT, "HY010",
       "No statement has been executed with result set"},
      {STMT_CURSOR_OPEN, true, SQL_FETCH_PRIOR, "HY106",
       "Fetch type not supported, as fetch orientation is not compatible with "
       "current settings."},
      {STMT_CURSOR_OPEN, true, SQL_FETCH_ABSOLUTE, "HY106",
       "Fetch type not supported, as fetch orientation is not compatible with "
       "current settings."},
      {STMT_CURSOR_OPEN, true, 9, "HY106", "Fetch type out of range"},
  };
  Install("a:INT64", {{"1"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Only the state changes from case to case; the result set installed above stays, which lets
    // the cursor be checked once at the end.
    SetState(c.state);
    const SQLRETURN code =
        c.scroll ? SQLFetchScrollInternal(statement_handle(), c.orientation, 0)
                 : SQLFetchInternal(statement_handle());
    EXPECT_EQ(code, SQL_ERROR);
    EXPECT_EQ(StateOf(), c.state_text);
    EXPECT_EQ(MessageOf(), c.message);
  }
  // The refused orientations left the cursor where it was.
  EXPECT_EQ(statement().result_set.cursor, -1);
}

TEST_F(FetchTest, RowsetsOfTenOverTwentyFiveRows) {
  Install("a:INT64", Numbered(0, 25));
  SetRowArraySize(10);
  SQLBIGINT values[10] = {};
  SQLLEN lengths[10] = {};
  // A value no fetch here can produce, so a count that was never written would show.
  SQLULEN fetched = 99;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROWS_FETCHED_PTR,
                                   &fetched, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, values, 0,
                               lengths),
            SQL_SUCCESS);
  // 25 rows in rowsets of 10 leave a last one of 5, which is still a plain success.
  const SQLULEN expected[] = {10, 10, 5};
  for (int fetch = 0; fetch < 3; ++fetch) {
    SCOPED_TRACE(fetch);
    EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
    EXPECT_EQ(fetched, expected[fetch]);
    EXPECT_EQ(values[0], fetch * 10);
    // The last row of the third rowset sits at index 4 and holds 20 + 5 - 1 = 24.
    EXPECT_EQ(values[fetched - 1], fetch * 10 + static_cast<int>(fetched) - 1);
    EXPECT_EQ(lengths[0], 8);
  }
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_NO_DATA);
  // The end of the data sets the count back to 0, so the 5 of the rowset before it cannot be taken
  // for new rows, and it posts no record.
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(FetchTest, StatusesOfAShortRowset) {
  Install("a:INT64", Numbered(0, 3));
  SetRowArraySize(5);
  // 9 is not an ODBC row status, so every element must have been written to pass, the two without
  // a row included.
  SQLUSMALLINT statuses[5] = {9, 9, 9, 9, 9};
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROW_STATUS_PTR,
                                   statuses, 0),
            SQL_SUCCESS);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  const SQLUSMALLINT expected[] = {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS,
                                   SQL_ROW_SUCCESS, SQL_ROW_NOROW,
                                   SQL_ROW_NOROW};
  EXPECT_TRUE(std::equal(std::begin(statuses), std::end(statuses), expected));
  // The cursor rests on the last row delivered, index 2, and not on the end of the five-row
  // rowset. From there the next step finds the page used up.
  EXPECT_EQ(statement().result_set.cursor, 2);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_NO_DATA);
}

// Column-wise: 8-byte elements and 8-byte indicators, every address moved
// by the bind offset; nothing written outside them.
TEST_F(FetchTest, ColumnWiseStridesWithABindOffset) {
  Install("a:INT64,b:STRING",
          {{"10", "x"}, {"11", "yy"}, {"12", std::string(kNull)}});
  SetRowArraySize(3);
  // Row r of the first column is expected at byte 16 + 8r, hence 16, 24 and 32. The first 16 bytes
  // of each buffer belong to no row.
  constexpr SQLLEN kOffset = 16;
  GuardedBuffer values(kOffset + 3 * 8);
  GuardedBuffer value_lengths(kOffset + 3 * sizeof(SQLLEN));
  // The character column steps by its BufferLength of 4, so the texts lie at bytes 16, 20 and 24.
  GuardedBuffer texts(kOffset + 3 * 4);
  GuardedBuffer text_lengths(kOffset + 3 * sizeof(SQLLEN));
  // The attribute stores the address of this variable, not its value, so it has to live until the
  // fetch.
  SQLLEN offset = kOffset;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(),
                                   SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT,
                               values.data(), 0,
                               static_cast<SQLLEN*>(value_lengths.data())),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 2, SQL_C_CHAR, texts.data(),
                               4, static_cast<SQLLEN*>(text_lengths.data())),
            SQL_SUCCESS);
  ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  // Copies the bytes out, so the read does not depend on how the buffer is aligned.
  const auto at = [](const GuardedBuffer& buffer, std::size_t offset) {
    SQLLEN value;
    std::memcpy(&value, buffer.bytes() + offset, sizeof(value));
    return value;
  };
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(at(values, kOffset + 8 * row), 10 + row);
    EXPECT_EQ(at(value_lengths, kOffset + sizeof(SQLLEN) * row), 8);
  }
  // The bytes before the offset still hold the buffer's fill pattern, so no value went to the
  // address as it was bound.
  EXPECT_EQ(values.Prefix(kOffset), std::string(kOffset, '\xCD'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts.bytes()) + kOffset),
            "x");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts.bytes()) + kOffset + 4),
            "yy");
  EXPECT_EQ(at(text_lengths, kOffset), 1);
  EXPECT_EQ(at(text_lengths, kOffset + sizeof(SQLLEN)), 2);
  // The NULL in the third row is told through the indicator alone.
  EXPECT_EQ(at(text_lengths, kOffset + 2 * sizeof(SQLLEN)), SQL_NULL_DATA);
  for (const GuardedBuffer* buffer :
       {&values, &value_lengths, &texts, &text_lengths}) {
    EXPECT_TRUE(buffer->GuardsIntact());
  }
}

// With a row size as the bind type, data and indicators alike step by sizeof(Row), and the offset
// is added to every address once.
TEST_F(FetchTest, RowWiseBindingWithABindOffset) {
  struct Row {
    SQLINTEGER number;
    SQLLEN number_length;
    SQLCHAR text[6];
    SQLLEN text_length;
  };
  Install("a:INT64,b:STRING", {{"1", "one"}, {"2", "two"}});
  SetRowArraySize(2);
  // Three elements for two rows: the columns are bound to rows[0], but the offset moves the rowset
  // to rows[1] and rows[2].
  Row rows[3] = {};
  SQLLEN offset = sizeof(Row);  // the rowset starts at rows[1]
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROW_BIND_TYPE,
                                   reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(),
                                   SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SLONG,
                               &rows[0].number, 0, &rows[0].number_length),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 2, SQL_C_CHAR, rows[0].text,
                               sizeof(rows[0].text), &rows[0].text_length),
            SQL_SUCCESS);
  ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  // rows[0] keeps its zeros although its addresses are the ones that were bound.
  EXPECT_EQ(rows[0].number, 0);
  EXPECT_EQ(rows[0].number_length, 0);
  EXPECT_EQ(rows[1].number, 1);
  EXPECT_EQ(rows[1].number_length, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(rows[1].text), "one");
  EXPECT_EQ(rows[2].number, 2);
  EXPECT_STREQ(reinterpret_cast<char*>(rows[2].text), "two");
  EXPECT_EQ(rows[2].text_length, 3);
}

// Truncation in the first and last rows, with a row that fits between them, shows that a warning
// neither stops the rowset nor spreads to its neighbours.
TEST_F(FetchTest, WarningMarksTheRowAndTheRowsetGoesOn) {
  Install("a:STRING", {{"long text"}, {"ok"}, {"another long"}});
  SetRowArraySize(3);
  SQLCHAR texts[3][4];
  SQLLEN lengths[3];
  SQLUSMALLINT statuses[3];
  SQLULEN fetched = 0;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROW_STATUS_PTR,
                                   statuses, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROWS_FETCHED_PTR,
                                   &fetched, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_CHAR, texts, 4,
                               lengths),
            SQL_SUCCESS);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(statuses[0], SQL_ROW_SUCCESS_WITH_INFO);
  EXPECT_EQ(statuses[1], SQL_ROW_SUCCESS);
  EXPECT_EQ(statuses[2], SQL_ROW_SUCCESS_WITH_INFO);
  // Four bytes hold three characters and the terminator.
  EXPECT_STREQ(reinterpret_cast<char*>(texts[0]), "lon");
  EXPECT_STREQ(reinterpret_cast<char*>(texts[1]), "ok");
  // The indicator gives the full length of "another long", 12, and not the 3 characters that were
  // stored.
  EXPECT_EQ(lengths[2], 12);
  ASSERT_EQ(RecordCount(), 2u);
  EXPECT_EQ(StateOf(1), "01004");
  // The second record belongs to the third row: row numbers count from 1 within the rowset, and
  // the row without a warning has no record.
  EXPECT_EQ(statement().diagnostics.records[1].row_number, 3);
}

// A NULL needs an indicator to be reported; without one the fetch fails with 22002 at that row.
// The rows written before it stay written and counted.
TEST_F(FetchTest, NullWithoutIndicatorFailsTheFetch) {
  Install("a:INT64,b:INT64", {{"1", "2"}, {"3", std::string(kNull)}});
  SetRowArraySize(2);
  SQLBIGINT first[2] = {};
  SQLBIGINT second[2] = {};
  SQLULEN fetched = 0;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROWS_FETCHED_PTR,
                                   &fetched, 0),
            SQL_SUCCESS);
  // Column 1 has no binding; it is skipped.
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 2, SQL_C_SBIGINT, second, 0,
                               nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_ERROR);
  EXPECT_EQ(StateOf(), "22002");
  // The first row was complete before the second one failed.
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(second[0], 2);
  EXPECT_EQ(first[0], 0);
}

// A result built by a catalog call, not by a query, goes through the same binding and fetch path.
TEST_F(FetchTest, TypeInfoResultFetches) {
  ASSERT_EQ(SQLGetTypeInfoInternal(statement_handle(), SQL_ALL_TYPES),
            SQL_SUCCESS);
  const std::size_t rows = statement().result_set.rows.size();
  ASSERT_GT(rows, 0u);
  SQLCHAR name[64];
  SQLLEN length = 0;
  SQLSMALLINT data_type = 0;
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_CHAR, name,
                               sizeof(name), &length),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 2, SQL_C_SSHORT, &data_type,
                               0, nullptr),
            SQL_SUCCESS);
  std::size_t fetched = 0;
  // The loop ends at anything but a plain success, so a warning or an error on some type would
  // leave `fetched` short of `rows`.
  while (SQLFetchInternal(statement_handle()) == SQL_SUCCESS) {
    ++fetched;
    EXPECT_EQ(length, static_cast<SQLLEN>(std::strlen(reinterpret_cast<char*>(name))));
  }
  EXPECT_EQ(fetched, rows);
  EXPECT_EQ(RecordCount(), 0u);
}

// Runs each paging test twice, with pages read ahead and with pages read on demand; the rows,
// errors and tokens seen must be the same both ways.
class PagedFetchTest : public FetchTest,
                       public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FetchTest::SetUp();
    EnablePagePrefetch(GetParam());
  }
  void TearDown() override {
    FetchTest::TearDown();
    // The switch is not tied to a statement, so it is set back to on for the tests that run after
    // this one.
    EnablePagePrefetch(true);
  }
};

// A rowset that crosses page ends reads the next pages in the middle and
// asks for each page by the token the page before it answered.
TEST_P(PagedFetchTest, RowsetCrossesPages) {
  // Pages of 3, 3 and 2 rows against rowsets of 4: the first rowset takes row 3 from the second
  // page, the second takes rows 6 and 7 from the third.
  Install("a:INT64", Numbered(0, 3), "t1");
  QueuePage("a:INT64", Numbered(3, 3), "t2");
  QueuePage("a:INT64", Numbered(6, 2), "");
  SetRowArraySize(4);
  SQLBIGINT values[4] = {};
  SQLULEN fetched = 0;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROWS_FETCHED_PTR,
                                   &fetched, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, values, 0,
                               nullptr),
            SQL_SUCCESS);
  std::vector<SQLBIGINT> seen;
  while (SQLFetchInternal(statement_handle()) == SQL_SUCCESS) {
    // Takes only the rows this fetch counted, since the array may still hold older values behind
    // them.
    seen.insert(seen.end(), values, values + fetched);
  }
  EXPECT_EQ(seen, (std::vector<SQLBIGINT>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PageTokensAsked(), (std::vector<std::string>{"t1", "t2"}));
  // The 3 + 3 rows of the two pages before the last one.
  EXPECT_EQ(statement().result_set.rows_before_page, 6);
  for (const auto& call : fake().calls()) {
    EXPECT_EQ(call.arguments[0], "p");
    EXPECT_EQ(call.arguments[1], "job-1");
    EXPECT_EQ(call.arguments[2], "EU");
  }
}

// A service that names a page token again, or sends more rows than it
// announced, ends the fetch with HY000 and the cursor closed; no row comes
// twice.
TEST_P(PagedFetchTest, ARepeatedTokenOrRowsPastTheTotalEndTheFetch) {
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::string second_token;
    std::vector<SQLBIGINT> delivered;
    const char* message;
  };
  // In the first case the second page's rows are delivered, and its token "t1" fails the fetch
  // after them. In the second, 3 + 3 rows exceed the 4 announced, so that page is refused whole
  // and only the first three rows come out. The announced 0 of the first case sets no limit, as
  // six rows pass under it.
  const Case cases[] = {
      {"repeated token", 0, "t1", {0, 1, 2, 3, 4, 5}, "repeated a page token"},
      {"past the total", 4, "", {0, 1, 2}, "more rows than the 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install("a:INT64", Numbered(0, 3), "t1");
    // The trail starts with the 3 rows that Install put into the first page.
    statement().page_trail = PageTrail(c.announced, 3);
    QueuePage("a:INT64", Numbered(3, 3), c.second_token);
    SQLBIGINT value = 0;
    // `value` is a new variable in each round, so the binding must be renewed before the fetch
    // writes through it.
    ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, &value,
                                 0, nullptr),
              SQL_SUCCESS);
    std::vector<SQLBIGINT> seen;
    SQLRETURN rc;
    while ((rc = SQLFetchInternal(statement_handle())) == SQL_SUCCESS) {
      seen.push_back(value);
    }
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(seen, c.delivered);
    EXPECT_THAT(MessageOf(), HasSubstr(c.message));
    EXPECT_NE(statement().state, STMT_CURSOR_OPEN);
    // Keeps the record of this case from being read as the outcome of the next one.
    statement().diagnostics.Clear();
  }
}

// A page that fails surfaces at the fetch that needs it, with its record,
// the cursor closed; the rows before it were delivered.
TEST_P(PagedFetchTest, PageErrorAtTheFetchNeedingIt) {
  Install("a:INT64", Numbered(0, 2), "t1");
  QueuePage("a:INT64", Numbered(2, 2), "t2");
  // The third page answers with an error. With read-ahead this may be known before rows 2 and 3
  // are fetched, and still must not show until they are delivered.
  fake().query_results().Queue(Status(StatusCode::kPermissionDenied, "no"));
  SQLBIGINT value = 0;
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, &value, 0,
                               nullptr),
            SQL_SUCCESS);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
    EXPECT_EQ(value, row);
  }
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_ERROR);
  EXPECT_EQ(StateOf(), "42000");
  EXPECT_EQ(MessageOf(), "[Tarnwell] no");
  EXPECT_EQ(statement().state, STMT_ALLOCATED);
  // The failed page was asked for once, without a second try.
  EXPECT_EQ(PageTokensAsked(), (std::vector<std::string>{"t1", "t2"}));
}

TEST_P(PagedFetchTest, MaxRowsStopsBeforeTheNextPage) {
  Install("a:INT64", Numbered(0, 3), "t1");
  // The limit equals the size of the first page, so it is reached exactly where the next page
  // would be needed.
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_MAX_ROWS,
                                   reinterpret_cast<SQLPOINTER>(3), 0),
            SQL_SUCCESS);
  SQLBIGINT value = 0;
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, &value, 0,
                               nullptr),
            SQL_SUCCESS);
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  }
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_NO_DATA);
  // The token "t1" was there to follow, but the row limit ends the result without a request, with
  // read-ahead on as well.
  EXPECT_TRUE(PageTokensAsked().empty());
}

TEST_P(PagedFetchTest, MaxRowsCutsALaterPage) {
  Install("a:INT64", Numbered(0, 2), "t1");
  QueuePage("a:INT64", Numbered(2, 5), "t2");
  // Two rows of the first page and one of the second page's five make up the limit of 3.
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_MAX_ROWS,
                                   reinterpret_cast<SQLPOINTER>(3), 0),
            SQL_SUCCESS);
  SetRowArraySize(10);
  SQLBIGINT values[10] = {};
  SQLULEN fetched = 0;
  ASSERT_EQ(SQLSetStmtAttrInternal(statement_handle(), SQL_ATTR_ROWS_FETCHED_PTR,
                                   &fetched, 0),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindColInternal(statement_handle(), 1, SQL_C_SBIGINT, values, 0,
                               nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_SUCCESS);
  EXPECT_EQ(fetched, 3u);
  // The third row is the first one of the later page; the four behind it are cut off.
  EXPECT_EQ(values[2], 2);
  EXPECT_EQ(SQLFetchInternal(statement_handle()), SQL_NO_DATA);
  // The second page names "t2", which is never asked for because the limit was reached on that
  // page.
  EXPECT_EQ(PageTokensAsked(), (std::vector<std::string>{"t1"}));
}

INSTANTIATE_TEST_SUITE_P(Prefetch, PagedFetchTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test output in place of the bare indexes 0
                           // and 1.
                           return info.param ? "ReadAhead" : "OnDemand";
                         });

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
