// SQLTables through the frame over a `FakeCatalog`. The wide listing runs
// again under ThreadSanitizer (label tsan).
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/fake_catalog.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Rows = std::vector<std::vector<std::string>>;

// Each line starts with its kind: P a project, D a dataset, T a table with its type and columns, !
// a path and the HTTP status its requests fail with. Several names differ in one character
// (sales_eu and salesXeu, example.com:corp and exampleXcom:corp), so a literal name wrongly read
// as a pattern would bring in the other's rows. Line order matters, because the tests compare
// whole results in listing order.
constexpr char kCatalog[] =
    "P cat-alpha\n"
    "P cat-beta\n"
    "P example.com:corp\n"
    "P exampleXcom:corp\n"
    "P cat_gamma\n"
    "D cat-alpha/sales\n"
    "D cat-alpha/sales_eu\n"
    "D cat-alpha/salesXeu\n"
    "D cat-alpha/locked\n"
    "D cat-alpha/gone\n"
    "D cat-beta/ref\n"
    "D example.com:corp/d1\n"
    "D exampleXcom:corp/d2\n"
    "D cat_gamma/g\n"
    "T cat-alpha/sales/orders TABLE id:INT64 pk=id rows=3\n"
    "T cat-alpha/sales/v VIEW id:INT64\n"
    "T cat-alpha/sales/c CLONE id:INT64\n"
    "T cat-alpha/sales/mv MATERIALIZED_VIEW id:INT64\n"
    "T cat-alpha/sales/ext EXTERNAL id:INT64\n"
    "T cat-alpha/sales_eu/eu TABLE id:INT64\n"
    "T cat-alpha/salesXeu/x TABLE id:INT64\n"
    "T cat-beta/ref/currencies TABLE code:STRING\n"
    "T example.com:corp/d1/t1 TABLE a:INT64\n"
    "T exampleXcom:corp/d2/t2 TABLE a:INT64\n"
    "T cat_gamma/g/gt TABLE a:INT64\n"
    "! cat-alpha/locked 403\n"
    "! cat-alpha/gone 404\n";

// ODBC declares its input strings as non-const `SQLCHAR*`, hence both casts. A null pointer stays
// null, which lets `Tables` pass nullptr for an argument that is not given.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Builds one expected row in result order: catalog, schema, table, type, remarks. The remarks cell
// repeats the catalog for real tables and is "NULL" in the special lists. For example,
// Row("cat-alpha", "sales", "v", "VIEW") ends in "cat-alpha", while a row of the catalog list has
// a catalog but no table and so ends in "NULL".
std::vector<std::string> Row(const std::string& catalog,
                             const std::string& schema,
                             const std::string& table, const std::string& type) {
  return {catalog, schema, table, type,
          catalog == "NULL" || table == "NULL" ? "NULL" : catalog};
}

class SQLTablesTest : public testing::StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    testing::SetMaxThreads(8);
    catalog_.Load(kCatalog);
    catalog_.Attach(fake());
  }

  // Passes every argument with SQL_NTS, so a null argument arrives as a null pointer with length
  // SQL_NTS. Tests that need length 0 or an invalid length call `SQLTablesInternal` directly.
  SQLRETURN Tables(const char* catalog, const char* schema, const char* table,
                   const char* type) {
    return SQLTablesInternal(statement_handle(), Text(catalog), SQL_NTS,
                             Text(schema), SQL_NTS, Text(table), SQL_NTS,
                             Text(type), SQL_NTS);
  }
  // The ASSERT returns from this helper only, so after a failure the calling test goes on with the
  // old attribute value.
  void SetMetadataId(SQLULEN value) {
    ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_METADATA_ID, value).IsEmpty());
  }
  Rows Result() const { return testing::ResultTexts(statement().result_set); }
  std::vector<std::string> Operations() const {
    std::vector<std::string> operations;
    for (const auto& call : fake().calls()) operations.push_back(call.operation);
    return operations;
  }
  // Looks through all the calls the fake holds, and no test here clears them. A check that
  // something was not called must therefore stand before the first request that does call it.
  bool Called(const std::string& operation) const {
    for (const auto& name : Operations()) {
      if (name == operation) return true;
    }
    return false;
  }

  testing::FakeCatalog catalog_;
};

// A special list is asked for by "%" in one argument with empty strings in the others; a null type
// does not get in the way. Columns that the list does not fill are null.
TEST_F(SQLTablesTest, CatalogSchemaAndTypeLists) {
  ASSERT_EQ(Tables("%", "", "", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "NULL", "NULL", "NULL"),
                            Row("cat-beta", "NULL", "NULL", "NULL"),
                            Row("example.com:corp", "NULL", "NULL", "NULL"),
                            Row("exampleXcom:corp", "NULL", "NULL", "NULL"),
                            Row("cat_gamma", "NULL", "NULL", "NULL")}));

  ASSERT_EQ(Tables("", "%", "", nullptr), SQL_SUCCESS);
  Rows schemas;
  // The datasets of all five projects, in project order. locked and gone are included although
  // their paths fail, because the failure shows only when their tables are listed.
  for (const char* id : {"sales", "sales_eu", "salesXeu", "locked", "gone",
                         "ref", "d1", "d2", "g"}) {
    schemas.push_back(Row("NULL", id, "NULL", "NULL"));
  }
  EXPECT_EQ(Result(), schemas);

  // The type list is fixed, so the number of service calls must be the same before and after it.
  const std::size_t calls = fake().calls().size();
  ASSERT_EQ(Tables("", "", "", "%"), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("NULL", "NULL", "NULL", "TABLE"),
                            Row("NULL", "NULL", "NULL", "VIEW"),
                            Row("NULL", "NULL", "NULL", "EXTERNAL"),
                            Row("NULL", "NULL", "NULL", "MATERIALIZED VIEW"),
                            Row("NULL", "NULL", "NULL", "SNAPSHOT")}));
  EXPECT_EQ(fake().calls().size(), calls);
  // The schema is REMARKS, TABLE_CAT, TABLE_NAME, TABLE_SCHEM, TABLE_TYPE.
  std::vector<std::int32_t> positions;
  for (const auto& column : statement().result_set.schema) {
    positions.push_back(column.col_index);
  }
  // The schema fields stand in name order, while `col_index` gives the column each one has in a
  // row. REMARKS comes first in the schema but has index 4, the last cell that `Row` builds.
  EXPECT_THAT(positions, ElementsAre(4, 0, 2, 1, 3));
}

// Types as listed and as filtered: CLONE reads TABLE, MATERIALIZED_VIEW
// gets its space; a quoted type keeps views only, an empty one nothing.
TEST_F(SQLTablesTest, TableTypes) {
  // A null type sets no filter, so all five tables of sales come back.
  ASSERT_EQ(SQLTablesInternal(statement_handle(), Text("cat-alpha"), SQL_NTS,
                              Text("sales"), SQL_NTS, Text("%"), SQL_NTS,
                              nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "sales", "orders", "TABLE"),
                            Row("cat-alpha", "sales", "v", "VIEW"),
                            Row("cat-alpha", "sales", "c", "TABLE"),
                            Row("cat-alpha", "sales", "mv", "MATERIALIZED VIEW"),
                            Row("cat-alpha", "sales", "ext", "EXTERNAL")}));
  ASSERT_EQ(Tables("cat-alpha", "sales", "%", "'VIEW'"), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "sales", "v", "VIEW")}));
  // Items may be quoted or bare and may have a space after the comma. The three rows are orders
  // and c, which both read TABLE, and ext.
  ASSERT_EQ(Tables("cat-alpha", "sales", "%", "TABLE, 'EXTERNAL'"),
            SQL_SUCCESS);
  EXPECT_EQ(Result().size(), 3u);
  // An empty type string is a filter that matches nothing, unlike a null one. The call still
  // succeeds and leaves an open cursor over zero rows.
  ASSERT_EQ(Tables("cat-alpha", "sales", "%", ""), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
}

// A literal catalog is taken as it is: no project listing.
TEST_F(SQLTablesTest, LiteralNamesNeverMatchOtherNames) {
  // The dot must match only itself; read as a regular expression, the name would also bring in d2
  // of exampleXcom:corp.
  ASSERT_EQ(Tables("example.com:corp", "%", "%", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("example.com:corp", "d1", "t1", "TABLE")}));
  // The driver receives cat\_gamma. The backslash makes the underscore literal, and the name is
  // looked up without it.
  ASSERT_EQ(Tables("cat\\_gamma", "%", "%", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat_gamma", "g", "gt", "TABLE")}));
  EXPECT_FALSE(Called("ListAllProjects"));
  // Without the backslash the catalog is a pattern and the projects are
  // listed.
  ASSERT_EQ(Tables("cat_gamma", "%", "%", nullptr), SQL_SUCCESS);
  EXPECT_TRUE(Called("ListAllProjects"));

  // Unescaped, the underscore would stand for any one character and also match salesXeu.
  ASSERT_EQ(Tables("cat-alpha", "sales\\_eu", "%", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "sales_eu", "eu", "TABLE")}));
  SetMetadataId(SQL_TRUE);
  // With METADATA_ID on, the underscore in sales_eu is literal without a backslash. The type
  // argument keeps its meaning: the "%" there still lets every type through, as the next request
  // shows.
  ASSERT_EQ(Tables("cat-alpha", "sales_eu", "%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());  // "%" is a literal table name now
  // Identifiers are compared without regard to case, so EU finds eu.
  ASSERT_EQ(Tables("cat-alpha", "sales_eu", "EU", "%"), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "sales_eu", "eu", "TABLE")}));
}

// With METADATA_ID 1 "%" is a literal catalog: no special list, no
// project listing, and no such project.
TEST_F(SQLTablesTest, IdentifiersTurnOffTheSpecialLists) {
  SetMetadataId(SQL_TRUE);
  ASSERT_EQ(Tables("%", "%", "%", "%"), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  EXPECT_FALSE(Called("ListAllProjects"));
  // A null catalog stands for the current one while METADATA_ID is off; as an identifier it is
  // refused with HY009.
  EXPECT_EQ(SQLTablesInternal(statement_handle(), nullptr, 0, Text("a"),
                              SQL_NTS, Text("b"), SQL_NTS, nullptr, 0),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY009");
}

TEST_F(SQLTablesTest, LengthZeroTakesTheCurrentCatalog) {
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "cat-beta";
  // Length 0 makes the catalog empty whatever the pointer holds, so "ignored" is never looked up
  // and cat-beta takes its place. The null table name sets no restriction.
  ASSERT_EQ(SQLTablesInternal(statement_handle(), Text("ignored"), 0,
                              Text("ref"), SQL_NTS, nullptr, 0, nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-beta", "ref", "currencies", "TABLE")}));
}

// With a current catalog, a given empty catalog (SQL_NTS or length 0)
// still asks for the schema list or the table types; only a null catalog
// stands for the current one and lists its tables.
TEST_F(SQLTablesTest, SpecialListsReadTheCatalogAsPassed) {
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "cat-beta";
  struct Case {
    const char* name;
    SQLCHAR* catalog;
    SQLSMALLINT catalog_length;
    SQLCHAR* schema;
    SQLCHAR* type;
    std::size_t rows;
    const char* first_type;
  };
  // The fixture has nine datasets and the driver five table types, which gives the row counts.
  // Schema rows have a null type, so their `first_type` is "NULL". The "x" with length 0 shows
  // that the length decides and not the text.
  const Case cases[] = {
      {"schemas, NTS", Text(""), SQL_NTS, Text("%"), nullptr, 9, "NULL"},
      {"schemas, length 0", Text("x"), 0, Text("%"), nullptr, 9, "NULL"},
      {"types, NTS", Text(""), SQL_NTS, Text(""), Text("%"), 5, "TABLE"},
      {"types, length 0", Text("x"), 0, Text(""), Text("%"), 5, "TABLE"},
      // The tables of cat-beta named "": none.
      {"null catalog: its tables", nullptr, 0, Text("%"), nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SQLTablesInternal(statement_handle(), c.catalog,
                                c.catalog_length, c.schema, SQL_NTS, Text(""),
                                SQL_NTS, c.type, SQL_NTS),
              SQL_SUCCESS);
    const Rows rows = Result();
    // Stops the test on a wrong count, so the first row is read only when the expected number of
    // rows is there. The null catalog case expects none and has no type to compare.
    ASSERT_EQ(rows.size(), c.rows);
    if (!rows.empty()) {
      EXPECT_EQ(rows[0][3], c.first_type);
    }
  }
}

TEST_F(SQLTablesTest, AllowedAndAdditionalProjects) {
  // The list is split at commas, spaces around a name are dropped, the empty item is ignored and
  // the repeated cat-alpha is listed once. With allowed projects set, the service is not asked for
  // its projects.
  connection().dsn_configuration.AllowedProjects = "cat-alpha, cat-beta,,cat-alpha";
  ASSERT_EQ(Tables("%", "", "", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "NULL", "NULL", "NULL"),
                            Row("cat-beta", "NULL", "NULL", "NULL")}));
  EXPECT_FALSE(Called("ListAllProjects"));

  testing::DriverLogCapture log;
  connection().dsn_configuration.AllowedProjects = "cat-alpha";
  // Additional projects join the allowed ones: cat-alpha is already there and is not repeated,
  // example.com:corp is added after trimming, and missing only leaves a warning while the call
  // succeeds.
  connection().dsn_configuration.AdditionalProjects =
      " cat-alpha, example.com:corp ,missing";
  ASSERT_EQ(Tables("%", "", "", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "NULL", "NULL", "NULL"),
                            Row("example.com:corp", "NULL", "NULL", "NULL")}));
  EXPECT_THAT(log.AllText(),
              HasSubstr("Additional project 'missing' from DSN is not found "
                        "or inaccessible. Skipping."));
}

TEST_F(SQLTablesTest, InaccessibleObjectsAreSkippedOthersFail) {
  testing::DriverLogCapture log;
  ASSERT_EQ(Tables("cat-alpha", "%", "%", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result().size(), 7u);  // sales 5, sales_eu 1, salesXeu 1
  EXPECT_THAT(log.AllText(),
              HasSubstr("GetFilteredTables:: Skipping inaccessible or missing "
                        "dataset: 'cat-alpha.locked'"));
  EXPECT_THAT(log.AllText(), HasSubstr("'cat-alpha.gone'"));

  // Adds failures while the catalog is already attached to the fake. The 500 on sales_eu does not
  // disturb the schema list that follows, since that list does not read the dataset's tables.
  catalog_.Load("! cat-beta 403\n! cat-alpha/sales_eu 500\n");
  ASSERT_EQ(Tables("", "%", "", nullptr), SQL_SUCCESS);  // cat-beta skipped
  EXPECT_THAT(log.AllText(),
              HasSubstr("Skipping inaccessible project: 'cat-beta'"));
  // Only missing or forbidden objects are skipped. Any other failure, here the 500 of one dataset,
  // fails the whole call even though sales could be listed, and the HTTP status becomes the native
  // error.
  EXPECT_EQ(Tables("cat-alpha", "%", "%", nullptr), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(statement().diagnostics.records[0].native_error, 500);
}

// The default dataset is compared as a literal name: sales_eu keeps one of the nine schemas and
// does not let salesXeu through. It narrows a table listing with no schema given in the same way.
TEST_F(SQLTablesTest, DefaultDatasetNarrowsSchemasAndTables) {
  connection().dsn_configuration.FilterTablesOnDefaultDataset = true;
  connection().dsn_configuration.DefaultDataset = "sales_eu";
  ASSERT_EQ(Tables("", "%", "", nullptr), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("NULL", "sales_eu", "NULL", "NULL")}));
  ASSERT_EQ(SQLTablesInternal(statement_handle(), Text("cat-alpha"), SQL_NTS,
                              nullptr, 0, nullptr, 0, nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{Row("cat-alpha", "sales_eu", "eu", "TABLE")}));
}

TEST_F(SQLTablesTest, ArgumentChecks) {
  // SQL_NTS (-3) is the one negative length accepted, so -5 and -2 are refused, and the message
  // names the argument at fault.
  EXPECT_EQ(SQLTablesInternal(statement_handle(), Text("a"), -5, nullptr, 0,
                              nullptr, 0, nullptr, 0),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Invalid buffer length - catalog length is invalid");
  EXPECT_EQ(SQLTablesInternal(statement_handle(), Text("a"), SQL_NTS, nullptr,
                              0, nullptr, 0, Text("x"), -2),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Invalid buffer length - table type length is invalid");
  // Comes last because every later catalog call on this connection would fail. The arguments are
  // valid, so the missing client is what the error reports.
  connection().client.reset();
  EXPECT_EQ(Tables("a", "b", "c", nullptr), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Error establishing Datasource connection");
}

// Twenty datasets listed four at a time come back in listing order.
TEST(SQLTablesWideTest, TwentyDatasetsInAWindowOfFour) {
  // The test framework does not run this object, so the test calls SetUp and TearDown itself. The
  // using declarations make the fixture's members reachable from outside, and the empty `TestBody`
  // makes the class concrete.
  class Wide : public testing::StatementFixture {
   public:
    void TestBody() override {}
    using StatementFixture::connection;
    using StatementFixture::fake;
    using StatementFixture::SetUp;
    using StatementFixture::statement;
    using StatementFixture::statement_handle;
    using StatementFixture::TearDown;
  } fixture;
  fixture.SetUp();
  testing::SetMaxThreads(4);
  std::string text = "P wide\n";
  Rows expected;
  // The names run from d0 to d19 with one table each. Listing order puts d2 before d10, so rows
  // sorted by name, or appended as the threads finish, would not equal `expected`.
  for (int i = 0; i < 20; ++i) {
    const std::string dataset = absl::StrCat("d", i);
    absl::StrAppend(&text, "D wide/", dataset, "\nT wide/", dataset, "/t", i,
                    " TABLE a:INT64\n");
    expected.push_back(Row("wide", dataset, absl::StrCat("t", i), "TABLE"));
  }
  testing::FakeCatalog catalog(text);
  catalog.Attach(fixture.fake());
  ASSERT_EQ(SQLTablesInternal(fixture.statement_handle(), Text("wide"),
                              SQL_NTS, Text("%"), SQL_NTS, Text("%"), SQL_NTS,
                              nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(testing::ResultTexts(fixture.statement().result_set), expected);
  fixture.TearDown();
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
