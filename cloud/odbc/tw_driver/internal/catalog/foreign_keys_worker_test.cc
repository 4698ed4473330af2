// SQLForeignKeys over FakeTWClient: the argument rules, the choice between
// the table-metadata path and the query path, and both paths' rows.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "absl/strings/str_cat.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_frame.h"
#include "cloud/odbc/tw_driver/internal/catalog/catalog_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/constants/catalog_queries.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/result_builders.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace dt = ::korvel::cloud::odbc_tw_driver_testing;
namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;

// The cast drops const only to fit the ODBC signature. The tests pass string literals, which must
// never be written through this pointer.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// All keys refer to the same project and dataset, so a test varies just the table and the columns.
// Each pair is the referencing column, then the referenced one.
tw::ForeignKey Key(std::string name, std::string table,
                   std::vector<std::pair<std::string, std::string>> columns) {
  tw::ForeignKey key;
  key.key_name = std::move(name);
  key.referenced_table.project_id = "test-project";
  key.referenced_table.dataset_id = "sales";
  key.referenced_table.table_id = std::move(table);
  for (auto& c : columns) key.column_references.push_back({c.first, c.second});
  return key;
}

// Drives SQLForeignKeysInternal through the fixture's statement handle and reads the outcome back
// from three places: the rows and descriptor on the statement, the diagnostics, and the calls
// recorded by the fake client. The statement is reused within a test, so these helpers describe
// the latest call, except for the recorded calls, which add up.
class ForeignKeysTest : public testing::StatementFixture {
 protected:
  // Null texts are null pointers with length 0.
  SQLRETURN ForeignKeys(const char* pk_catalog, const char* pk_schema,
                        const char* pk_table, const char* fk_catalog,
                        const char* fk_schema, const char* fk_table) {
    auto arg = [](const char* t) { return t ? Text(t) : nullptr; };
    // SQL_NTS makes the worker find the end of the text itself; the null pointer goes with 0
    // because there is no text to measure.
    auto len = [](const char* t) -> SQLSMALLINT { return t ? SQL_NTS : 0; };
    return SQLForeignKeysInternal(statement_handle(), arg(pk_catalog),
                                  len(pk_catalog), arg(pk_schema),
                                  len(pk_schema), arg(pk_table), len(pk_table),
                                  arg(fk_catalog), len(fk_catalog),
                                  arg(fk_schema), len(fk_schema), arg(fk_table),
                                  len(fk_table));
  }
  // An empty text leaves the connection without a current catalog.
  void SetCurrentCatalog(const std::string& catalog) {
    auto& attributes = connection().string_attributes;
    // Erasing first means that an empty argument ends with no entry at all, which is not the same
    // as an entry holding an empty string.
    attributes.erase(SQL_ATTR_CURRENT_CATALOG);
    if (!catalog.empty()) attributes[SQL_ATTR_CURRENT_CATALOG] = catalog;
  }
  // Joins the chosen cells of each row with "|", in the order asked for and not in column order,
  // so a test names just the cells it cares about.
  std::vector<std::string> Rows(std::vector<int> columns) const {
    std::vector<std::string> out;
    for (const auto& row : statement().result_set.rows) {
      std::string text;
      for (int c : columns) {
        const auto& cell = row.at(static_cast<std::size_t>(c));
        if (!text.empty()) text += "|";
        // Null has to be tested before the integer branch, since the rule columns 9 and 10 are
        // integers that are null in these results and have no 8 bytes to copy.
        if (cell.is_null) {
          // Columns 8, 9, 10 and 13 (KEY_SEQ, the two rules and DEFERRABILITY) hold binary 64-bit
          // integers here, so reading them as text would give raw bytes.
          text += "<null>";
        } else if (c == 8 || c == 9 || c == 10 || c == 13) {
          std::int64_t value = 0;
          std::memcpy(&value, cell.data(), 8);
          text += std::to_string(value);
        } else {
          text += std::string(cell.text());
        }
      }
      out.push_back(text);
    }
    return out;
  }
  // Counts the columns that the statement describes to the application, which must be 14 even when
  // there are no rows.
  SQLSMALLINT Described() const {
    return statement()
        .GetDescriptorHandle(kImplementationRowDescriptor)
        ->header.count;
  }
  // Lists the client operations in call order, which shows which path ran and that nothing else
  // was requested.
  std::vector<std::string> Operations() const {
    std::vector<std::string> out;
    for (const auto& call : fake().calls()) out.push_back(call.operation);
    return out;
  }
};

TEST_F(ForeignKeysTest, ArgumentRulesInOrder) {
  // With a current catalog set, the first case would find a project and an absent side would no
  // longer be empty, so the expected states below need it gone.
  SetCurrentCatalog("");
  struct Case {
    const char* pk_catalog;
    const char* pk_schema;
    const char* pk_table;
    const char* fk_catalog;
    const char* fk_schema;
    const char* fk_table;
    const char* state;
    // Each case satisfies the rules checked before the one it targets. The second also lacks
    // schemas and tables, yet the catalog mismatch is what gets reported, which pins the order.
    const char* message;
  } const cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "HY000",
       kNoProjectMessage},
      {"a", nullptr, nullptr, "b", nullptr, nullptr, "HYC00",
       "Optional feature not supported by the data source: PK and FK catalog "
       "needs to be the same"},
      {"a", nullptr, nullptr, "a", nullptr, nullptr, "HY090",
       "Schema name for both primary and foreign keys cannot be empty. One of "
       "them needs to be provided"},
      {"a", "s", nullptr, nullptr, "t", nullptr, "HYC00",
       "Optional feature not supported by the data source: PK and FK schema "
       "needs to be the same"},
      {nullptr, "s", nullptr, "a", nullptr, nullptr, "HY009",
       "Both Primary and Foreign key table names cannot be empty"},
  };
  // The same statement serves all cases, so the count of one also shows that the records of the
  // previous call do not pile up.
  for (const auto& c : cases) {
    EXPECT_EQ(ForeignKeys(c.pk_catalog, c.pk_schema, c.pk_table, c.fk_catalog,
                          c.fk_schema, c.fk_table),
              SQL_ERROR);
    EXPECT_EQ(StateOf(), c.state);
    EXPECT_EQ(MessageOf(), c.message);
    EXPECT_EQ(RecordCount(), 1u);
  }
  // An absent catalog takes the current one, so a different given one
  // disagrees with it.
  SetCurrentCatalog("current");
  // The primary-key side is "other" while the missing foreign-key side becomes "current", so the
  // two differ though only one was passed.
  EXPECT_EQ(ForeignKeys("other", "s", "t", nullptr, nullptr, nullptr),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HYC00");
  ConnectionHandle* owner = statement().connection;
  // The names are complete here, because the missing connection is reported only after the name
  // rules. The state HY013 also depends on the absent foreign-key catalog not becoming "current"
  // without a connection, as "a" would then disagree with it and give HYC00.
  statement().connection = nullptr;
  EXPECT_EQ(ForeignKeys("a", "s", "t", nullptr, nullptr, nullptr), SQL_ERROR);
  // The pointer is put back before further checks, so that the fixture has its connection again.
  statement().connection = owner;
  EXPECT_EQ(StateOf(), "HY013");
  // This covers all calls above: every refusal happens before the client is used.
  EXPECT_THAT(fake().calls(), IsEmpty());
}

// Runs two calls that both take the query path and compares the generated text, the bound
// parameters and the converted rows. A change to the SQL template's added conditions or their
// order has to be mirrored here.
TEST_F(ForeignKeysTest, QueryPathTextAndParameters) {
  SetCurrentCatalog("test-project");
  // A handler answers each query alike, so it serves both calls below; the row it returns matters
  // only to the checks after the first.
  fake().post_query().SetHandler([](const testing::FakeTWCall&) {
    return ci::RecordOr<tw::PostQueryResults>(
        dt::MakeQueryResults<tw::PostQueryResults>(
            "pk_catalog:STRING,pk_dataset:STRING,pk_table:STRING,pk_column:"
            "STRING,fk_catalog:STRING,fk_dataset:STRING,fk_table:STRING,"
            "fk_column:STRING,fk_column_ordinal_position:INT64,update_rule:"
            "INT64,delete_rule:INT64,fk_name:STRING,pk_name:STRING,"
            "deferrability:INT64",
            {{"test-project", "sales", "orders", "id", "test-project", "sales",
              "order_items", "order_id", "1", "<null>", "<null>", "fk_order",
              "orders.pk$", "2"}}));
  });
  ASSERT_EQ(ForeignKeys(nullptr, "sales", "orders", nullptr, nullptr, nullptr),
            SQL_SUCCESS)
      << MessageOf();
  // The query's cells are passed on as they arrive: the key name stays "fk_order", without the
  // table prefix that the metadata path adds. The "1" and "2" were sent as text and are read back
  // as 64-bit integers.
  EXPECT_THAT(Rows({0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13}),
              ElementsAre("test-project|orders|id|order_items|order_id|1|"
                          "<null>|<null>|fk_order|orders.pk$|2"));
  EXPECT_EQ(Described(), 14);
  // The foreign-key table is named this time, yet the "%" in the primary-key table keeps the call
  // on the query path.
  ASSERT_EQ(ForeignKeys("test-project", "sales", "%", nullptr, nullptr,
                        "order_items"),
            SQL_SUCCESS);
  const auto calls = fake().calls();
  // Two calls in total means that neither SQLForeignKeys call made an extra metadata request.
  ASSERT_EQ(calls.size(), 2u);
  // Both queries share this beginning. The catalog and schema conditions cover the two sides with
  // the same pair of parameters, as the worker accepts just one catalog and one schema.
  const std::string base = absl::StrCat(
      kForeignKeysQueryTemplate,
      " AND pk_catalog = @catalog_name AND pk_dataset = @schema_name AND "
      "key_column_usage.table_catalog = @catalog_name AND "
      "key_column_usage.table_schema = @schema_name");
  const std::string order =
      " ORDER BY pk_table, pk_column_ordinal_position, pk_column";
  // A plain primary-key name is compared with "=", and no foreign-key condition is added because
  // that table was not given.
  EXPECT_EQ(calls[0].arguments.at(1),
            base + " AND pk_references.pk_table = @pk_table_name" + order);
  // No fk_table_name is bound either, so the parameters match the placeholders that the text
  // really uses.
  EXPECT_THAT(calls[0].parameters,
              ElementsAre("catalog_name=STRING:test-project",
                          "pk_table_name=STRING:orders",
                          "schema_name=STRING:sales"));
  EXPECT_EQ(calls[0].parameter_mode, "NAMED");
  // The wildcard turns the primary-key comparison into LIKE, while the foreign-key table is still
  // matched exactly.
  EXPECT_EQ(calls[1].arguments.at(1),
            base +
                " AND pk_references.pk_table LIKE @pk_table_name AND "
                "key_column_usage.table_name = @fk_table_name" +
                order);
}

// Uses one table with three keys for three calls: all keys, keys of one primary-key table, and a
// row limit.
TEST_F(ForeignKeysTest, MetadataPathReadsOneTable) {
  tw::Table table;
  table.table_constraints.foreign_keys = {
      Key("fk_order", "orders", {{"order_id", "id"}, {"order_rev", "rev"}}),
      Key("fk_x", "x", {{"x_id", "id"}}),
      Key("", "products", {{"sku", "sku"}})};
  // One answer is queued for each of the three calls, since each reads the table again.
  fake().get_table().Queue(table).Queue(table).Queue(table);
  ASSERT_EQ(ForeignKeys("test-project", "sales", nullptr, nullptr, nullptr,
                        "order_items"),
            SQL_SUCCESS)
      << MessageOf();
  // A single GetTable and no query: the metadata path was taken. This is checked now because later
  // calls add to the list.
  EXPECT_THAT(Operations(), ElementsAre("GetTable"));
  EXPECT_THAT(fake().calls()[0].arguments[2], "order_items");
  // "fk_x" is second in the table but last here, as rows sort by the referenced table. The unnamed
  // key still gets "fk$3" from its place in the table, not from its place in the output. The
  // sequence restarts for each key: 1 and 2 for orders, then 1 and 1.
  EXPECT_THAT(Rows({2, 3, 4, 5, 6, 7, 8, 11, 12}),
              ElementsAre("orders|id|test-project|sales|order_items|order_id|"
                          "1|order_items.fk_order|orders.pk$",
                          "orders|rev|test-project|sales|order_items|order_rev|"
                          "2|order_items.fk_order|orders.pk$",
                          "products|sku|test-project|sales|order_items|sku|1|"
                          "order_items.fk$3|products.pk$",
                          "x|id|test-project|sales|order_items|x_id|1|"
                          "order_items.fk_x|x.pk$"));
  // The primary-key table filters the keys; the unnamed key keeps its index.
  ASSERT_EQ(ForeignKeys("test-project", "sales", "products", nullptr, nullptr,
                        "order_items"),
            SQL_SUCCESS);
  // A primary-key name without a wildcard stays on the metadata path, which the "order_items."
  // prefix of the key name confirms.
  EXPECT_THAT(Rows({2, 11}), ElementsAre("products|order_items.fk$3"));
  // The metadata path itself builds all four rows, so this checks that the limit is applied to its
  // result as well. The attribute stays set on the statement, which is why this call comes last.
  ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, 1).IsEmpty());
  ASSERT_EQ(ForeignKeys("test-project", "sales", nullptr, nullptr, nullptr,
                        "order_items"),
            SQL_SUCCESS);
  EXPECT_EQ(statement().result_set.rows.size(), 1u);
}

// Puts a missing table beside a forbidden one: both reads fail, but only the first counts as an
// empty answer.
TEST_F(ForeignKeysTest, MissingTableIsAnEmptyDescribedResult) {
  // The third argument is the native error. It makes the difference, as HY000 alone would be an
  // ordinary failure.
  fake().get_table().Queue(
      odbc_internal::StatusRecord("HY000", "[Tarnwell] Not found", 404));
  ASSERT_EQ(ForeignKeys("test-project", "sales", nullptr, nullptr, nullptr,
                        "nope"),
            SQL_SUCCESS);
  EXPECT_THAT(statement().result_set.rows, IsEmpty());
  // An application can still read the column descriptions when there are no rows.
  EXPECT_EQ(Described(), 14);
  fake().get_table().Queue(
      odbc_internal::StatusRecord("42000", "[Tarnwell] Access denied", 403));
  EXPECT_EQ(ForeignKeys("test-project", "sales", nullptr, nullptr, nullptr,
                        "locked"),
            SQL_ERROR);
  // The record's own SQLSTATE reaches the application unchanged.
  EXPECT_EQ(StateOf(), "42000");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
