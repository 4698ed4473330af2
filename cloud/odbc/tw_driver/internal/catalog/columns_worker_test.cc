// SQLColumns through the frame over a `FakeCatalog`. The listing windows run
// again under ThreadSanitizer (label tsan).
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/fake_catalog.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Lines starting with "D" and "T" declare datasets and tables, and "!" lines give the status with
// which a path fails. salesXeu stands beside sales_eu to reveal an unescaped "_" acting as a
// wildcard. Column b sits between a2 and a3 so that filtering leaves a gap in the positions. gone
// fails when its tables are listed, vanished and secret when they are read.
constexpr char kCatalog[] =
    "P cat-alpha\n"
    "D cat-alpha/sales\n"
    "D cat-alpha/sales_eu\n"
    "D cat-alpha/salesXeu\n"
    "D cat-alpha/gone\n"
    "T cat-alpha/sales/orders TABLE id:INT64:REQUIRED,amount:NUMERIC[10,2],"
    "note:STRING[50] pk=id rows=3\n"
    "T cat-alpha/sales/order_items TABLE order_id:INT64,line:INT64,sku:STRING,"
    "qty:INT64 pk=order_id|line rows=7\n"
    "T cat-alpha/sales/archive TABLE a1:INT64,a2:INT64,b:INT64,a3:INT64\n"
    "T cat-alpha/sales/vanished TABLE v:INT64\n"
    "T cat-alpha/sales/secret TABLE s:INT64\n"
    "T cat-alpha/sales_eu/eu TABLE e:INT64\n"
    "T cat-alpha/salesXeu/x TABLE x:INT64\n"
    "! cat-alpha/gone 404\n"
    "! cat-alpha/sales/vanished 404\n"
    "! cat-alpha/sales/secret 403\n";

// The ODBC signature takes non-const text, hence the const_cast. A null pointer stays null, which
// lets tests pass an absent argument.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Runs the worker against a connection backed by `catalog_`, and reads back both the rows and the
// client calls that produced them.
class SQLColumnsTest : public testing::StatementFixture {
 protected:
  // The base class must set up first, because `fake()` is used here. Setting the thread limit for
  // every test keeps a changed limit from leaking into the next one.
  void SetUp() override {
    StatementFixture::SetUp();
    testing::SetMaxThreads(8);
    catalog_.Load(kCatalog);
    catalog_.Attach(fake());
  }

  // A null catalog is sent with length 0; the other arguments go with SQL_NTS even when null.
  SQLRETURN Columns(const char* catalog, const char* schema, const char* table,
                    const char* column) {
    return SQLColumnsInternal(statement_handle(), Text(catalog),
                              catalog ? SQL_NTS : 0, Text(schema), SQL_NTS,
                              Text(table), SQL_NTS, Text(column), SQL_NTS);
  }
  // "table.column@position" per row.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : testing::ResultTexts(statement().result_set)) {
      // Zero-based cells: TABLE_NAME is 2, COLUMN_NAME is 3 and ORDINAL_POSITION is 16.
      names.push_back(row[2] + "." + row[3] + "@" + row[16]);
    }
    return names;
  }
  // Compared only after requests that make one read, or one listing followed by one read, so the
  // order does not depend on thread timing.
  std::vector<std::string> Operations() const {
    std::vector<std::string> operations;
    for (const auto& call : fake().calls()) operations.push_back(call.operation);
    return operations;
  }

  testing::FakeCatalog catalog_;
};

TEST_F(SQLColumnsTest, PlainNamesReadOneTable) {
  ASSERT_EQ(Columns("cat-alpha", "sales", "orders", nullptr), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.id@1", "orders.amount@2",
                                   "orders.note@3"));
  // A lone GetTable shows that nothing was listed.
  EXPECT_THAT(Operations(), ElementsAre("GetTable"));
  EXPECT_EQ(fake().calls()[0].max_retries, 6);
  const auto rows = testing::ResultTexts(statement().result_set);
  EXPECT_EQ(rows[0][0], "cat-alpha");
  // Cell 17 is IS_NULLABLE, "NO" because id is REQUIRED. Cell 6, checked next, is COLUMN_SIZE,
  // taken from STRING[50].
  EXPECT_EQ(rows[0][17], "NO");
  EXPECT_EQ(rows[2][6], "50");
  EXPECT_EQ(statement()
                .GetDescriptorHandle(kImplementationRowDescriptor)
                ->header.count,
            18);
}

// A table that does not exist gives success with an open cursor and no rows. One that refuses
// access gives an error that keeps 403 as its native code.
TEST_F(SQLColumnsTest, FastPathForgivesOnlyNotFound) {
  ASSERT_EQ(Columns("cat-alpha", "sales", "nothing", "%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), IsEmpty());
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(Columns("cat-alpha", "sales", "secret", "%"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "42000");
  EXPECT_EQ(statement().diagnostics.records[0].native_error, 403);
}

// "_" is a pattern: the listing runs, and on it 403 and 404 are skipped.
TEST_F(SQLColumnsTest, PatternsListDatasetsAndTables) {
  ASSERT_EQ(Columns("cat-alpha", "sales", "order_items", "%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("order_items.order_id@1",
                                   "order_items.line@2", "order_items.sku@3",
                                   "order_items.qty@4"));
  EXPECT_THAT(Operations(), ElementsAre("ListAllTables", "GetTable"));

  // Succeeds although gone, vanished and secret all fail. archive.a3 keeps position 4 because the
  // unmatched b still counts.
  ASSERT_EQ(Columns("cat-alpha", "%", "%", "a%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.amount@2", "archive.a1@1",
                                   "archive.a2@2", "archive.a3@4"));
  // The schema pattern covers sales, sales_eu and salesXeu, but only the table eu has a column
  // named e.
  ASSERT_EQ(Columns("cat-alpha", "sales%", "%", "e"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("eu.e@1"));
}

// An escaped "_" is literal: sales\_eu never reaches salesXeu, while the
// bare pattern does.
TEST_F(SQLColumnsTest, ColumnArgumentAllOrEmpty) {
  ASSERT_EQ(Columns("cat-alpha", "sales_eu", "%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("eu.e@1", "x.x@1"));
  // Both values select all columns without compiling a column matcher.
  for (const char* column : {"%", ""}) {
    ASSERT_EQ(Columns("cat-alpha", "sales\\_eu", "%", column), SQL_SUCCESS);
    EXPECT_THAT(Names(), ElementsAre("eu.e@1")) << column;
  }
}

TEST_F(SQLColumnsTest, IdentifiersMatchWithoutCase) {
  ASSERT_TRUE(
      statement().SetAttribute(SQL_ATTR_METADATA_ID, SQL_TRUE).IsEmpty());
  // The case differences and the trailing blank in "ORDERS " must not prevent the match, and the
  // row shows the stored name.
  ASSERT_EQ(Columns("cat-alpha", "Sales", "ORDERS ", "Id"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.id@1"));
  // "_" is an ordinary character here: sales_eu never reaches salesXeu.
  ASSERT_EQ(Columns("cat-alpha", "sales_eu", "%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), IsEmpty());  // "%" is a literal table name
  ASSERT_EQ(Columns("cat-alpha", "sales_eu", "eu", "e"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("eu.e@1"));
}

TEST_F(SQLColumnsTest, MaxRowsStopsAcrossTables) {
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, 5).IsEmpty());
  // "%r%" matches orders, order_items and archive. The limit of 5 takes three rows from the first
  // and two from the second, so archive adds none.
  ASSERT_EQ(Columns("cat-alpha", "sales", "%r%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.id@1", "orders.amount@2",
                                   "orders.note@3", "order_items.order_id@1",
                                   "order_items.line@2"));
}

// The null schema becomes the match-all pattern and is then replaced by the default. Although
// sales_eu holds "_", salesXeu stays out, and only that one dataset has its tables listed.
TEST_F(SQLColumnsTest, DefaultDatasetIsALiteralId) {
  connection().dsn_configuration.FilterTablesOnDefaultDataset = true;
  connection().dsn_configuration.DefaultDataset = "sales_eu";
  ASSERT_EQ(SQLColumnsInternal(statement_handle(), Text("cat-alpha"), SQL_NTS,
                               nullptr, 0, Text("%"), SQL_NTS, nullptr, 0),
            SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("eu.e@1"));
  EXPECT_THAT(Operations(), ElementsAre("ListAllTables", "GetTable"));
}

TEST_F(SQLColumnsTest, MaxThreadsZeroFailsOnlyTheListing) {
  testing::SetMaxThreads(0);
  // Plain names take the single-table path, which never asks for the thread limit.
  ASSERT_EQ(Columns("cat-alpha", "sales", "orders", "id"), SQL_SUCCESS);
  EXPECT_EQ(Columns("cat-alpha", "sales", "%", "id"), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "MaxThreads must be configured with a positive value");
  testing::SetMaxThreads(8);
}

TEST_F(SQLColumnsTest, ArgumentChecks) {
  EXPECT_EQ(Columns("cat_alpha", "sales", "orders", "%"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  EXPECT_EQ(MessageOf(), "Catalog name cannot be a search pattern");
  // -7 is negative without being SQL_NTS, so the length check refuses it before any name is used.
  EXPECT_EQ(SQLColumnsInternal(statement_handle(), Text("cat-alpha"), SQL_NTS,
                               Text("s"), SQL_NTS, Text("t"), SQL_NTS,
                               Text("c"), -7),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Invalid buffer length - column name length is invalid");
  // No current catalog and a null catalog: no project is named.
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "";
  EXPECT_EQ(Columns(nullptr, "sales", "orders", "%"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(MessageOf(), kNoProjectMessage);
  // With a current catalog set, the same null argument now succeeds.
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "cat-alpha";
  ASSERT_EQ(Columns(nullptr, "sales", "orders", "id"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.id@1"));
  // An empty catalog, at SQL_NTS as at length 0, is the current one too.
  ASSERT_EQ(Columns("", "sales", "orders", "id"), SQL_SUCCESS);
  EXPECT_THAT(Names(), ElementsAre("orders.id@1"));
}

// Twenty datasets in windows of four: rows in dataset order.
TEST_F(SQLColumnsTest, TwentyDatasetsInAWindowOfFour) {
  testing::SetMaxThreads(4);
  std::string text = "P wide\n";
  std::vector<std::string> expected;
  // Numeric order differs from text order (d10 sorts before d2 as text), so the expectation holds
  // only if rows follow the order of the listing.
  for (int i = 0; i < 20; ++i) {
    absl::StrAppend(&text, "D wide/d", i, "\nT wide/d", i, "/t", i,
                    " TABLE c:INT64\n");
    expected.push_back(absl::StrCat("t", i, ".c@1"));
  }
  // Attached in place of the catalog from SetUp, and declared here so that it outlives the call.
  testing::FakeCatalog wide(text);
  wide.Attach(fake());
  ASSERT_EQ(Columns("wide", "%", "%", "%"), SQL_SUCCESS);
  EXPECT_EQ(Names(), expected);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
