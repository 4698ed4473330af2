// The INFORMATION_SCHEMA views over an in-memory catalog, queried with the
// texts the driver sends, parameters bound by name.
#include "testing/fake_service/rest/information_schema.h"

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"
#include "testing/fake_service/rest/fake_seeds.h"
#include "testing/fake_service/rest/sql_text.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::ElementsAre;
using Rows = std::vector<std::string>;  // one "a|b|c" text per row

nlohmann::json Field(std::string name, std::string type) {
  return {{"name", std::move(name)}, {"type", std::move(type)},
          {"mode", "NULLABLE"}};
}

// An empty name leaves keyName out, so the view code has to make a name up. Starting columns as an
// array keeps an empty refs list as an empty array rather than null.
nlohmann::json ForeignKey(std::string name, std::string table,
                          std::vector<std::pair<std::string, std::string>> refs) {
  nlohmann::json columns = nlohmann::json::array();
  for (auto& r : refs) {
    columns.push_back({{"referencingColumn", r.first}, {"referencedColumn", r.second}});
  }
  nlohmann::json key = {{"referencedTable",
                         {{"projectId", "example.com:corp"},
                          {"datasetId", "sales"},
                          {"tableId", std::move(table)}}},
                        {"columnReferences", columns}};
  if (!name.empty()) key["keyName"] = std::move(name);
  return key;
}

// GoogleTest builds a new fixture for each test, so a status set in one test does not reach the
// next.
class InformationSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_.AddProject("example.com:corp", "Corp");
    catalog_.AddDataset("example.com:corp", "sales", "US", "");
    catalog_.AddDataset("example.com:corp", "empty", "US", "");
    TableSpec orders;
    orders.project_id = "example.com:corp";
    orders.dataset_id = "sales";
    orders.table_id = "orders";
    orders.fields = {Field("id", "INT64"), Field("rev", "INT64")};
    // The key order is the reverse of the field order, so a position taken from the fields or from
    // the foreign key's own order would give a wrong result in the key tests.
    orders.primary_key = {"rev", "id"};
    catalog_.AddTable(orders);
    // Copying orders carries the project and dataset over. The expected rows follow the order in
    // which the tables are added.
    TableSpec products = orders;
    products.table_id = "products";
    products.fields = {Field("sku", "STRING")};
    products.primary_key = {"sku"};
    catalog_.AddTable(products);
    TableSpec items = orders;
    items.table_id = "order_items";
    items.fields = {Field("order_id", "INT64"), Field("order_rev", "INT64"),
                    Field("sku", "STRING")};
    items.primary_key = {"order_id", "sku"};
    // One named key of two columns and one unnamed key. The unnamed one is second in the array, so
    // its made-up name ends in 2, not 1.
    items.foreign_keys = nlohmann::json::array(
        {ForeignKey("fk_order", "orders",
                    {{"order_id", "id"}, {"order_rev", "rev"}}),
         ForeignKey("", "products", {{"sku", "sku"}})});
    catalog_.AddTable(items);

    catalog_.AddRoutine({"example.com:corp", "sales", "refresh", "PROCEDURE", "",
                         "Refreshes",
                         {{"since", "IN", "DATE", true},
                          {"count", "OUT", "INT64", false},
                          {"cursor", "INOUT", "STRING", true}}});
    catalog_.AddRoutine({"example.com:corp", "sales", "CamelProc", "FUNCTION",
                         "FLOAT64", "", {{"x", "IN", "FLOAT64", true}}});
    // As a LIKE pattern a_c also matches abc, since the underscore stands for one character; the
    // search test needs both routines.
    catalog_.AddRoutine({"example.com:corp", "sales", "a_c", "TABLE FUNCTION",
                         "", "", {}});
    catalog_.AddRoutine({"example.com:corp", "sales", "abc", "PROCEDURE", "", "",
                         {}});
  }

  // Runs `sql` as the fake would, in `dataset` by default.
  Rows Run(std::string const& sql, std::map<std::string, std::string> const& params,
           std::string const& dataset = "sales") {
    // The lambda supplies the SELECT for a name that RewriteSql hands it. Its checks are not
    // fatal, so after a failure the run goes on to the prepare step.
    auto const rewritten = RewriteSql(sql, [&](std::string const& name) {
      auto view = ResolveInformationSchema(catalog_, name, "example.com:corp",
                                           dataset);
      EXPECT_TRUE(view.matched) << name;
      EXPECT_EQ(view.status, 0) << view.message;
      return view.sql;
    });
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(catalog_.db(), rewritten.c_str(), -1, &stmt,
                                 nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(catalog_.db()) << "\n"
        << rewritten;
    Rows rows;
    // A failed prepare leaves stmt null, and EXPECT_EQ does not stop the function, so it has to
    // return before stmt is used.
    if (stmt == nullptr) return rows;
    for (auto const& p : params) {
      // The keys of params carry no @, so it is added here. The index is 0 when the statement
      // lacks the parameter, so a test must pass just the names its query uses.
      auto const index =
          sqlite3_bind_parameter_index(stmt, ("@" + p.first).c_str());
      EXPECT_GT(index, 0) << p.first;
      sqlite3_bind_text(stmt, index, p.second.c_str(), -1, SQLITE_TRANSIENT);
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // SQLite returns a null pointer for NULL, which gets its own marker so that it differs
        // from an empty string.
        auto const* text = sqlite3_column_text(stmt, i);
        if (i != 0) row += "|";
        row += text ? reinterpret_cast<char const*>(text) : "<null>";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  FakeCatalog catalog_{":memory:"};
};

TEST_F(InformationSchemaTest, RoutinesAndParametersByPosition) {
  EXPECT_THAT(
      Run("SELECT * FROM `example.com:corp.sales.INFORMATION_SCHEMA.ROUTINES` "
          "WHERE routine_name = @procedure_name",
          {{"procedure_name", "refresh"}}),
      ElementsAre("example.com:corp|sales|refresh|example.com:corp|sales|"
                  "refresh|PROCEDURE|<null>|Refreshes"));
  // The function's return type comes first, at position 0 with NULL mode and name, and x follows
  // at 1. SELECT * also pins the order of the columns.
  EXPECT_THAT(
      Run("SELECT * FROM `example.com:corp.sales.INFORMATION_SCHEMA.PARAMETERS` "
          "WHERE specific_name = @procedure_name",
          {{"procedure_name", "CamelProc"}}),
      ElementsAre("example.com:corp|sales|CamelProc|0|<null>|YES|<null>|FLOAT64",
                  "example.com:corp|sales|CamelProc|1|IN|YES|x|FLOAT64"));
  EXPECT_THAT(
      Run("SELECT parameter_name, parameter_mode, is_nullable FROM "
          "`sales.INFORMATION_SCHEMA.PARAMETERS` WHERE specific_name = "
          "@procedure_name",
          {{"procedure_name", "refresh"}}),
      ElementsAre("since|IN|YES", "count|OUT|<null>", "cursor|INOUT|YES"));
}

TEST_F(InformationSchemaTest, CountsAndCaseSensitiveLike) {
  const std::string counts =
      "SELECT SUM(CASE WHEN parameter_mode = 'IN' OR parameter_mode = 'INOUT' "
      "OR parameter_mode IS NULL THEN 1 ELSE 0 END) AS num_input_params, "
      "SUM(CASE WHEN parameter_mode = 'OUT' OR parameter_mode = 'INOUT' THEN 1 "
      "ELSE 0 END) AS num_output_params FROM "
      "`example.com:corp.sales.INFORMATION_SCHEMA.PARAMETERS` WHERE "
      "specific_name = @procedure_name";
  // since and cursor count as input, count and cursor as output, so the INOUT parameter is on both
  // sides.
  EXPECT_THAT(Run(counts, {{"procedure_name", "refresh"}}), ElementsAre("2|2"));
  // The return row has a NULL mode and counts as input beside x, which gives 2.
  EXPECT_THAT(Run(counts, {{"procedure_name", "CamelProc"}}), ElementsAre("2|0"));
  // abc has no parameters, and SUM over no rows is NULL, not 0.
  EXPECT_THAT(Run(counts, {{"procedure_name", "abc"}}),
              ElementsAre("<null>|<null>"));

  const std::string search =
      "SELECT routine_name, routine_schema, routine_type FROM "
      "`example.com:corp.sales.INFORMATION_SCHEMA.ROUTINES` WHERE "
      "routine_name LIKE @procedure_name AND routine_type IN ('PROCEDURE', "
      "'FUNCTION', 'TABLE FUNCTION')";
  EXPECT_THAT(Run(search, {{"procedure_name", "a_c"}}),
              ElementsAre("a_c|sales|TABLE FUNCTION", "abc|sales|PROCEDURE"));
  // LIKE in SQLite ignores ASCII case by default, so the empty result depends on the catalog's
  // connection matching by case. The next query lowers both sides to get a match again.
  EXPECT_THAT(Run(search, {{"procedure_name", "camel%"}}), ElementsAre());
  EXPECT_THAT(
      Run("SELECT routine_name FROM `example.com:corp.sales.INFORMATION_SCHEMA."
          "ROUTINES` WHERE LOWER(routine_name) LIKE LOWER(@procedure_name)",
          {{"procedure_name", "CAMELPROC"}}),
      ElementsAre("CamelProc"));
}

TEST_F(InformationSchemaTest, KeyViews) {
  // The name has no qualifier, so Run's default dataset, sales, applies. A key of two columns is
  // still one row in this view.
  EXPECT_THAT(
      Run("SELECT constraint_name, table_name, constraint_type FROM "
          "INFORMATION_SCHEMA.TABLE_CONSTRAINTS",
          {}),
      ElementsAre("orders.pk$|orders|PRIMARY KEY",
                  "products.pk$|products|PRIMARY KEY",
                  "order_items.pk$|order_items|PRIMARY KEY",
                  "fk_order|order_items|FOREIGN KEY",
                  "order_items.fk$2|order_items|FOREIGN KEY"));
  // order_id points at id, second in the key (rev, id), so it reads 1 then 2, while order_rev
  // reads 2 then 1. Primary key columns have NULL in the last place.
  EXPECT_THAT(
      Run("SELECT constraint_name, column_name, ordinal_position, "
          "position_in_unique_constraint FROM "
          "INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE table_name = "
          "'order_items'",
          {}),
      ElementsAre("order_items.pk$|order_id|1|<null>",
                  "order_items.pk$|sku|2|<null>", "fk_order|order_id|1|2",
                  "fk_order|order_rev|2|1", "order_items.fk$2|sku|1|1"));
  // The table shown is the referenced one, so order_items appears just as part of a constraint
  // name.
  EXPECT_THAT(
      Run("SELECT table_name, column_name, constraint_name FROM "
          "`INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE`",
          {}),
      ElementsAre("orders|id|fk_order", "orders|rev|fk_order",
                  "products|sku|order_items.fk$2"));
  // A dataset without keys gives no rows, yet the statement must still prepare and know its
  // columns.
  EXPECT_THAT(Run("SELECT * FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE", {},
                  "empty"),
              ElementsAre());
}

// The driver's foreign-key query, verbatim, finds each column pair once,
// in the order of its ordering clause.
TEST_F(InformationSchemaTest, ForeignKeyTemplateRuns) {
  namespace d = ::korvel::cloud::odbc_tw_driver_internal;
  // Each filter is followed by a parameter name that Run binds with @. The primary and foreign
  // sides share the names, so two values serve four filters.
  std::string query(d::kForeignKeysQueryTemplate);
  for (auto const& f :
       {std::string(d::kPkCatalogFilter) + "catalog_name",
        std::string(d::kPkDatasetFilter) + "schema_name",
        std::string(d::kFkCatalogFilter) + "catalog_name",
        std::string(d::kFkDatasetFilter) + "schema_name"}) {
    query += f;
  }
  auto const order = " " + std::string(d::kForeignKeysOrderByClause);
  std::map<std::string, std::string> params = {
      {"catalog_name", "example.com:corp"}, {"schema_name", "sales"}};
  // ElementsAre checks the order too: the rev pair comes first although it is second in fk_order,
  // as the 2 in its ninth field shows.
  EXPECT_THAT(
      Run(query + order, params),
      ElementsAre(
          "example.com:corp|sales|orders|rev|example.com:corp|sales|"
          "order_items|order_rev|2|<null>|<null>|fk_order|orders.pk$|2",
          "example.com:corp|sales|orders|id|example.com:corp|sales|"
          "order_items|order_id|1|<null>|<null>|fk_order|orders.pk$|2",
          "example.com:corp|sales|products|sku|example.com:corp|sales|"
          "order_items|sku|1|<null>|<null>|order_items.fk$2|products.pk$|2"));
  params["pk_table_name"] = "products";
  EXPECT_EQ(Run(query + std::string(d::kPkTableEqualsFilter) +
                    "pk_table_name" + order,
                params)
                .size(),
            1u);
  // Run expects each parameter it is given to occur in the query, so pk_table_name has to go
  // before the next call.
  params.erase("pk_table_name");
  params["fk_table_name"] = "order%";
  EXPECT_EQ(Run(query + std::string(d::kFkTableFilter) + "fk_table_name" + order,
                params)
                .size(),
            3u);
  // The stored name is order_items, so a capital O finds nothing when LIKE minds the case.
  params["fk_table_name"] = "Order%";
  EXPECT_EQ(Run(query + std::string(d::kFkTableFilter) + "fk_table_name" + order,
                params)
                .size(),
            0u);
}

TEST_F(InformationSchemaTest, UnresolvablePaths) {
  // dataset is the default dataset passed to the resolver, which is called directly because Run
  // expects status 0. The last two cases do resolve, one through its full path and one in lower
  // case with a default dataset.
  struct Case {
    std::string name;
    std::string dataset;
    int status;
  };
  for (auto const& c : std::vector<Case>{
           {"example.com:corp.nope.INFORMATION_SCHEMA.ROUTINES", "", 404},
           {"other.sales.INFORMATION_SCHEMA.ROUTINES", "", 404},
           {"INFORMATION_SCHEMA.ROUTINES", "", 400},
           {"sales.INFORMATION_SCHEMA.COLUMNS_X", "", 400},
           {"example.com:corp.sales.INFORMATION_SCHEMA.ROUTINES", "", 0},
           {"information_schema.parameters", "sales", 0},
       }) {
    auto view = ResolveInformationSchema(catalog_, c.name, "example.com:corp",
                                         c.dataset);
    EXPECT_TRUE(view.matched) << c.name;
    EXPECT_EQ(view.status, c.status) << c.name << ": " << view.message;
  }
  // The dataset exists, so without this status the lookup would give 0. The path joins project and
  // dataset with a slash, as the resolver does.
  catalog_.SetObjectStatus("example.com:corp/empty", 403);
  EXPECT_EQ(ResolveInformationSchema(catalog_, "empty.INFORMATION_SCHEMA.ROUTINES",
                                     "example.com:corp", "")
                .status,
            403);
  // The part before the last is sales, not INFORMATION_SCHEMA, so an ordinary table name stays
  // unmatched.
  EXPECT_FALSE(ResolveInformationSchema(catalog_, "sales.orders",
                                        "example.com:corp", "")
                   .matched);
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
