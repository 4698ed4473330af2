// Catalog answers as a reporting tool reads them through the unixODBC
// Driver Manager from the local service fake (`tarnwell_fake --seed demo`),
// on a data source that names no project (`Catalog` empty): every catalog
// call that reads a project and is given none answers one HY000 naming
// `Catalog` and the catalog argument, the listings that need no project
// still answer, and a project given either way is used. SQLColumns rows
// agree with SQLGetTypeInfo and with the columns of a query.
#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;
using ::korvel::cloud::odbc_e2e::FirstDiagnostic;
using ::testing::HasSubstr;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_catalog_project_e2e_XXXXXX", ""));

SQLCHAR* Text(std::string& text) {
  return reinterpret_cast<SQLCHAR*>(&text[0]);
}

class CatalogProjectE2eTest : public ConnectedTest<> {
 protected:
  // One catalog call: its name and how it is made with a catalog argument
  // (null for none).
  struct Call {
    const char* name;
    std::function<SQLRETURN(SQLHSTMT, SQLCHAR*)> run;
  };

  static std::vector<Call> ProjectCalls() {
    static std::string dataset = "shop";
    static std::string table = "orders";
    static std::string all = "%";
    static std::string routine = "%";
    const auto len = [](SQLCHAR* text) -> SQLSMALLINT {
      return text == nullptr ? 0 : SQL_NTS;
    };
    return {
        {"SQLColumns",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLColumns(s, c, len(c), Text(dataset), SQL_NTS, Text(table),
                             SQL_NTS, Text(all), SQL_NTS);
         }},
        {"SQLPrimaryKeys",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLPrimaryKeys(s, c, len(c), Text(dataset), SQL_NTS,
                                 Text(table), SQL_NTS);
         }},
        {"SQLForeignKeys",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLForeignKeys(s, c, len(c), Text(dataset), SQL_NTS,
                                 nullptr, 0, nullptr, 0, nullptr, 0,
                                 Text(table), SQL_NTS);
         }},
        {"SQLStatistics",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLStatistics(s, c, len(c), Text(dataset), SQL_NTS,
                                Text(table), SQL_NTS, SQL_INDEX_ALL,
                                SQL_QUICK);
         }},
        {"SQLSpecialColumns",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLSpecialColumns(s, SQL_BEST_ROWID, c, len(c),
                                    Text(dataset), SQL_NTS, Text(table),
                                    SQL_NTS, SQL_SCOPE_CURROW, SQL_NULLABLE);
         }},
        {"SQLProcedures",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLProcedures(s, c, len(c), Text(dataset), SQL_NTS,
                                Text(routine), SQL_NTS);
         }},
        {"SQLProcedureColumns",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLProcedureColumns(s, c, len(c), Text(dataset), SQL_NTS,
                                      Text(routine), SQL_NTS, Text(all),
                                      SQL_NTS);
         }},
        {"SQLTables",
         [=](SQLHSTMT s, SQLCHAR* c) {
           return SQLTables(s, c, len(c), Text(all), SQL_NTS, Text(all),
                            SQL_NTS, nullptr, 0);
         }},
    };
  }
};

// Without Catalog and without a catalog argument: one SQLSTATE, one
// message, for every call that reads a project.
TEST_F(CatalogProjectE2eTest, CallsThatNeedAProjectSayWhichSettingGivesIt) {
  for (const Call& call : ProjectCalls()) {
    SCOPED_TRACE(call.name);
    SQLHSTMT statement = NewStatement();
    EXPECT_EQ(call.run(statement, nullptr), SQL_ERROR);
    const auto diagnostic = FirstDiagnostic(SQL_HANDLE_STMT, statement);
    EXPECT_EQ(diagnostic.state, "HY000");
    EXPECT_THAT(diagnostic.message,
                HasSubstr("No project to read: give one as the catalog "
                          "argument (CatalogName) or set Catalog for the "
                          "connection"));
    // An empty catalog text stands for "not given" as well.
    std::string empty;
    EXPECT_EQ(call.run(statement, Text(empty)), SQL_ERROR);
    EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, statement).message,
              diagnostic.message);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// A project as the catalog argument, or as the connection's current
// catalog, is the one read.
TEST_F(CatalogProjectE2eTest, AProjectGivenEitherWayIsUsed) {
  for (const bool attribute : {false, true}) {
    SCOPED_TRACE(attribute ? "SQL_ATTR_CURRENT_CATALOG" : "catalog argument");
    std::string project = "demo-project";
    if (attribute) {
      ASSERT_EQ(SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG,
                                  Text(project), SQL_NTS),
                SQL_SUCCESS);
    }
    for (const Call& call : ProjectCalls()) {
      SCOPED_TRACE(call.name);
      SQLHSTMT statement = NewStatement();
      const SQLRETURN rc =
          call.run(statement, attribute ? nullptr : Text(project));
      EXPECT_TRUE(SQL_SUCCEEDED(rc))
          << FirstDiagnostic(SQL_HANDLE_STMT, statement).message;
      SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
  }
}

// The project, schema and table-type lists need no project.
TEST_F(CatalogProjectE2eTest, ListingsWithoutAProjectStillAnswer) {
  std::string all = "%";
  std::string empty;
  const struct {
    const char* name;
    std::function<SQLRETURN(SQLHSTMT)> run;
    std::string first_cell;  // column 1, 2 or 4 of the first row
    SQLUSMALLINT column;
  } kListings[] = {
      {"projects",
       [&](SQLHSTMT s) {
         return SQLTables(s, Text(all), SQL_NTS, Text(empty), 0, Text(empty),
                          0, nullptr, 0);
       },
       "demo-project", 1},
      {"table types",
       [&](SQLHSTMT s) {
         return SQLTables(s, Text(empty), 0, Text(empty), 0, Text(empty), 0,
                          Text(all), SQL_NTS);
       },
       "", 4},
  };
  for (const auto& listing : kListings) {
    SCOPED_TRACE(listing.name);
    SQLHSTMT statement = NewStatement();
    ASSERT_TRUE(SQL_SUCCEEDED(listing.run(statement)))
        << FirstDiagnostic(SQL_HANDLE_STMT, statement).message;
    std::vector<std::string> cells;
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
      char cell[256] = {};
      SQLLEN length = 0;
      SQLGetData(statement, listing.column, SQL_C_CHAR, cell, sizeof cell,
                 &length);
      cells.push_back(cell);
    }
    EXPECT_FALSE(cells.empty());
    if (!listing.first_cell.empty()) {
      EXPECT_THAT(cells, ::testing::Contains(listing.first_cell));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

// SQLColumns: TYPE_NAME as SQLGetTypeInfo and SQL_DESC_TYPE_NAME name the
// type (STRUCT, not RECORD), NUM_PREC_RADIX only for numbers.
TEST_F(CatalogProjectE2eTest, ColumnRowsAgreeWithTheRestOfTheDriver) {
  std::string project = "demo-project";
  std::string dataset = "types";
  std::string table = "all_types";
  std::string all = "%";
  SQLHSTMT columns = NewStatement();
  ASSERT_EQ(SQLColumns(columns, Text(project), SQL_NTS, Text(dataset), SQL_NTS,
                       Text(table), SQL_NTS, Text(all), SQL_NTS),
            SQL_SUCCESS);
  struct Row {
    std::string type_name;
    bool radix_null;
    SQLINTEGER radix;
  };
  std::map<std::string, Row> rows;
  while (SQL_SUCCEEDED(SQLFetch(columns))) {
    char name[128] = {}, type_name[128] = {};
    SQLINTEGER radix = 0;
    SQLLEN radix_indicator = 0;
    SQLGetData(columns, 4, SQL_C_CHAR, name, sizeof name, nullptr);
    SQLGetData(columns, 6, SQL_C_CHAR, type_name, sizeof type_name, nullptr);
    SQLGetData(columns, 10, SQL_C_SLONG, &radix, 0, &radix_indicator);
    rows[name] = {type_name, radix_indicator == SQL_NULL_DATA, radix};
  }
  SQLFreeHandle(SQL_HANDLE_STMT, columns);
  ASSERT_EQ(rows.size(), 18u);

  const struct {
    const char* column;
    const char* type_name;
    int radix;  // 0: NULL
  } kExpected[] = {
      {"t_struct", "STRUCT", 0},     {"t_string", "STRING", 0},
      {"t_bytes", "BYTES", 0},       {"t_int64", "INT64", 10},
      {"t_float64", "FLOAT64", 2},   {"t_numeric", "NUMERIC", 10},
      {"t_bignumeric", "BIGNUMERIC", 10}, {"t_bool", "BOOL", 0},
      {"t_date", "DATE", 0},         {"t_timestamp", "TIMESTAMP", 0},
      {"t_json", "JSON", 0},         {"t_range", "RANGE", 0},
      {"t_ints", "ARRAY", 0},
  };
  // The same columns as a query describes them (in the project given now).
  ASSERT_EQ(SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, Text(project),
                              SQL_NTS),
            SQL_SUCCESS);
  SQLHSTMT query = NewStatement();
  std::string text = "SELECT * FROM `types.all_types`";
  ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(query, Text(text), SQL_NTS)));
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumResultCols(query, &count), SQL_SUCCESS);
  std::map<std::string, std::string> described;
  for (SQLUSMALLINT i = 1; i <= count; ++i) {
    char name[128] = {}, type_name[128] = {};
    SQLColAttribute(query, i, SQL_DESC_NAME, name, sizeof name, nullptr,
                    nullptr);
    SQLColAttribute(query, i, SQL_DESC_TYPE_NAME, type_name, sizeof type_name,
                    nullptr, nullptr);
    described[name] = type_name;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, query);

  // And the names SQLGetTypeInfo lists.
  SQLHSTMT types = NewStatement();
  ASSERT_EQ(SQLGetTypeInfo(types, SQL_ALL_TYPES), SQL_SUCCESS);
  std::vector<std::string> type_names;
  while (SQL_SUCCEEDED(SQLFetch(types))) {
    char type_name[128] = {};
    SQLGetData(types, 1, SQL_C_CHAR, type_name, sizeof type_name, nullptr);
    type_names.push_back(type_name);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, types);

  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.column);
    ASSERT_EQ(rows.count(e.column), 1u);
    const Row& row = rows[e.column];
    EXPECT_EQ(row.type_name, e.type_name);
    EXPECT_EQ(described[e.column], e.type_name);
    EXPECT_THAT(type_names, ::testing::Contains(e.type_name));
    if (e.radix == 0) {
      EXPECT_TRUE(row.radix_null) << row.radix;
    } else {
      EXPECT_FALSE(row.radix_null);
      EXPECT_EQ(row.radix, e.radix);
    }
  }
}

}  // namespace
