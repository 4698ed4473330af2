/*
 * Fills a `FakeCatalog` with the fixed data sets that tests and benchmarks query. `ApplySeeds`
 * maps the names of a list to seed functions; these register projects, datasets, tables, views and
 * routines through the catalog, then insert rows as SQL on its SQLite store. Definitions are
 * registered on each run, while rows go in after a look at the row count, because the store may be
 * a file that an earlier run has filled. Tables must be added before the INSERT statements and
 * views that name them.
 */
#include "testing/fake_service/rest/fake_seeds.h"

#include <cstdio>
#include <vector>

#include "absl/strings/match.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "testing/fake_service/rest/sqlite_statement.h"
#include "testing/fake_service/rest/value_checks.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

// Builds a field in the service's schema shape. Extra members such as "maxLength" or "precision"
// are set on the returned object by the caller, as text: the schema JSON carries these numbers as
// strings.
nlohmann::json Field(std::string name, std::string type,
                     std::string mode = "NULLABLE") {
  return {{"name", std::move(name)}, {"type", std::move(type)},
          {"mode", std::move(mode)}};
}

// Counts through the table's full id, quoted as one SQLite identifier: "demo-project.shop.orders"
// is the name of one table here, dots included. The table must exist already, so callers add it
// first.
std::int64_t RowCount(FakeCatalog& catalog, std::string const& full_id) {
  SqliteStatement s(catalog.db(),
                    "SELECT COUNT(*) FROM " + FakeCatalog::Quote(full_id));
  s.Step();
  return s.Int(0);
}

void SeedShop(FakeCatalog& catalog) {
  catalog.AddDataset(kDemoProject, "shop", "US", "A small shop");
  TableSpec customers;
  customers.project_id = kDemoProject;
  customers.dataset_id = "shop";
  customers.table_id = "customers";
  customers.description = "Customers of the shop";
  // Declared lengths, as a real table's STRING(40) columns have them.
  auto name = Field("name", "STRING", "REQUIRED");
  name["maxLength"] = "40";
  auto email = Field("email", "STRING");
  email["maxLength"] = "40";
  customers.fields = {Field("customer_id", "INT64", "REQUIRED"), name, email,
                      Field("created_at", "TIMESTAMP")};
  customers.primary_key = {"customer_id"};
  catalog.AddTable(customers);

  TableSpec orders;
  orders.project_id = kDemoProject;
  orders.dataset_id = "shop";
  orders.table_id = "orders";
  orders.description = "Orders placed by customers";
  auto amount = Field("amount", "NUMERIC");
  amount["precision"] = "10";
  amount["scale"] = "2";
  orders.fields = {Field("order_id", "INT64", "REQUIRED"),
                   Field("customer_id", "INT64", "REQUIRED"), amount,
                   Field("ordered_on", "DATE")};
  orders.primary_key = {"order_id"};
  // The brace depth matters to the JSON built here: the array holds one object per key, and
  // "columnReferences" is again an array with one object per column pair, so a key over two
  // columns would need a second object in it.
  orders.foreign_keys = nlohmann::json::array(
      {{{"keyName", "fk_orders_customer"},
        {"referencedTable",
         {{"projectId", kDemoProject}, {"datasetId", "shop"},
          {"tableId", "customers"}}},
        {"columnReferences",
         {{{"referencingColumn", "customer_id"},
           {"referencedColumn", "customer_id"}}}}}});
  catalog.AddTable(orders);

  // The customers' count decides for both tables: a store that already holds customers gets
  // neither INSERT, so a second start on the same data file does not add the rows twice.
  if (RowCount(catalog, "demo-project.shop.customers") == 0) {
    catalog.Exec(R"sql(
INSERT INTO "demo-project.shop.customers" VALUES
  (1, 'Ada Lovelace', 'ada@example.com', '2021-01-01 00:00:00'),
  (2, 'Grace Hopper', 'grace@example.com', '2021-06-15 12:30:00.250000'),
  (3, '李小龙', NULL, NULL);
INSERT INTO "demo-project.shop.orders" VALUES
  (100, 1, '19.99', '2024-01-05'),
  (101, 1, '5.00', '2024-02-10'),
  (102, 2, '1234.50', '2024-03-15');
)sql");
  }
  // The view text names its tables bare, in the service's own SQL with backticks; they belong to
  // the dataset the view is added to.
  catalog.AddView(kDemoProject, "shop", "customer_orders",
                  "SELECT c.name, o.order_id, o.amount FROM `customers` c "
                  "JOIN `orders` o ON o.customer_id = c.customer_id");
}

void SeedTypes(FakeCatalog& catalog) {
  catalog.AddDataset(kDemoProject, "types", "US", "Every column type");
  TableSpec t;
  t.project_id = kDemoProject;
  t.dataset_id = "types";
  t.table_id = "all_types";
  auto sized = Field("t_string", "STRING");
  sized["maxLength"] = "20";
  auto numeric = Field("t_numeric", "NUMERIC");
  numeric["precision"] = "10";
  numeric["scale"] = "2";
  auto range = Field("t_range", "RANGE");
  // One pair in double braces makes a JSON object, {"type": "DATE"}, not an array.
  range["rangeElementType"] = {{"type", "DATE"}};
  auto record = Field("t_struct", "RECORD");
  record["fields"] = {Field("name", "STRING"),
                      Field("tags", "STRING", "REPEATED")};
  t.fields = {Field("id", "INT64", "REQUIRED"),
              sized,
              Field("t_bytes", "BYTES"),
              Field("t_int64", "INT64"),
              Field("t_float64", "FLOAT64"),
              numeric,
              Field("t_bignumeric", "BIGNUMERIC"),
              Field("t_bool", "BOOL"),
              Field("t_date", "DATE"),
              Field("t_time", "TIME"),
              Field("t_datetime", "DATETIME"),
              Field("t_timestamp", "TIMESTAMP"),
              Field("t_interval", "INTERVAL"),
              Field("t_json", "JSON"),
              Field("t_geography", "GEOGRAPHY"),
              range,
              Field("t_ints", "INT64", "REPEATED"),
              record};
  t.primary_key = {"id"};
  catalog.AddTable(t);
  // Rows of an earlier run stay as they are, whatever their number; only an empty table is filled.
  if (RowCount(catalog, "demo-project.types.all_types") != 0) return;
  // The rows hold the edges of the types: the lowest and highest INT64, the first and last dates,
  // a NUMERIC with all ten digits, text that ends in a combining accent and an empty BYTES value.
  // 'NaN' is written as text because SQLite turns a NaN number into NULL. Row 2 has NULL in its
  // columns except for the id and an empty array, whereas row 4 has NULL for the array as well, so
  // both stored forms of a missing array occur.
  catalog.Exec(R"sql(
INSERT INTO "demo-project.types.all_types" VALUES
  (1, 'héllo 数据 😀 e' || char(769), X'00FF10', -9223372036854775808, 0.1,
   '12345678.91', '-0.000000000000000000000000000000000001', 1,
   '2024-02-29', '23:59:59.123456', '2024-02-29 23:59:59.5',
   '2021-01-01 00:00:00', '1-2 3 4:5:6.5', '{"a":[1,2]}', 'POINT(1 2)',
   '[2024-01-01, 2024-12-31)', '[1,2,3]',
   '{"name":"n","tags":["x","y"]}'),
  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
   NULL, NULL, NULL, '[]', NULL),
  (3, '007', X'', 9223372036854775807, 'NaN', '0', '0', 0, '0001-01-01',
   '00:00:00', '9999-12-31 23:59:59.999999', '2024-03-10 08:00:00.000001',
   '0-0 0 0:0:0', 'null', 'LINESTRING(0 0, 1 1)', '[2024-01-01, UNBOUNDED)',
   '[]', '{"name":null,"tags":[]}'),
  (4, '', NULL, 0, 'Infinity', '-1.5', '0.00001', NULL, NULL, NULL, NULL,
   '1970-01-01 00:00:00', NULL, NULL, NULL, NULL, NULL, NULL);
)sql");
}

// Shortens the definition of tables that need no description; keys are set on the result before it
// goes to `AddTable`, which is where they take effect.
TableSpec TableOf(std::string const& project, std::string const& dataset,
               std::string const& table, nlohmann::json fields,
               std::string type = "TABLE") {
  TableSpec t;
  t.project_id = project;
  t.dataset_id = dataset;
  t.table_id = table;
  t.fields = std::move(fields);
  t.type = std::move(type);
  return t;
}

nlohmann::json ForeignKey(std::string const& name, std::string const& project,
                          std::string const& dataset, std::string const& table,
                          std::string const& from, std::string const& to) {
  nlohmann::json key = {
      {"referencedTable",
       {{"projectId", project}, {"datasetId", dataset}, {"tableId", table}}},
      {"columnReferences",
       {{{"referencingColumn", from}, {"referencedColumn", to}}}}};
  // An unnamed key has no "keyName" member at all, rather than an empty one.
  if (!name.empty()) key["keyName"] = name;
  return key;
}

void SeedSales(FakeCatalog& catalog) {
  catalog.AddDataset(kCatalogProject, "sales", "US", "Orders and products");
  auto customer = Field("customer", "STRING");
  customer["maxLength"] = "50";
  // The default is an SQL expression, not a value: the inner quotes make it a string literal.
  customer["defaultValueExpression"] = "'anonymous'";
  auto amount = Field("amount", "NUMERIC");
  amount["precision"] = "10";
  amount["scale"] = "2";
  auto ordered_at = Field("ordered_at", "TIMESTAMP");
  ordered_at["defaultValueExpression"] = "CURRENT_TIMESTAMP()";
  auto orders = TableOf(kCatalogProject, "sales", "orders",
                     {Field("id", "INT64", "REQUIRED"), customer, amount,
                      ordered_at, Field("tags", "STRING", "REPEATED")});
  orders.primary_key = {"id"};
  catalog.AddTable(orders);

  auto products = TableOf(kCatalogProject, "sales", "products",
                       {Field("sku", "STRING", "REQUIRED"),
                        Field("title", "STRING")});
  products.primary_key = {"sku"};
  catalog.AddTable(products);

  auto items = TableOf(kCatalogProject, "sales", "order_items",
                    {Field("order_id", "INT64", "REQUIRED"),
                     Field("line", "INT64", "REQUIRED"),
                     Field("sku", "STRING"), Field("currency", "STRING"),
                     Field("quantity", "INT64")});
  // A key of two columns: the order of the names is the order of the columns in the key.
  items.primary_key = {"order_id", "line"};
  // Three cases of a foreign key: a named one inside the dataset, one into another project, and
  // one without a name. The second refers to "cat-beta.ref.currencies", which `SeedCatalog` adds
  // after this function has returned.
  items.foreign_keys = nlohmann::json::array(
      {ForeignKey("fk_items_order", kCatalogProject, "sales", "orders",
                  "order_id", "id"),
       ForeignKey("fk_items_currency", "cat-beta", "ref", "currencies",
                  "currency", "code"),
       ForeignKey("", kCatalogProject, "sales", "products", "sku", "sku")});
  catalog.AddTable(items);

  // Each pair is a table name and the table type it is listed with. These tables get one column
  // and no rows, as only their type sets them apart.
  const char* const kTypes[][2] = {{"external_events", "EXTERNAL"},
                                   {"daily_totals", "MATERIALIZED_VIEW"},
                                   {"orders_snapshot", "SNAPSHOT"},
                                   {"orders_clone", "CLONE"}};
  for (auto const& type : kTypes) {
    catalog.AddTable(TableOf(kCatalogProject, "sales", type[0],
                          {Field("id", "INT64")}, type[1]));
  }
  catalog.AddTable(TableOf(kCatalogProject, "sales", "commandes_été",
                        {Field("numéro", "INT64"), Field("client", "STRING")}));
  if (RowCount(catalog, "cat-alpha.sales.orders") == 0) {
    catalog.Exec(R"sql(
INSERT INTO "cat-alpha.sales.orders" VALUES
  (1, 'Ada', '19.99', '2024-01-05 10:00:00', '["new"]'),
  (2, 'Grace', '5.00', '2024-02-10 11:30:00', '[]'),
  (3, NULL, '1234.50', NULL, NULL);
)sql");
  }
  catalog.AddView(kCatalogProject, "sales", "big_orders",
                  "SELECT id, amount FROM `orders` WHERE amount > 100");
}

}  // namespace

void SeedCatalog(FakeCatalog& catalog) {
  catalog.AddProject(kCatalogProject, "Catalog alpha");
  catalog.AddProject("cat-beta", "Catalog beta");
  // This id and the next differ in one character, "." against "X", so a filter that treats the dot
  // as a wildcard returns both projects where one was asked for.
  catalog.AddProject("example.com:corp", "Domain-scoped project");
  catalog.AddProject("exampleXcom:corp", "Look-alike project");
  SeedSales(catalog);
  catalog.AddDataset(kCatalogProject, "sales_eu", "EU", "European sales");
  catalog.AddTable(
      TableOf(kCatalogProject, "sales_eu", "eu_orders", {Field("id", "INT64")}));
  // The counterpart of "sales_eu": in a LIKE pattern an unescaped "_" matches the "X" too. The
  // routines "abc" and "a_c" form the same kind of pair.
  catalog.AddDataset(kCatalogProject, "salesXeu", "US", "Look-alike dataset");
  catalog.AddTable(
      TableOf(kCatalogProject, "salesXeu", "x_orders", {Field("id", "INT64")}));
  catalog.AddDataset(kCatalogProject, "locked", "US", "Access denied");
  catalog.AddTable(
      TableOf(kCatalogProject, "locked", "secret", {Field("id", "INT64")}));
  // The path form "project/dataset" is the one `FakeWarehouse::CheckObjectStatus` looks up. The
  // dataset and its table are added all the same; the status answers the calls that name the
  // dataset, before the catalog is asked for its content.
  catalog.SetObjectStatus(std::string(kCatalogProject) + "/locked", 403);
  catalog.AddDataset(kCatalogProject, "gone", "US", "Deleted meanwhile");
  catalog.SetObjectStatus(std::string(kCatalogProject) + "/gone", 404);
  catalog.AddDataset(kCatalogProject, "wide", "US", "Many tables");
  for (int i = 0; i < 250; ++i) {
    char name[16];
    // Three digits with leading zeros, "w000" to "w249", so that the order by name is also the
    // order by number and pages of the listing can be checked by it.
    std::snprintf(name, sizeof(name), "w%03d", i);
    catalog.AddTable(
        TableOf(kCatalogProject, "wide", name, {Field("id", "INT64")}));
  }
  catalog.AddDataset("cat-beta", "ref", "US", "Reference data");
  auto currencies = TableOf("cat-beta", "ref", "currencies",
                         {Field("code", "STRING", "REQUIRED"),
                          Field("name", "STRING")});
  currencies.primary_key = {"code"};
  catalog.AddTable(currencies);
  catalog.AddDataset("example.com:corp", "corp_data", "US", "Corp data");
  catalog.AddTable(TableOf("example.com:corp", "corp_data", "corp_table",
                        {Field("id", "INT64")}));
  catalog.AddDataset("exampleXcom:corp", "lookalike_data", "US", "Other");
  catalog.AddTable(TableOf("exampleXcom:corp", "lookalike_data",
                        "lookalike_table", {Field("id", "INT64")}));
  // The datasets "sales" and "sales_eu" exist by now, so this call adds routines alone. Run on an
  // empty catalog it would create both in "US", while "sales_eu" belongs to "EU" here.
  SeedCatalogRoutines(catalog);
}

void SeedDemo(FakeCatalog& catalog) {
  catalog.AddProject(kDemoProject, "Demo project");
  SeedShop(catalog);
  SeedTypes(catalog);
}

// Brings the table to exactly `rows` rows. The count alone tells whether the table is complete: a
// match returns at once, and a difference in either direction empties the table and writes it
// anew.
void SeedBench(FakeCatalog& catalog, std::int64_t rows) {
  catalog.AddProject(kDemoProject, "Demo project");
  catalog.AddDataset(kDemoProject, "bench", "US", "Rows for the fetch bench");
  TableSpec t;
  t.project_id = kDemoProject;
  t.dataset_id = "bench";
  t.table_id = "rows";
  t.fields = {Field("id", "INT64", "REQUIRED"), Field("group_id", "INT64"),
              Field("value", "FLOAT64"),       Field("label", "STRING"),
              Field("day", "DATE"),            Field("at", "TIMESTAMP"),
              Field("flag", "BOOL"),           Field("amount", "NUMERIC"),
              Field("hash", "STRING"),         Field("filler", "STRING")};
  catalog.AddTable(t);
  auto const full = std::string("demo-project.bench.rows");
  auto const have = RowCount(catalog, full);
  if (have == rows) return;
  catalog.Exec("DELETE FROM " + FakeCatalog::Quote(full));
  // The seed's own millions of rows go in before the checks of what users
  // write, which would take most of the seeding time.
  catalog.Exec(DropValueCheckTriggersSql(full));
  // The recursive query counts i from 1 to `rows`, and each column is computed from i, so two runs
  // give equal data. Row 1234 has group 234, value 308.5, label "label-1234", day 2023-05-19, flag
  // 0 and amount "12.34". The insert runs in one transaction, which spares SQLite a commit per
  // row.
  catalog.Exec(
      "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < " + std::to_string(rows) + ") INSERT INTO " +
      FakeCatalog::Quote(full) +
      " SELECT i, i % 1000, i * 0.25, 'label-' || i, "
      "date('2020-01-01', '+' || (i % 3650) || ' days'), "
      "datetime(1577836800 + i, 'unixepoch'), i % 2, "
      "printf('%d.%02d', i / 100, i % 100), "
      "printf('%016x%016x', i * 2654435761, i * 40503 + 12345), 'x' FROM n; "
      "COMMIT;");
  // The checks come back after the rows are in; without this step later writes to the table would
  // go unchecked.
  catalog.Exec(ValueCheckTriggersSql(full, t.fields));
}

void SeedCatalogRoutines(FakeCatalog& catalog) {
  // Lets the routines be seeded alone. What exists is left untouched, so the names and locations
  // that `SeedCatalog` gave stay in place.
  if (!catalog.HasProject(kCatalogProject)) {
    catalog.AddProject(kCatalogProject, "Catalog alpha");
  }
  for (auto const* dataset : {"sales", "sales_eu"}) {
    if (!catalog.HasDataset(kCatalogProject, dataset)) {
      catalog.AddDataset(kCatalogProject, dataset, "US", "");
    }
  }
  // A lambda so that the project stays out of the calls; the arguments are dataset, name, routine
  // type, return type, remarks and parameters. The return type is empty for the procedures and the
  // table function.
  auto routine = [&](std::string dataset, std::string name, std::string type,
                     std::string data_type, std::string remarks,
                     std::vector<RoutineParameterSpec> parameters) {
    catalog.AddRoutine({kCatalogProject, std::move(dataset), std::move(name),
                        std::move(type), std::move(data_type), std::move(remarks),
                        std::move(parameters)});
  };
  routine("sales", "refresh_totals", "PROCEDURE", "", "Recomputes the totals",
          {{"since", "IN", "DATE", true},
           {"row_count", "OUT", "INT64", false},
           {"cursor_text", "INOUT", "STRING", true}});
  routine("sales", "net_price", "FUNCTION", "NUMERIC", "Price after tax",
          {{"price", "IN", "NUMERIC", true}});
  routine("sales", "top_items", "TABLE FUNCTION", "", "", {{"n", "IN", "INT64", true}});
  routine("sales", "ping", "PROCEDURE", "", "", {});
  routine("sales", "abc", "PROCEDURE", "", "", {{"p_abc", "IN", "STRING", true}});
  routine("sales", "a_c", "PROCEDURE", "", "", {{"p_a_c", "IN", "STRING", true}});
  routine("sales", "CamelProc", "PROCEDURE", "", "", {{"flag", "IN", "BOOL", true}});
  routine("sales_eu", "eu_refresh", "PROCEDURE", "", "",
          {{"day", "IN", "DATE", true}});
}

bool ApplySeeds(FakeCatalog& catalog, std::string const& names) {
  // Names are taken from left to right, and empty pieces are skipped: "demo,,catalog" applies two
  // seeds, and an empty list applies none and returns true.
  for (auto const& name : absl::StrSplit(names, ',', absl::SkipEmpty())) {
    if (name == "demo") {
      SeedDemo(catalog);
    } else if (name == "catalog") {
      SeedCatalog(catalog);
    } else if (name == "bench") {
      SeedBench(catalog);
    } else if (absl::StartsWith(name, "bench:")) {
      // "bench:<rows>": the bench table with that many rows.
      std::int64_t rows = 0;
      // `substr(6)` cuts "bench:", so "bench:5000" gives 5000 rows. Text that is no number, zero
      // and negative counts are refused like an unknown name.
      if (!absl::SimpleAtoi(name.substr(6), &rows) || rows < 1) return false;
      SeedBench(catalog, rows);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
