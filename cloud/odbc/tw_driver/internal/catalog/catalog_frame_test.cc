/*
 * Drives the catalog entry points through a statement fixture with a fake service and checks what
 * the calls leave on the statement handle. A table-type request gives a cheap success, and a
 * queued project-listing error gives a failure on demand. Running one after the other on the same
 * statement separates the state a failure must leave alone from the state a success replaces. The
 * last tests need no fixture and check the argument helpers directly.
 */
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/page_prefetch.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;
using ::testing::IsEmpty;

// ODBC declares its text arguments non-const, so the cast drops const. Literals must not be
// written to, so this suits input arguments only.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

class CatalogFrameTest : public testing::StatementFixture {
 protected:
  // The table types: five rows, no service call.
  SQLRETURN TableTypes() {
    // Empty strings, not null pointers, are needed here: ODBC reads three empty names with type
    // "%" as a request for the list of types.
    return SQLTablesInternal(statement_handle(), Text(""), SQL_NTS, Text(""),
                             SQL_NTS, Text(""), SQL_NTS, Text("%"), SQL_NTS);
  }
  SQLSMALLINT DescribedColumns() {
    return statement()
        .GetDescriptorHandle(kImplementationRowDescriptor)
        ->header.count;
  }
};

TEST_F(CatalogFrameTest, NullHandleIsInvalidWithoutRecord) {
  EXPECT_EQ(SQLTablesInternal(nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                              nullptr, 0),
            SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLStatisticsInternal(nullptr, nullptr, 0, nullptr, 0, Text("t"),
                                  SQL_NTS, 0, 0),
            SQL_INVALID_HANDLE);
  EXPECT_EQ(RecordCount(), 0u);
}

TEST_F(CatalogFrameTest, MissingOrBrokenConnection) {
  ConnectionHandle* owner = statement().connection;
  statement().connection = nullptr;
  EXPECT_EQ(TableTypes(), SQL_ERROR);
  statement().connection = owner;
  EXPECT_EQ(StateOf(), "HY013");
  EXPECT_EQ(MessageOf(), "Internal connection handle is null");

  connection().connected = false;
  EXPECT_EQ(TableTypes(), SQL_ERROR);
  connection().connected = true;
  // Two calls have failed by now, yet one record remains: the second call dropped the HY013 record
  // before adding its own.
  EXPECT_EQ(RecordCount(), 1u);
  EXPECT_EQ(StateOf(), "08S01");
  EXPECT_EQ(MessageOf(), "Connection to the data source is broken");
}

TEST_F(CatalogFrameTest, MaxRowsCutsTheResult) {
  // 0 stands for no limit, 5 is the exact row count and 9 lies above it, so only 2 cuts. Each pass
  // after the first also starts with the cursor still open from the pass before.
  for (const auto& [limit, rows] :
       {std::pair<SQLULEN, std::size_t>{2, 2}, {0, 5}, {5, 5}, {9, 5}}) {
    ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, limit).IsEmpty());
    ASSERT_EQ(TableTypes(), SQL_SUCCESS) << limit;
    EXPECT_EQ(statement().result_set.rows.size(), rows) << limit;
    EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
    EXPECT_EQ(DescribedColumns(), 5);
  }
  // The records follow the positions, not the name order of the schema.
  const DescriptorHandle* ird =
      statement().GetDescriptorHandle(kImplementationRowDescriptor);
  // Column records count from 1, as ODBC keeps 0 for the bookmark. Sorted by name, REMARKS would
  // come before the TABLE_ columns, so finding it at 5 shows position order.
  EXPECT_EQ(ird->records.at(1).name, "TABLE_CAT");
  EXPECT_EQ(ird->records.at(5).name, "REMARKS");
}

// The type information (19 columns) stays in place, rows, descriptor,
// state and page token, when a later catalog call fails.
TEST_F(CatalogFrameTest, FailedCallKeepsThePreviousResult) {
  ASSERT_EQ(SQLGetTypeInfoInternal(statement_handle(), SQL_ALL_TYPES),
            SQL_SUCCESS);
  // Planted by hand, so that a failing call that cleared it would be noticed.
  statement().page_token = "next";
  const std::size_t rows = statement().result_set.rows.size();
  fake().list_all_projects().Queue(StatusRecord("HY000", "broken", 500));
  // The "%" catalog with empty schema and table asks for the project list, which takes the queued
  // error.
  EXPECT_EQ(SQLTablesInternal(statement_handle(), Text("%"), SQL_NTS, Text(""),
                              SQL_NTS, Text(""), SQL_NTS, nullptr, 0),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(), "broken");
  EXPECT_EQ(statement().result_set.rows.size(), rows);
  EXPECT_EQ(DescribedColumns(), 19);
  EXPECT_EQ(statement().page_token, "next");
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);

  // A success replaces everything and leaves no page token.
  ASSERT_EQ(TableTypes(), SQL_SUCCESS);
  EXPECT_EQ(DescribedColumns(), 5);
  EXPECT_THAT(statement().page_token, IsEmpty());
}

// A page read ahead for an earlier query ends with a failed catalog call
// only when a later one succeeds.
TEST_F(CatalogFrameTest, InstallingEndsAnEarlierPagePrefetch) {
  // The fetcher can only fail; the test looks at whether the object is still held, not at a page.
  statement().page_prefetch = std::make_unique<PagePrefetch>(
      [](const std::string&, const std::function<bool()>&,
         const PagePrefetch::TokenSeen&)
          -> odbc_internal::StatusRecordOr<
              tarnwell_v2_minimal_internal::GetQueryResults> {
        return StatusRecord("HY000", "no page");
      },
      "job", "token", 10, 0);
  fake().list_all_projects().Queue(StatusRecord("HY000", "broken", 500));
  EXPECT_EQ(SQLTablesInternal(statement_handle(), Text("%"), SQL_NTS, Text(""),
                              SQL_NTS, Text(""), SQL_NTS, nullptr, 0),
            SQL_ERROR);
  EXPECT_NE(statement().page_prefetch, nullptr);
  ASSERT_EQ(TableTypes(), SQL_SUCCESS);
  EXPECT_EQ(statement().page_prefetch, nullptr);
}

// No rows is still a success with an open cursor, and the 8 columns must be described so that an
// application can bind before it fetches.
TEST_F(CatalogFrameTest, EmptyResultIsDescribed) {
  ASSERT_EQ(SQLSpecialColumnsInternal(statement_handle(), SQL_BEST_ROWID,
                                      nullptr, 0, nullptr, 0, nullptr, 0,
                                      SQL_SCOPE_SESSION, SQL_NULLABLE),
            SQL_SUCCESS);
  EXPECT_THAT(statement().result_set.rows, IsEmpty());
  EXPECT_EQ(statement().result_set.schema.size(), 8u);
  EXPECT_EQ(DescribedColumns(), 8);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
}

// A current catalog longer than 255 bytes is read whole.
TEST_F(CatalogFrameTest, CurrentCatalogIsReadWhole) {
  const std::string long_name(300, 'p');
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = long_name;
  EXPECT_EQ(ReadCurrentCatalog(connection()), long_name);
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "";
  EXPECT_EQ(ReadCurrentCatalog(connection()), "");
}

TEST(CatalogArgumentsTest, NameArguments) {
  // A null pointer gives the default, while a non-null one with length 0 is an empty name and does
  // not.
  EXPECT_EQ(ReadNameArgument(nullptr, SQL_NTS, "%"), "%");
  EXPECT_EQ(ReadNameArgument(Text("abc"), 0, "%"), "");
  EXPECT_EQ(ReadNameArgument(Text("abc"), SQL_NTS), "abc");
  EXPECT_EQ(ReadNameArgument(Text("abcdef"), 2), "ab");
}

TEST(CatalogArgumentsTest, Normalisation) {
  // Without quotes the text is upper-cased and loses only its trailing space. A quote of either
  // kind, even one inside as in don't, keeps the case, and the quotes themselves go.
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"  my_table  ", "  MY_TABLE"},
      {"\"My Table\" ", "My Table"},
      {"'a''b'", "ab"},
      {"don't", "dont"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    NormalizeIdentifierArgument(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
  std::string quoted = "it's \"x\"";
  RemoveQuotes(quoted);
  EXPECT_EQ(quoted, "its x");
  std::string spaced = " \t a b \r\n";
  TrimWhitespace(spaced);
  EXPECT_EQ(spaced, "a b");
  EXPECT_TRUE(HasSearchPatternCharacters("a_b"));
  // The backslash counts because it escapes the wildcards.
  EXPECT_TRUE(HasSearchPatternCharacters("a\\b"));
  EXPECT_FALSE(HasSearchPatternCharacters("a.b-c"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
