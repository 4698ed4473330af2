// SQLProcedures, SQLProcedureColumns and SQLForeignKeys through the
// unixODBC Driver Manager against the local service fake (`tarnwell_fake
// --seed catalog` on 127.0.0.1, data source catalog "cat-alpha"), each through the narrow and the wide
// entry points, the rows read with SQLFetch and SQLGetData.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/stat.h>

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
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;
using ::testing::ElementsAre;

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_routines_e2e_XXXXXX", "cat-alpha", "catalog"));

// Posts a knob setting to the fake's loopback JSON route.
void Knobs(const std::string& json) {
  const std::string command = "curl -s -o /dev/null -X POST -d '" + json +
                              "' '" + FakeEnvironment::setup_.endpoints.http +
                              "/_fake/knobs'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Narrow or wide name arguments: null stays null.
struct Form {
  const char* name;
  bool wide;
};
const Form kForms[] = {{"narrow", false}, {"wide", true}};

class Names {
 public:
  Names(bool wide, std::vector<const char*> texts) : wide_(wide) {
    for (const char* t : texts) {
      present_.push_back(t != nullptr);
      narrow_.push_back(t ? t : "");
      wide_texts_.push_back(ToUtf16(t ? t : ""));
    }
  }
  SQLCHAR* A(std::size_t i) {
    return present_[i] ? reinterpret_cast<SQLCHAR*>(&narrow_[i][0]) : nullptr;
  }
  SQLWCHAR* W(std::size_t i) {
    return present_[i] ? reinterpret_cast<SQLWCHAR*>(&wide_texts_[i][0])
                       : nullptr;
  }
  SQLSMALLINT L(std::size_t i) const { return present_[i] ? SQL_NTS : 0; }
  bool wide() const { return wide_; }

 private:
  bool wide_;
  std::vector<bool> present_;
  std::vector<std::string> narrow_;
  std::vector<std::u16string> wide_texts_;
};

class CatalogRoutinesE2eTest
    : public ConnectedStatementTest<::testing::TestWithParam<Form>> {
 protected:
  SQLRETURN Procedures(const char* catalog, const char* schema,
                       const char* procedure) {
    Names n(GetParam().wide, {catalog, schema, procedure});
    return n.wide() ? SQLProceduresW(statement_, n.W(0), n.L(0), n.W(1), n.L(1),
                                     n.W(2), n.L(2))
                    : SQLProcedures(statement_, n.A(0), n.L(0), n.A(1), n.L(1),
                                    n.A(2), n.L(2));
  }
  SQLRETURN ProcedureColumns(const char* catalog, const char* schema,
                             const char* procedure, const char* column) {
    Names n(GetParam().wide, {catalog, schema, procedure, column});
    return n.wide()
               ? SQLProcedureColumnsW(statement_, n.W(0), n.L(0), n.W(1),
                                      n.L(1), n.W(2), n.L(2), n.W(3), n.L(3))
               : SQLProcedureColumns(statement_, n.A(0), n.L(0), n.A(1), n.L(1),
                                     n.A(2), n.L(2), n.A(3), n.L(3));
  }
  SQLRETURN ForeignKeys(const char* pk_catalog, const char* pk_schema,
                        const char* pk_table, const char* fk_catalog,
                        const char* fk_schema, const char* fk_table) {
    Names n(GetParam().wide,
            {pk_catalog, pk_schema, pk_table, fk_catalog, fk_schema, fk_table});
    return n.wide() ? SQLForeignKeysW(statement_, n.W(0), n.L(0), n.W(1),
                                      n.L(1), n.W(2), n.L(2), n.W(3), n.L(3),
                                      n.W(4), n.L(4), n.W(5), n.L(5))
                    : SQLForeignKeys(statement_, n.A(0), n.L(0), n.A(1), n.L(1),
                                     n.A(2), n.L(2), n.A(3), n.L(3), n.A(4),
                                     n.L(4), n.A(5), n.L(5));
  }

  // Every row, the given columns (1-based) as texts joined by "|"; NULL
  // reads "<null>". Text comes through the form's character type.
  std::vector<std::string> Fetch(std::vector<SQLUSMALLINT> columns) {
    std::vector<std::string> rows;
    for (;;) {
      const SQLRETURN fetched = SQLFetch(statement_);
      if (fetched == SQL_NO_DATA) break;
      EXPECT_TRUE(SQL_SUCCEEDED(fetched)) << State();
      if (!SQL_SUCCEEDED(fetched)) break;
      std::string row;
      for (SQLUSMALLINT c : columns) {
        if (!row.empty()) row += "|";
        SQLLEN indicator = 0;
        if (GetParam().wide) {
          SQLWCHAR buffer[256] = {};
          EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(
              statement_, c, SQL_C_WCHAR, buffer, sizeof buffer, &indicator)));
          row += indicator == SQL_NULL_DATA ? "<null>" : ToUtf8(buffer, 256);
        } else {
          char buffer[256] = {};
          EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(
              statement_, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator)));
          row += indicator == SQL_NULL_DATA ? "<null>" : buffer;
        }
      }
      rows.push_back(row);
    }
    SQLCloseCursor(statement_);
    return rows;
  }
  std::string State() {
    const auto first =
        ::korvel::cloud::odbc_e2e::FirstDiagnostic(SQL_HANDLE_STMT, statement_);
    return first.state + " " + first.message;
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, CatalogRoutinesE2eTest,
                         ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CatalogRoutinesE2eTest, ProceduresWithCountsAndTypes) {
  ASSERT_EQ(Procedures("cat-alpha", "sales", "%"), SQL_SUCCESS) << State();
  SQLSMALLINT columns = 0;
  ASSERT_EQ(SQLNumResultCols(statement_, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 8);
  EXPECT_THAT(Fetch({2, 3, 4, 5, 6, 8}),
              ElementsAre("sales|refresh_totals|2|2|-1|1",
                          "sales|net_price|1|0|-1|2",
                          "sales|top_items|1|0|-1|0", "sales|ping|0|0|-1|1",
                          "sales|abc|1|0|-1|1", "sales|a_c|1|0|-1|1",
                          "sales|CamelProc|1|0|-1|1"));
  ASSERT_EQ(Procedures("cat-alpha", "sales", "a_c"), SQL_SUCCESS) << State();
  EXPECT_THAT(Fetch({3}), ElementsAre("abc", "a_c"));
}

// "locked" answers 403 to its views too: skipped, the others listed.
TEST_P(CatalogRoutinesE2eTest, InaccessibleDatasetIsSkipped) {
  ASSERT_EQ(Procedures("cat-alpha", "%", "eu%"), SQL_SUCCESS) << State();
  EXPECT_THAT(Fetch({2, 3}), ElementsAre("sales_eu|eu_refresh"));
}

// Null pattern arguments list every routine of the catalog.
TEST_P(CatalogRoutinesE2eTest, NullPatternsListEveryRoutine) {
  ASSERT_EQ(Procedures("cat-alpha", nullptr, nullptr), SQL_SUCCESS) << State();
  const auto rows = Fetch({2, 3});
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.back(), "sales_eu|eu_refresh");
  ASSERT_EQ(ProcedureColumns("cat-alpha", nullptr, nullptr, nullptr),
            SQL_SUCCESS)
      << State();
  EXPECT_EQ(Fetch({3, 4}).size(), 10u);
}

TEST_P(CatalogRoutinesE2eTest, ProcedureColumns) {
  ASSERT_EQ(ProcedureColumns("cat-alpha", "sales", "%", "%"), SQL_SUCCESS)
      << State();
  SQLSMALLINT columns = 0;
  ASSERT_EQ(SQLNumResultCols(statement_, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 19);
  // PROCEDURE_NAME, COLUMN_NAME, COLUMN_TYPE, TYPE_NAME, NULLABLE,
  // ORDINAL_POSITION.
  EXPECT_THAT(Fetch({3, 4, 5, 7, 12, 18}),
              ElementsAre("refresh_totals|since|1|DATE|1|1",
                          "refresh_totals|row_count|4|INT64|0|2",
                          "refresh_totals|cursor_text|2|STRING|1|3",
                          "net_price|<null>|1|NUMERIC|1|0",
                          "net_price|price|1|NUMERIC|1|1",
                          "top_items|n|1|INT64|1|1", "abc|p_abc|1|STRING|1|1",
                          "a_c|p_a_c|1|STRING|1|1",
                          "CamelProc|flag|1|BOOL|1|1"));
  SQLULEN identifiers = SQL_TRUE;
  ASSERT_EQ(SQLSetStmtAttr(statement_, SQL_ATTR_METADATA_ID,
                           reinterpret_cast<SQLPOINTER>(identifiers), 0),
            SQL_SUCCESS);
  ASSERT_EQ(ProcedureColumns("cat-alpha", "sales", "camelproc", "flag"),
            SQL_SUCCESS)
      << State();
  EXPECT_THAT(Fetch({3, 4}), ElementsAre("CamelProc|flag"));
}

TEST_P(CatalogRoutinesE2eTest, ForeignKeysByQueryAndByTableMetadata) {
  // Query path: the foreign keys that reference `orders`; absent catalogs
  // are the current one.
  ASSERT_EQ(ForeignKeys(nullptr, "sales", "orders", nullptr, nullptr, nullptr),
            SQL_SUCCESS)
      << State();
  EXPECT_THAT(Fetch({1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14}),
              ElementsAre("cat-alpha|sales|orders|id|sales|order_items|"
                          "order_id|1|fk_items_order|orders.pk$|2"));
  // Table-metadata path: the keys of `order_items`, one table read; the
  // unnamed third key is "order_items.fk$3".
  ASSERT_EQ(ForeignKeys(nullptr, nullptr, nullptr, nullptr, "sales",
                        "order_items"),
            SQL_SUCCESS)
      << State();
  EXPECT_THAT(Fetch({1, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}),
              ElementsAre("cat-beta|currencies|code|order_items|currency|1|"
                          "<null>|<null>|order_items.fk_items_currency|"
                          "currencies.pk$|2",
                          "cat-alpha|orders|id|order_items|order_id|1|<null>|"
                          "<null>|order_items.fk_items_order|orders.pk$|2",
                          "cat-alpha|products|sku|order_items|sku|1|<null>|"
                          "<null>|order_items.fk$3|products.pk$|2"));
}

// Small pages and jobs that report running for two polls: every row still
// arrives (three parameter rows in pages of two).
TEST_P(CatalogRoutinesE2eTest, PagedAndRunningAnswersArriveWhole) {
  Knobs(R"({"page_size": 2, "incomplete_polls": 2})");
  const SQLRETURN listed = Procedures("cat-alpha", "sales", "refresh%");
  const auto rows = Fetch({3, 4, 5});
  const SQLRETURN described =
      ProcedureColumns("cat-alpha", "sales", "refresh%", "%");
  const auto parameters = Fetch({4, 18});
  Knobs(R"({"page_size": 10000, "incomplete_polls": 0})");
  ASSERT_EQ(listed, SQL_SUCCESS);
  EXPECT_THAT(rows, ElementsAre("refresh_totals|2|2"));
  ASSERT_EQ(described, SQL_SUCCESS);
  EXPECT_THAT(parameters,
              ElementsAre("since|1", "row_count|2", "cursor_text|3"));
}

}  // namespace
