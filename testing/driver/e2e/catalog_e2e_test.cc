// The catalog functions through the unixODBC Driver Manager against the
// local service fake (`tarnwell_fake --seed catalog` on 127.0.0.1, data
// source catalog "cat-alpha"): tables, columns, keys, statistics, special
// columns and type information, each through the narrow (A) and the wide
// (W) entry points, reading the rows with SQLFetch and SQLGetData.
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

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::PostKnob;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Rows = std::vector<std::vector<std::string>>;

// Stands in for SQL NULL in Rows, so that a null cell and an empty text stay different when rows
// are compared.
constexpr char kNull[] = "<null>";

using ::korvel::cloud::odbc_e2e::ConnectedStatementTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// Registration happens while statics are initialized, before the tests run. googletest owns the
// object and deletes it, so nothing here frees it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_catalog_e2e_XXXXXX", "cat-alpha", "catalog"));

// A name argument: null, or a text.
struct Name {
  const char* text;
  Name(const char* t) : text(t) {}  // NOLINT(runtime/explicit)
};

// The narrow or the wide form of every call.
struct Form {
  const char* name;
  bool wide;

  // Holds the converted texts for the duration of one call.
  struct Args {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
  };
  // Turns each name into a pointer to a writable, terminated copy and hands the pointers to `call`
  // in the same order. The copies live in `args` until `call` returns, so `call` must not keep a
  // pointer. Only the vector that `wide` selects is filled.
  template <typename Call>
  SQLRETURN WithNames(std::vector<Name> names, Call call) const {
    Args args;
    // The capacity is needed for correctness: `pointers` holds addresses inside the elements. If
    // push_back reallocated, a short text such as "orders", usually stored within the string
    // object itself, would move and leave the earlier pointers dangling.
    args.narrow.reserve(names.size());
    args.wide.reserve(names.size());
    std::vector<void*> pointers;
    for (const Name& n : names) {
      if (n.text == nullptr) {
        pointers.push_back(nullptr);
      } else if (wide) {
        args.wide.push_back(ToUtf16(n.text));
        // For "" this is the address of the terminator, so an empty name arrives as a non-null
        // pointer to an empty text, while a null name stays a null pointer.
        pointers.push_back(&args.wide.back()[0]);
      } else {
        args.narrow.push_back(n.text);
        pointers.push_back(&args.narrow.back()[0]);
      }
    }
    return call(pointers);
  }
  // Each length is SQL_NTS, also beside a null pointer. A test that needs another length has to
  // call the ODBC function directly, as CatalogEmptyArgumentsE2eTest does.
  SQLRETURN Tables(SQLHSTMT s, Name c, Name sc, Name t, Name ty) const {
    return WithNames({c, sc, t, ty}, [&](const std::vector<void*>& p) {
      return wide ? SQLTablesW(s, W(p[0]), SQL_NTS, W(p[1]), SQL_NTS, W(p[2]),
                               SQL_NTS, W(p[3]), SQL_NTS)
                  : SQLTables(s, N(p[0]), SQL_NTS, N(p[1]), SQL_NTS, N(p[2]),
                              SQL_NTS, N(p[3]), SQL_NTS);
    });
  }
  SQLRETURN Columns(SQLHSTMT s, Name c, Name sc, Name t, Name col) const {
    return WithNames({c, sc, t, col}, [&](const std::vector<void*>& p) {
      return wide ? SQLColumnsW(s, W(p[0]), SQL_NTS, W(p[1]), SQL_NTS, W(p[2]),
                                SQL_NTS, W(p[3]), SQL_NTS)
                  : SQLColumns(s, N(p[0]), SQL_NTS, N(p[1]), SQL_NTS, N(p[2]),
                               SQL_NTS, N(p[3]), SQL_NTS);
    });
  }
  SQLRETURN PrimaryKeys(SQLHSTMT s, Name c, Name sc, Name t) const {
    return WithNames({c, sc, t}, [&](const std::vector<void*>& p) {
      return wide ? SQLPrimaryKeysW(s, W(p[0]), SQL_NTS, W(p[1]), SQL_NTS,
                                    W(p[2]), SQL_NTS)
                  : SQLPrimaryKeys(s, N(p[0]), SQL_NTS, N(p[1]), SQL_NTS,
                                   N(p[2]), SQL_NTS);
    });
  }
  SQLRETURN Statistics(SQLHSTMT s, Name c, Name sc, Name t) const {
    return WithNames({c, sc, t}, [&](const std::vector<void*>& p) {
      return wide ? SQLStatisticsW(s, W(p[0]), SQL_NTS, W(p[1]), SQL_NTS,
                                   W(p[2]), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK)
                  : SQLStatistics(s, N(p[0]), SQL_NTS, N(p[1]), SQL_NTS,
                                  N(p[2]), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    });
  }
  // Takes a table name only: catalog and schema go in as null with length 0, so p[0] is the table
  // here, not the catalog as in the methods above.
  SQLRETURN SpecialColumns(SQLHSTMT s, Name t) const {
    return WithNames({t}, [&](const std::vector<void*>& p) {
      return wide ? SQLSpecialColumnsW(s, SQL_BEST_ROWID, nullptr, 0, nullptr,
                                       0, W(p[0]), SQL_NTS, SQL_SCOPE_SESSION,
                                       SQL_NULLABLE)
                  : SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, nullptr,
                                      0, N(p[0]), SQL_NTS, SQL_SCOPE_SESSION,
                                      SQL_NULLABLE);
    });
  }
  SQLRETURN TypeInfo(SQLHSTMT s) const {
    return wide ? SQLGetTypeInfoW(s, SQL_ALL_TYPES)
                : SQLGetTypeInfo(s, SQL_ALL_TYPES);
  }

  // Every row, every column, through SQLFetch and SQLGetData.
  Rows Read(SQLHSTMT s) const {
    Rows rows;
    SQLSMALLINT count = 0;
    EXPECT_EQ(SQLNumResultCols(s, &count), SQL_SUCCESS);
    // Any return other than SQL_SUCCESS ends the loop, including the SQL_NO_DATA that follows the
    // last row.
    while (SQLFetch(s) == SQL_SUCCESS) {
      std::vector<std::string> row;
      for (SQLUSMALLINT c = 1; c <= count; ++c) {
        // One buffer serves both forms. SQLGetData takes its size in bytes, while ToUtf8 below
        // takes it in SQLWCHAR units, hence the division there.
        SQLWCHAR buffer[1024];
        SQLLEN length = 0;
        const SQLRETURN rc =
            SQLGetData(s, c, wide ? SQL_C_WCHAR : SQL_C_CHAR, buffer,
                       sizeof buffer, &length);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << c;
        // Tested before the buffer is read, because a null cell reports itself only through the
        // indicator and leaves the uninitialized buffer without a text.
        if (length == SQL_NULL_DATA) {
          row.push_back(kNull);
        } else if (wide) {
          row.push_back(ToUtf8(buffer, sizeof buffer / sizeof(SQLWCHAR)));
        } else {
          row.push_back(reinterpret_cast<char*>(buffer));
        }
      }
      rows.push_back(row);
    }
    // The tests run one catalog call after another on the same statement. With the cursor still
    // open, the next one would fail with an invalid cursor state (24000).
    EXPECT_EQ(SQLFreeStmt(s, SQL_CLOSE), SQL_SUCCESS);
    return rows;
  }
  // The name of result column `column`.
  std::string ColumnName(SQLHSTMT s, SQLUSMALLINT column) const {
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDescribeColA(s, column, name, sizeof name,
                                              &length, &type, &size, &digits,
                                              &nullable)));
    return reinterpret_cast<char*>(name);
  }

 private:
  // WithNames passes untyped pointers, so the cast has to match the vector they came from: N for
  // `narrow`, W for `wide`. Both that choice and the function choice depend on the same `wide`
  // flag.
  static SQLCHAR* N(void* p) { return static_cast<SQLCHAR*>(p); }
  static SQLWCHAR* W(void* p) { return static_cast<SQLWCHAR*>(p); }
};

const Form kForms[] = {{"A", false}, {"W", true}};

// For texts a test owns itself. The non-const reference refuses temporaries, so the pointer refers
// to a named string; it is valid only while that string lives unchanged. Inside Form, the static
// members of the same name hide these two.
SQLCHAR* N(std::string& text) { return reinterpret_cast<SQLCHAR*>(&text[0]); }
SQLWCHAR* W(std::u16string& text) {
  return reinterpret_cast<SQLWCHAR*>(&text[0]);
}

// Picks one cell from each row, in row order. `index` counts from 0, so result column 3, the table
// name in SQLTables, is index 2. A row with too few cells makes at() throw instead of reading past
// its end.
std::vector<std::string> Column(const Rows& rows, std::size_t index) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(row.at(index));
  return values;
}

class CatalogE2eTest : public ConnectedStatementTest<> {
 protected:
  // Gives the SQLSTATE of the statement's first diagnostic record, or "" if SQLGetDiagRecA does
  // not return SQL_SUCCESS; in that case `text` is left as it was. The array of 6 holds the five
  // characters and the terminator.
  std::string FirstState(std::string* text = nullptr) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLCHAR message[512];
    if (SQLGetDiagRecA(SQL_HANDLE_STMT, statement_, 1, state, &native, message,
                       sizeof message, &length) != SQL_SUCCESS) {
      return "";
    }
    if (text != nullptr) *text = reinterpret_cast<char*>(message);
    return reinterpret_cast<char*>(state);
  }
  static const std::string& Http() {
    return FakeEnvironment::setup_.endpoints.http;
  }
  // The number of table reads the fake recorded so far.
  static std::size_t TableReads() {
    std::size_t reads = 0;
    const nlohmann::json record = RequestRecord(Http());
    EXPECT_TRUE(record.is_object()) << record.dump().substr(0, 300);
    for (const auto& call : record["requests"]) {
      // value() gives "" for an entry without an "endpoint" key, so such an entry is passed over
      // and not counted.
      if (call.value("endpoint", "") == "tables.get") ++reads;
    }
    return reads;
  }
};

TEST_F(CatalogE2eTest, CatalogsSchemasAndTypes) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // "%" as catalog with empty schema and table asks SQLTables for the list of catalogs. The two
    // empty texts are part of the request: nulls there would not select this list.
    ASSERT_EQ(form.Tables(statement_, "%", "", "", nullptr), SQL_SUCCESS);
    EXPECT_EQ(form.ColumnName(statement_, 1), "TABLE_CAT");
    EXPECT_EQ(form.ColumnName(statement_, 5), "REMARKS");
    EXPECT_THAT(Column(form.Read(statement_), 0),
                ElementsAre("cat-alpha", "cat-beta", "example.com:corp",
                            "exampleXcom:corp"));
    // The same kind of request for schemas: "%" moves to the schema argument and the catalog is
    // empty. The rows carry no catalog, which the null check on the first cell confirms.
    ASSERT_EQ(form.Tables(statement_, "", "%", "", nullptr), SQL_SUCCESS);
    const Rows schemas = form.Read(statement_);
    EXPECT_THAT(Column(schemas, 1),
                ElementsAre("sales", "sales_eu", "salesXeu", "locked", "gone",
                            "wide", "ref", "corp_data", "lookalike_data"));
    EXPECT_EQ(schemas.at(0).at(0), kNull);
    // With the three names empty and "%" as type, the answer lists the table types, found in
    // column 4 (index 3).
    ASSERT_EQ(form.Tables(statement_, "", "", "", "%"), SQL_SUCCESS);
    EXPECT_THAT(Column(form.Read(statement_), 3),
                ElementsAre("TABLE", "VIEW", "EXTERNAL", "MATERIALIZED VIEW",
                            "SNAPSHOT"));
  }
}

TEST_F(CatalogE2eTest, TablesWithTypesAndInaccessibleDatasets) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(form.Tables(statement_, "cat-alpha", "sales", "%", nullptr),
              SQL_SUCCESS);
    const Rows sales = form.Read(statement_);
    // ElementsAre also checks order, so this list and the types below pair up by position:
    // "external_events" is fourth and so is "EXTERNAL". The accented name tests text conversion in
    // both forms.
    EXPECT_THAT(Column(sales, 2),
                ElementsAre("orders", "products", "order_items",
                            "external_events", "daily_totals",
                            "orders_snapshot", "orders_clone", "commandes_été",
                            "big_orders"));
    EXPECT_THAT(Column(sales, 3),
                ElementsAre("TABLE", "TABLE", "TABLE", "EXTERNAL",
                            "MATERIALIZED VIEW", "SNAPSHOT", "TABLE", "TABLE",
                            "VIEW"));
    EXPECT_EQ(sales.at(0).at(4), "cat-alpha");
    // The type is quoted here and bare ("TABLE") in the next call; both spellings have to work.
    // Only "big_orders" may remain: "daily_totals" is a "MATERIALIZED VIEW", so the type has to
    // match as a whole.
    ASSERT_EQ(form.Tables(statement_, "cat-alpha", "sales", "%", "'VIEW'"),
              SQL_SUCCESS);
    EXPECT_THAT(Column(form.Read(statement_), 2), ElementsAre("big_orders"));
    // "locked" (403) and "gone" (404) are skipped.
    ASSERT_EQ(form.Tables(statement_, "cat-alpha", "%", "%", "TABLE"),
              SQL_SUCCESS);
    // Both datasets do appear in the schema list of CatalogsSchemasAndTypes; it is their tables
    // that are left out here. The exact SQL_SUCCESS above means that skipping them raises no
    // warning either.
    for (const auto& dataset : Column(form.Read(statement_), 1)) {
      EXPECT_NE(dataset, "locked");
      EXPECT_NE(dataset, "gone");
    }
  }
}

TEST_F(CatalogE2eTest, WideDatasetInListingPages) {
  // Pages of 100 split the 250 tables into 100, 100 and 50. A listing that stopped after the first
  // page would give 100 rows and fail the size check below.
  ASSERT_TRUE(PostKnob(Http(), "/_fake/list_page_size", R"({"size": 100})"));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(form.Tables(statement_, "cat-alpha", "wide", "%", nullptr),
              SQL_SUCCESS);
    const Rows rows = form.Read(statement_);
    // Fatal on a mismatch, because front() and back() on an empty result would be undefined.
    ASSERT_EQ(rows.size(), 250u);
    EXPECT_EQ(rows.front().at(2), "w000");
    EXPECT_EQ(rows.back().at(2), "w249");
  }
  // The setting belongs to the fake, which the other tests in this program use as well, so it must
  // not outlast this test.
  ASSERT_TRUE(PostKnob(Http(), "/_fake/list_page_size", R"({"size": 0})"));
}

// A server failure the client library does not retry (HTTP 500 counts as
// unavailable there and is retried for its whole retry budget) fails the
// listing with HY000.
TEST_F(CatalogE2eTest, ServiceFailureFailsTheCall) {
  // Only one dataset of "cat-beta" gets the status, and the "%" schema below makes the listing
  // reach it. Unlike the 403 and 404 datasets that are skipped, this one has to fail the whole
  // call.
  ASSERT_TRUE(PostKnob(Http(), "/_fake/object_status",
                       R"({"project": "cat-beta", "dataset": "ref", "status": 501})"));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // The error is expected from SQLTables itself, not from a later fetch. No result is opened, so
    // there is nothing to Read or close before the next form.
    EXPECT_EQ(form.Tables(statement_, "cat-beta", "%", "%", nullptr),
              SQL_ERROR);
    EXPECT_EQ(FirstState(), "HY000");
  }
  ASSERT_TRUE(PostKnob(Http(), "/_fake/object_status",
                       R"({"project": "cat-beta", "dataset": "ref", "status": null})"));
}

TEST_F(CatalogE2eTest, ColumnsExactAndByPattern) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    // Taken anew for each form, since the reads of the previous form are already in the count.
    const std::size_t reads = TableReads();
    ASSERT_EQ(form.Columns(statement_, "cat-alpha", "sales", "orders", "%"),
              SQL_SUCCESS);
    EXPECT_EQ(form.ColumnName(statement_, 6), "TYPE_NAME");
    const Rows orders = form.Read(statement_);
    // Counted after Read, so requests made while fetching are included. A table named exactly must
    // cost a single table read.
    EXPECT_EQ(TableReads(), reads + 1);
    EXPECT_THAT(Column(orders, 3),
                ElementsAre("id", "customer", "amount", "ordered_at", "tags"));
    EXPECT_THAT(Column(orders, 5),
                ElementsAre("INT64", "STRING", "NUMERIC", "TIMESTAMP", "ARRAY"));
    // Row 1 is "customer", and each cell index is the ODBC column number less one: COLUMN_SIZE is
    // column 7, so index 6.
    EXPECT_EQ(orders.at(1).at(6), "50");           // COLUMN_SIZE
    EXPECT_EQ(orders.at(1).at(12), "'anonymous'");  // COLUMN_DEF
    EXPECT_EQ(orders.at(2).at(8), "2");            // DECIMAL_DIGITS
    EXPECT_EQ(orders.at(0).at(17), "NO");          // IS_NULLABLE

    // One row comes back per column, so each table name repeats: five times for "orders", five for
    // "order_items" and once each for the other two, 12 rows in all. "big_orders" is absent
    // because the pattern must match from the start of the name.
    ASSERT_EQ(form.Columns(statement_, "cat-alpha", "sales", "order%", "%"),
              SQL_SUCCESS);
    EXPECT_THAT(
        Column(form.Read(statement_), 2),
        ElementsAre("orders", "orders", "orders", "orders", "orders",
                    "order_items", "order_items", "order_items", "order_items",
                    "order_items", "orders_snapshot", "orders_clone"));
    // Accented text travels both ways here: in the table argument and in the column name "numéro"
    // that is read back.
    ASSERT_EQ(
        form.Columns(statement_, "cat-alpha", "sales", "commandes_été", "%"),
        SQL_SUCCESS);
    EXPECT_THAT(Column(form.Read(statement_), 3),
                ElementsAre("numéro", "client"));
  }
}

TEST_F(CatalogE2eTest, KeysStatisticsSpecialColumnsAndTypes) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    ASSERT_EQ(form.PrimaryKeys(statement_, "cat-alpha", "sales", "order_items"),
              SQL_SUCCESS);
    // Whole rows are compared, so this also fixes the order of a two-column key: "order_id" has
    // sequence 1 and "line" has 2.
    EXPECT_EQ(form.Read(statement_), (Rows{{"cat-alpha", "sales", "order_items",
                                            "order_id", "1", "order_items.pk$"},
                                           {"cat-alpha", "sales", "order_items",
                                            "line", "2", "order_items.pk$"}}));
    std::string message;
    // The streamed part is evaluated only if the assertion fails. FirstState then fills `message`
    // before it is printed.
    ASSERT_EQ(form.Statistics(statement_, nullptr, "sales", "orders"),
              SQL_SUCCESS)
        << FirstState(&message) << " " << message;
    const Rows orders = form.Read(statement_);
    ASSERT_EQ(orders.size(), 1u);
    // Index 10 is CARDINALITY, column 11 of SQLStatistics: three rows for the table. The view
    // below has a null there but still yields its one row.
    EXPECT_EQ(orders[0][10], "3");
    // Schema is null and the dataset stands before the dot in the table name, which must work as
    // well as a separate schema argument.
    ASSERT_EQ(form.Statistics(statement_, nullptr, nullptr, "sales.big_orders"),
              SQL_SUCCESS);
    const Rows view = form.Read(statement_);
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0][10], kNull);
    ASSERT_EQ(form.SpecialColumns(statement_, "orders"), SQL_SUCCESS);
    // The column count is asked before Read closes the result. It shows that an answer without
    // rows still has its full set of 8 columns.
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumResultCols(statement_, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 8);
    EXPECT_THAT(form.Read(statement_), IsEmpty());
    ASSERT_EQ(form.TypeInfo(statement_), SQL_SUCCESS);
    ASSERT_EQ(SQLNumResultCols(statement_, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 19);
    EXPECT_EQ(form.Read(statement_).size(), 17u);
  }
}

// An application that passes empty strings (SQL_NTS or an explicit length
// 0) through the narrow or the wide entry points, on a connection made
// narrow or wide, still gets the schema list and the table types, though
// the data source names a catalog; a null catalog and the other catalog
// functions take the data source's catalog for an empty one.
TEST(CatalogEmptyArgumentsE2eTest, EmptyCatalogIsNotTheCurrentOneForLists) {
  for (bool wide_connect : {false, true}) {
    SCOPED_TRACE(wide_connect ? "connected wide" : "connected narrow");
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env),
              SQL_SUCCESS);
    // Must precede the connection handle: the Driver Manager refuses to allocate one on an
    // environment whose ODBC version is not set.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    if (wide_connect) {
      std::u16string in = ToUtf16("DSN=TarnwellFake");
      ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnectW(
          dbc, nullptr, reinterpret_cast<SQLWCHAR*>(&in[0]), SQL_NTS, nullptr,
          0, nullptr, SQL_DRIVER_NOPROMPT)));
    } else {
      SQLCHAR in[] = "DSN=TarnwellFake";
      ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(
          dbc, nullptr, in, SQL_NTS, nullptr, 0, nullptr,
          SQL_DRIVER_NOPROMPT)));
    }
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    for (const Form& form : kForms) {
      // With SQL_NTS the emptiness is found at the terminator; with 0 it is stated by the length
      // alone. Form's methods pass SQL_NTS throughout, so the calls below are written out.
      for (SQLSMALLINT empty : {static_cast<SQLSMALLINT>(SQL_NTS),
                                static_cast<SQLSMALLINT>(0)}) {
        SCOPED_TRACE(std::string(form.name) +
                     (empty == 0 ? " length 0" : " SQL_NTS"));
        // Texts as the application holds them; the empty ones are given
        // with `empty` as their length.
        std::string n_empty, n_all = "%", n_sales = "sales",
                             n_orders = "orders", n_items = "order_items";
        std::u16string w_empty, w_all = u"%", w_sales = u"sales",
                                w_orders = u"orders", w_items = u"order_items";
        // The flags select one of three requests: `all_schemas` gives "", "%", "" for the schema
        // list; `all_types` gives three empty names and type "%"; `sales_tables` gives "sales" and
        // "%" for a table listing and takes precedence over `all_schemas`. Only the empty names
        // and the catalog use `empty` as length.
        auto tables = [&](bool null_catalog, bool all_schemas, bool all_types,
                          bool sales_tables) {
          if (form.wide) {
            return SQLTablesW(
                stmt, null_catalog ? nullptr : W(w_empty), empty,
                W(sales_tables ? w_sales : all_schemas ? w_all : w_empty),
                sales_tables ? SQL_NTS : all_schemas ? SQL_NTS : empty,
                W(sales_tables ? w_all : w_empty),
                sales_tables ? SQL_NTS : empty,
                all_types ? W(w_all) : nullptr, SQL_NTS);
          }
          return SQLTables(
              stmt, null_catalog ? nullptr : N(n_empty), empty,
              N(sales_tables ? n_sales : all_schemas ? n_all : n_empty),
              sales_tables ? SQL_NTS : all_schemas ? SQL_NTS : empty,
              N(sales_tables ? n_all : n_empty), sales_tables ? SQL_NTS : empty,
              all_types ? N(n_all) : nullptr, SQL_NTS);
        };
        ASSERT_EQ(tables(false, true, false, false), SQL_SUCCESS);
        const Rows schemas = form.Read(stmt);
        EXPECT_EQ(schemas.size(), 9u);
        // The size check above does not stop the test, so this guards the index when no rows came
        // back.
        if (!schemas.empty()) {
          EXPECT_EQ(schemas[0][0], kNull);
        }
        ASSERT_EQ(tables(false, false, true, false), SQL_SUCCESS);
        EXPECT_THAT(Column(form.Read(stmt), 3),
                    ElementsAre("TABLE", "VIEW", "EXTERNAL",
                                "MATERIALIZED VIEW", "SNAPSHOT"));
        // A null catalog is the data source's, for a table listing.
        ASSERT_EQ(tables(true, false, false, true), SQL_SUCCESS);
        const Rows sales = form.Read(stmt);
        ASSERT_FALSE(sales.empty());
        EXPECT_EQ(sales[0][0], "cat-alpha");
        // The other catalog functions take the current catalog for an
        // empty one.
        const SQLRETURN columns =
            form.wide
                ? SQLColumnsW(stmt, W(w_empty), empty, W(w_sales), SQL_NTS,
                              W(w_orders), SQL_NTS, W(w_all), SQL_NTS)
                : SQLColumns(stmt, N(n_empty), empty, N(n_sales), SQL_NTS,
                             N(n_orders), SQL_NTS, N(n_all), SQL_NTS);
        ASSERT_EQ(columns, SQL_SUCCESS);
        // Five rows are the five columns of "orders", so the empty catalog must have led to a
        // catalog that holds that table.
        EXPECT_EQ(Column(form.Read(stmt), 0).size(), 5u);
        const SQLRETURN keys =
            form.wide ? SQLPrimaryKeysW(stmt, W(w_empty), empty, W(w_sales),
                                        SQL_NTS, W(w_items), SQL_NTS)
                      : SQLPrimaryKeys(stmt, N(n_empty), empty, N(n_sales),
                                       SQL_NTS, N(n_items), SQL_NTS);
        ASSERT_EQ(keys, SQL_SUCCESS);
        const Rows key_rows = form.Read(stmt);
        ASSERT_FALSE(key_rows.empty());
        EXPECT_EQ(key_rows[0][0], "cat-alpha");
      }
    }
    // Handles go in reverse order of creation. A connection has to be disconnected before it can
    // be freed, and the environment can be freed only once its connection is gone. The next pass
    // starts with new handles.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
}

}  // namespace
