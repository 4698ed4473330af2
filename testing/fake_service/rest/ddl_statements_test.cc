// DDL through the fake's query call: the tables and views it makes live in
// the catalog beside the seeded ones, with their declared types, modes,
// keys and descriptions, and the forms the service refuses are refused.
#include "testing/fake_service/rest/ddl_statements.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_service/rest/query_over_fake.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::HasSubstr;

// Googletest builds this fixture anew for each test, so each starts with its own `fake_` and
// tables made in one test are not seen in another. Inside a test the statements share that one
// fake and build on each other, so their order matters.
class DdlStatementsTest : public ::testing::Test {
 protected:
  // The default dataset is what lets the tests write bare names such as `t`, which resolve to
  // `demo-project.shop.t`. Passing false leaves it out of the request, for the check that a bare
  // name is then refused.
  QueryReply Sql(std::string const& sql, bool with_default_dataset = true) const {
    nlohmann::json body = {{"query", sql}, {"useLegacySql", false}};
    if (with_default_dataset) {
      body["defaultDataset"] = {{"projectId", "demo-project"}, {"datasetId", "shop"}};
    }
    return PostQuery(fake_, "demo-project", body);
  }
  // A failed ASSERT here returns from this helper only, and the calling test goes on. Tests that
  // index into a result therefore still need their own ASSERT on it.
  void Run(std::string const& sql) const {
    auto const reply = Sql(sql);
    ASSERT_EQ(reply.status, 200) << sql << "\n" << reply.body.dump();
  }
  // A table the catalog lacks comes back as JSON null, which is how the tests check for absence. A
  // const copy must be checked for null before it is indexed, because nlohmann's const
  // `operator[]` has no defined result for a missing key.
  nlohmann::json Table(std::string const& table, std::string const& dataset = "shop") {
    return fake_.WithCatalog([&](FakeCatalog& c) {
      return c.TableJson("demo-project", dataset, table).value_or(nlohmann::json());
    });
  }
  std::vector<std::string> Listed(std::string const& dataset = "shop") {
    return fake_.WithCatalog([&](FakeCatalog& c) { return c.Tables("demo-project", dataset); });
  }
  // Both lookups have defaults, so a successful reply without an `error` object gives an empty
  // string instead of throwing.
  static std::string Message(QueryReply const& reply) {
    return reply.body.value("error", nlohmann::json::object()).value("message", "");
  }

  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

TEST_F(DdlStatementsTest, CreateTableKeepsTheDeclaredSchema) {
  Run("CREATE TABLE t (COL_A INT64 NOT NULL, COL_B STRING(10), "
      "COL_C NUMERIC(10, 2) OPTIONS(description = 'money'), COL_D TIMESTAMP, "
      "COL_E ARRAY<INT64>, COL_F STRUCT<name STRING, tags ARRAY<STRING>>, "
      "COL_G BIGNUMERIC(40, 10), COL_H BYTES(4), COL_I BOOL, COL_J DATE, "
      "COL_K DECIMAL, COL_L INTEGER, "
      "PRIMARY KEY (COL_A) NOT ENFORCED) OPTIONS(description = \"made by DDL\")");
  auto const t = Table("t");
  ASSERT_FALSE(t.is_null());
  EXPECT_EQ(t["type"], "TABLE");
  EXPECT_EQ(t["description"], "made by DDL");
  EXPECT_EQ(t["tableConstraints"]["primaryKey"]["columns"], nlohmann::json({"COL_A"}));
  // Expected values are in the REST schema's terms, not the DDL's: INT64 reads back as INTEGER,
  // BOOL as BOOLEAN, STRUCT as RECORD and DECIMAL as NUMERIC. An array has no type of its own:
  // ARRAY<INT64> is INTEGER with mode REPEATED.
  struct Column {
    char const* type;
    char const* mode;
    char const* parameters;  // maxLength, or precision and scale
  } const expected[] = {
      {"INTEGER", "REQUIRED", ""},  {"STRING", "NULLABLE", "10"},
      {"NUMERIC", "NULLABLE", "10,2"}, {"TIMESTAMP", "NULLABLE", ""},
      {"INTEGER", "REPEATED", ""},  {"RECORD", "NULLABLE", ""},
      {"BIGNUMERIC", "NULLABLE", "40,10"}, {"BYTES", "NULLABLE", "4"},
      {"BOOLEAN", "NULLABLE", ""},  {"DATE", "NULLABLE", ""},
      {"NUMERIC", "NULLABLE", ""},  {"INTEGER", "NULLABLE", ""}};
  auto const& fields = t["schema"]["fields"];
  // The loop indexes `expected` by field position, so a differing count has to stop the test here.
  // Rows must stay in the order the columns are declared.
  ASSERT_EQ(fields.size(), std::size(expected));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto const& f = fields[i];
    SCOPED_TRACE(f.dump());
    EXPECT_EQ(f["type"], expected[i].type);
    EXPECT_EQ(f["mode"], expected[i].mode);
    // Lengths, precision and scale are strings in the schema JSON. COL_C gives "10" and "2",
    // joined to "10,2"; COL_K, a DECIMAL without parameters, must have no `precision` and stays
    // empty. `scale` is read without a check of its own, so a column added here with a precision
    // needs a scale too.
    std::string parameters = f.value("maxLength", "");
    if (f.contains("precision")) {
      parameters = f["precision"].get<std::string>() + "," + f["scale"].get<std::string>();
    }
    EXPECT_EQ(parameters, expected[i].parameters);
  }
  EXPECT_EQ(fields[2]["description"], "money");
  // Field 5 is COL_F and its member 1 is `tags`, so the array mode must also hold inside a STRUCT.
  EXPECT_EQ(fields[5]["fields"][1]["mode"], "REPEATED");
  EXPECT_THAT(Listed(), ::testing::Contains("t"));

  Run("ALTER TABLE t SET OPTIONS(description = 'changed')");
  EXPECT_EQ(Table("t")["description"], "changed");
  // Partitioning and clustering are read and leave the schema as declared.
  Run("CREATE TABLE `demo-project`.shop.parted (day DATE, r RANGE<DATE>, n INT64) "
      "PARTITION BY day CLUSTER BY n OPTIONS(description = 'p')");
  auto const parted = Table("parted");
  EXPECT_EQ(parted["description"], "p");
  // A RANGE column keeps its element type in a separate object, here DATE for `r`.
  EXPECT_EQ(parted["schema"]["fields"][1]["rangeElementType"]["type"], "DATE");
}

TEST_F(DdlStatementsTest, DdlChangesShowInTheCatalogAtOnce) {
  Run("CREATE TABLE `demo-project.shop.src` (id INT64 NOT NULL, name STRING)");
  Run("INSERT INTO src (id, name) VALUES (1, 'a'), (2, 'b')");
  Run("CREATE TABLE copy AS SELECT id, name, id * 2 AS twice FROM src");
  auto copy = Table("copy");
  ASSERT_FALSE(copy.is_null());
  // Row counts are JSON strings, so the comparison is with "2" and not the number 2.
  EXPECT_EQ(copy["numRows"], "2");
  EXPECT_EQ(copy["schema"]["fields"][0]["type"], "INTEGER");
  EXPECT_EQ(copy["schema"]["fields"][0]["mode"], "NULLABLE") << "CTAS keeps no NOT NULL";
  EXPECT_EQ(copy["schema"]["fields"][1]["type"], "STRING");
  EXPECT_EQ(copy["schema"]["fields"][2]["type"], "INTEGER");

  Run("ALTER TABLE copy ADD COLUMN note STRING(5), ADD COLUMN IF NOT EXISTS id INT64");
  // `copy` had three columns and `note` makes four. `id` is already there, so its IF NOT EXISTS
  // clause is passed over without failing the statement.
  EXPECT_EQ(Table("copy")["schema"]["fields"].size(), 4u);
  EXPECT_EQ(Table("copy")["schema"]["fields"][3]["maxLength"], "5");
  Run("ALTER TABLE copy DROP COLUMN twice");
  EXPECT_EQ(Table("copy")["schema"]["fields"].size(), 3u);
  Run("ALTER TABLE copy RENAME TO renamed");
  EXPECT_TRUE(Table("copy").is_null());
  EXPECT_EQ(Table("renamed")["numRows"], "2");
  // The checks follow the renamed table.
  EXPECT_EQ(Sql("INSERT INTO renamed (note) VALUES ('toolong')").status, 400);

  Run("CREATE VIEW v OPTIONS(description = 'a view') AS SELECT id FROM renamed");
  EXPECT_EQ(Table("v")["type"], "VIEW");
  EXPECT_EQ(Table("v")["description"], "a view");
  EXPECT_EQ(Table("v")["schema"]["fields"][0]["type"], "INTEGER");
  Run("CREATE OR REPLACE VIEW v AS SELECT id, note FROM renamed");
  EXPECT_EQ(Table("v")["schema"]["fields"].size(), 2u);

  // A CTAS may replace the table it reads.
  Run("CREATE OR REPLACE TABLE renamed AS SELECT id, note FROM renamed WHERE id = 2");
  // Of the ids 1 and 2 only one row passes the filter. The query has to read the old rows before
  // the replacement discards them, or this count would be 0.
  EXPECT_EQ(Table("renamed")["numRows"], "1");
  EXPECT_EQ(Table("renamed")["schema"]["fields"].size(), 2u);

  Run("TRUNCATE TABLE renamed");
  EXPECT_EQ(Table("renamed")["numRows"], "0");
  Run("CREATE OR REPLACE TABLE renamed (x DATE)");
  EXPECT_EQ(Table("renamed")["schema"]["fields"][0]["type"], "DATE");
  Run("CREATE TABLE IF NOT EXISTS renamed (y INT64)");
  // The column is still `x`, so the statement before it succeeded without applying its own
  // definition with `y`.
  EXPECT_EQ(Table("renamed")["schema"]["fields"][0]["name"], "x");
  Run("DROP VIEW v");
  Run("DROP TABLE renamed");
  // The table is already gone; without IF EXISTS this would be answered with 404.
  Run("DROP TABLE IF EXISTS renamed");
  EXPECT_THAT(Listed(), ::testing::Not(::testing::Contains("renamed")));
  EXPECT_THAT(Listed(), ::testing::Not(::testing::Contains("v")));
}

TEST_F(DdlStatementsTest, DeclaredKeysShowInTheCatalog) {
  // A key written on the column must end up in the same `tableConstraints` entry as the
  // table-level clause used for `t`.
  Run("CREATE TABLE parent (id INT64 PRIMARY KEY NOT ENFORCED)");
  Run("CREATE TABLE child (id INT64, parent_id INT64 REFERENCES parent(id) NOT ENFORCED, "
      "CONSTRAINT fk_other FOREIGN KEY (id) REFERENCES shop.customers(customer_id) "
      "NOT ENFORCED)");
  EXPECT_EQ(Table("parent")["tableConstraints"]["primaryKey"]["columns"],
            nlohmann::json({"id"}));
  auto const fks = Table("child")["tableConstraints"]["foreignKeys"];
  // The inline reference comes first and the named constraint second, in the order they are
  // written. The inline form takes its referencing column from the column it stands on.
  ASSERT_EQ(fks.size(), 2u);
  EXPECT_EQ(fks[0]["referencedTable"]["tableId"], "parent");
  EXPECT_EQ(fks[0]["columnReferences"][0]["referencingColumn"], "parent_id");
  EXPECT_EQ(fks[1]["keyName"], "fk_other");
  // `customers` is not created in this test; it is one of the seeded tables.
  EXPECT_EQ(fks[1]["referencedTable"]["tableId"], "customers");
  // INFORMATION_SCHEMA reads the same catalog.
  auto const reply = Sql(
      "SELECT constraint_name FROM `demo-project.shop.INFORMATION_SCHEMA.TABLE_CONSTRAINTS` "
      "WHERE table_name = 'parent'");
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["totalRows"], "1");
}

TEST_F(DdlStatementsTest, RefusedFormsAnswerTheServiceErrors) {
  Run("CREATE TABLE existing (a INT64)");
  struct Case {
    std::string sql;
    int status;
    // Matched as a substring of the reply. Positions are line and column counted from 1: in
    // `CREATE TABLE k (a VARCHAR(3))` the V is the 19th character, hence [1:19].
    std::string message;
  } const cases[] = {
      {"CREATE TABLE k (a INT64 NOT NULL PRIMARY KEY, b STRING)", 400,
       "PRIMARY KEY constraints must be declared NOT ENFORCED"},
      {"CREATE TABLE k (a INT64, PRIMARY KEY (a))", 400,
       "PRIMARY KEY constraints must be declared NOT ENFORCED"},
      {"CREATE TABLE k (a INT64, FOREIGN KEY (a) REFERENCES existing(a))", 400,
       "FOREIGN KEY constraints must be declared NOT ENFORCED"},
      {"CREATE TABLE k (a VARCHAR(3))", 400, "Type not found: VARCHAR at [1:19]"},
      {"CREATE TABLE k (a NUMERIC(40, 2))", 400, "Invalid NUMERIC precision 40 and scale 2"},
      {"CREATE TABLE k (a INT64(3))", 400, "Parameterized types are not supported for INT64"},
      {"CREATE TABLE k (a INT64, A STRING)", 400, "Duplicate column name A"},
      {"CREATE TABLE existing (a INT64)", 409,
       "Already Exists: Table demo-project:shop.existing"},
      {"CREATE TABLE nowhere.k (a INT64)", 404,
       "Not found: Dataset demo-project:nowhere was not found in location US"},
      {"DROP TABLE missing", 404,
       "Not found: Table demo-project:shop.missing was not found in location US"},
      {"ALTER TABLE existing ADD COLUMN b INT64 NOT NULL", 400,
       "Column b cannot be added as NOT NULL"},
      {"ALTER TABLE existing ADD COLUMN a INT64", 400, "Column already exists: a"},
      {"ALTER TABLE existing DROP COLUMN zz", 400, "Column not found: zz"},
      {"DROP VIEW existing", 400, "demo-project:shop.existing is not a view"},
      {"CREATE TABLE k (a INT64", 400, "Syntax error: Unexpected end of statement"},
  };
  // All cases run against one fake, and `existing` must keep its single column `a` for the later
  // ones. Every statement added here has to be one that is refused.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    auto const reply = Sql(c.sql);
    EXPECT_EQ(reply.status, c.status) << reply.body.dump();
    EXPECT_THAT(Message(reply), HasSubstr(c.message));
  }
  // One lookup covers the refused CREATE statements that name `k` in `shop`, which is why they
  // share that name.
  EXPECT_TRUE(Table("k").is_null()) << "no refused statement made a table";
  // A CTAS whose rows its table refuses leaves nothing behind.
  auto const ctas = Sql("CREATE TABLE k (a STRING(2)) AS SELECT 'three' AS a");
  EXPECT_EQ(ctas.status, 400) << ctas.body.dump();
  // 'three' has five characters and the declared column holds two, so the refusal comes from the
  // row and not from the table definition.
  EXPECT_THAT(Message(ctas), HasSubstr("cannot be assigned to a, which has type STRING(2)"));
  EXPECT_TRUE(Table("k").is_null());
  auto const unqualified = Sql("CREATE TABLE k (a INT64)", /*with_default_dataset=*/false);
  EXPECT_EQ(unqualified.status, 400);
  EXPECT_EQ(Message(unqualified),
            "Table name \"k\" missing dataset while no default dataset is set in the "
            "request.");
}

TEST_F(DdlStatementsTest, TablesPersistInTheFakesStore) {
  // This is a file name prefix, not a directory. The process id keeps parallel runs apart: a store
  // that already held `shop.kept` would answer the CREATE below with 409.
  auto const dir = ::testing::TempDir() + "/ddl_store_" + std::to_string(::getpid());
  FakeWarehouse::Config config;
  config.data_path = dir + ".db";
  {
    // The inner block destroys the first fake before the second opens the same file, so what the
    // second knows must come from the store.
    FakeWarehouse first(config);
    auto const reply = PostQuery(first, "demo-project",
                                 {{"query", "CREATE TABLE shop.kept (a STRING(3) NOT NULL)"},
                                  {"useLegacySql", false}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
  }
  FakeWarehouse second(config);
  auto const kept = second.WithCatalog(
      [](FakeCatalog& c) { return c.TableJson("demo-project", "shop", "kept"); });
  // The optional is dereferenced below, so an absent table must end the test here.
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ((*kept)["schema"]["fields"][0]["maxLength"], "3");
  auto const refused = PostQuery(second, "demo-project",
                                 {{"query", "INSERT INTO shop.kept (a) VALUES ('four')"},
                                  {"useLegacySql", false}});
  // 'four' is one character over STRING(3) and is not NULL, so it is the length limit that refuses
  // it.
  EXPECT_EQ(refused.status, 400) << "the checks survive a restart";
  std::remove(config.data_path.c_str());
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
