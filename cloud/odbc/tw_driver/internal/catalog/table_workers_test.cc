// SQLPrimaryKeys, SQLSpecialColumns, SQLStatistics and the privilege
// functions over a `FakeCatalog`.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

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

using odbc_internal::StatusRecord;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Rows = std::vector<std::vector<std::string>>;

// Each T line gives a table's path, kind and fields, then optionally its key after pk= and its row
// count after rows=. The key of `three` deliberately differs from its field order, `gap` names a
// field it lacks, and `cut` has an empty name inside its key. The last line makes reads of
// `secret` fail with 403.
constexpr char kCatalog[] =
    "P p\n"
    "D p/d\n"
    "T p/d/three TABLE a:INT64,b:STRING,c:DATE,x:INT64 pk=c|a|b rows=12\n"
    "T p/d/gap TABLE a:INT64,c:INT64 pk=a|missing|c rows=0\n"
    "T p/d/cut TABLE a:INT64,b:INT64 pk=a||b\n"
    "T p/d/nokey TABLE a:INT64\n"
    "T p/d/view VIEW a:INT64\n"
    "T p/d/secret TABLE a:INT64 rows=1\n"
    "! p/d/secret 403\n";

// The ODBC signatures take non-const SQLCHAR pointers, so the cast lets the tests pass string
// literals; the text must not be written through it.
SQLCHAR* Text(const char* text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Runs the workers on one statement whose connection is served by the fake catalog. The helpers
// pass a null catalog, so the project comes from the current catalog "p" set in SetUp.
class TableWorkersTest : public testing::StatementFixture {
 protected:
  void SetUp() override {
    StatementFixture::SetUp();
    catalog_.Load(kCatalog);
    catalog_.Attach(fake());
    connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "p";
  }
  // The schema is fixed to "d", while its length can be varied to provoke a length error.
  SQLRETURN Keys(const char* table, SQLSMALLINT schema_length = SQL_NTS) {
    return SQLPrimaryKeysInternal(statement_handle(), nullptr, 0, Text("d"),
                                  schema_length, Text(table), SQL_NTS);
  }
  SQLRETURN Statistics(const char* schema, const char* table,
                       SQLUSMALLINT unique = SQL_INDEX_ALL,
                       SQLUSMALLINT accuracy = SQL_QUICK) {
    return SQLStatisticsInternal(statement_handle(), nullptr, 0, Text(schema),
                                 SQL_NTS, Text(table), SQL_NTS, unique,
                                 accuracy);
  }
  Rows Result() const { return testing::ResultTexts(statement().result_set); }
  // Reads the column count from the implementation row descriptor, which lets a test check the
  // described columns of a result without rows.
  SQLSMALLINT Described() const {
    return statement()
        .GetDescriptorHandle(kImplementationRowDescriptor)
        ->header.count;
  }

  testing::FakeCatalog catalog_;
};

// The key of `three` is c|a|b while its fields run a, b, c, x. The rows must come in key order and
// be numbered 1, 2, 3 by their place in the key.
TEST_F(TableWorkersTest, PrimaryKeysFollowTheKeyOrder) {
  ASSERT_EQ(Keys("three"), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{{"p", "d", "three", "c", "1", "three.pk$"},
                            {"p", "d", "three", "a", "2", "three.pk$"},
                            {"p", "d", "three", "b", "3", "three.pk$"}}));
  EXPECT_EQ(Described(), 6);
  // A name without a field leaves a gap; an empty name ends the key.
  ASSERT_EQ(Keys("gap"), SQL_SUCCESS);
  EXPECT_EQ(Result(), (Rows{{"p", "d", "gap", "a", "1", "gap.pk$"},
                            {"p", "d", "gap", "c", "3", "gap.pk$"}}));
  ASSERT_EQ(Keys("cut"), SQL_SUCCESS);
  // `b` is a real field of `cut`, but it stands after the empty name in a||b and so is not
  // reported.
  EXPECT_EQ(Result(), (Rows{{"p", "d", "cut", "a", "1", "cut.pk$"}}));
  ASSERT_EQ(Keys("nokey"), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  EXPECT_EQ(Described(), 6);
}

TEST_F(TableWorkersTest, PrimaryKeyFailures) {
  // A missing table is an error for SQLPrimaryKeys, whereas SQLStatistics answers it with an empty
  // result.
  EXPECT_EQ(Keys("absent"), SQL_ERROR);
  EXPECT_EQ(statement().diagnostics.records.at(0).native_error, 404);
  // A length of -1 is not SQL_NTS, so it is refused although the schema text itself is valid.
  EXPECT_EQ(Keys("three", -1), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY090");
  EXPECT_EQ(MessageOf(), "Parameter schema_name cannot be empty");
  connection().string_attributes[SQL_ATTR_CURRENT_CATALOG] = "";
  EXPECT_EQ(Keys("three"), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY000");
  EXPECT_EQ(MessageOf(), kNoProjectMessage);
}

// The first case has all three options wrong and the second has the last two wrong, so the
// expected states prove the order of the checks as well as the checks themselves.
TEST_F(TableWorkersTest, SpecialColumnsCheckTheirOptionsInOrder) {
  struct Case {
    SQLUSMALLINT identifier, scope, nullable;
    const char* state;
  } const cases[] = {
      {3, 7, 2, "HY097"},
      {SQL_ROWVER, 3, 2, "HY098"},
      {SQL_BEST_ROWID, SQL_SCOPE_CURROW, 2, "HY099"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SQLSpecialColumnsInternal(statement_handle(), c.identifier,
                                        nullptr, 0, nullptr, 0, nullptr, 0,
                                        c.scope, c.nullable),
              SQL_ERROR);
    EXPECT_EQ(StateOf(), c.state);
  }
  // Option errors must be found before the service is asked for anything.
  EXPECT_TRUE(fake().calls().empty());
}

TEST_F(TableWorkersTest, StatisticsRowAndNames) {
  // The empty schema makes the worker split "d.three" into schema "d" and table "three".
  ASSERT_EQ(Statistics("", "d.three"), SQL_SUCCESS);
  EXPECT_EQ(Result(),
            (Rows{{"p", "d", "three", "NULL", "NULL", "NULL", "0", "NULL",
                   "NULL", "NULL", "12", "NULL", "NULL"}}));
  EXPECT_EQ(Described(), 13);
  // A view's absent row count reads NULL; SQL_INDEX_UNIQUE changes nothing.
  ASSERT_EQ(Statistics("d", "view", SQL_INDEX_UNIQUE, SQL_ENSURE), SQL_SUCCESS);
  EXPECT_EQ(Result().at(0).at(10), "NULL");

  connection().dsn_configuration.FilterTablesOnDefaultDataset = true;
  connection().dsn_configuration.DefaultDataset = "d";
  // `gap` has neither a schema nor a dot, so "d" can only come from the default dataset. Its
  // rows=0 must read as "0", which keeps an empty table apart from a view's unknown count.
  ASSERT_EQ(Statistics("", "gap"), SQL_SUCCESS);
  EXPECT_EQ(Result().at(0).at(1), "d");
  EXPECT_EQ(Result().at(0).at(10), "0");
}

TEST_F(TableWorkersTest, StatisticsEmptyAndFailing) {
  ASSERT_EQ(Statistics("d", "%"), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  // "%" is treated as a name that selects nothing, so no request is sent for it.
  EXPECT_TRUE(fake().calls().empty());
  ASSERT_EQ(Statistics("d", "absent"), SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  EXPECT_EQ(Statistics("d", "secret"), SQL_ERROR);
  EXPECT_EQ(statement().diagnostics.records.at(0).native_error, 403);

  // The earlier lookups have already made calls, so the count is taken here and compared later to
  // show that the two option errors add none.
  const std::size_t calls = fake().calls().size();
  EXPECT_EQ(Statistics("d", "three", 2), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY100");
  EXPECT_EQ(Statistics("d", "three", SQL_INDEX_ALL, 5), SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY101");
  EXPECT_EQ(fake().calls().size(), calls);
  // A null table name is reported first, whatever the options.
  EXPECT_EQ(SQLStatisticsInternal(statement_handle(), nullptr, 0, Text("d"),
                                  SQL_NTS, nullptr, 0, 9, 9),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY009");
  EXPECT_EQ(MessageOf(), "TableName is required for SQLStatistics");
}

// Both privilege functions must succeed with their columns described, seven for tables and eight
// for columns.
TEST_F(TableWorkersTest, PrivilegesAreDescribedAndEmpty) {
  ASSERT_EQ(SQLTablePrivilegesInternal(statement_handle(), nullptr, 0, nullptr,
                                       0, Text("three"), SQL_NTS),
            SQL_SUCCESS);
  EXPECT_THAT(Result(), IsEmpty());
  EXPECT_EQ(Described(), 7);
  ASSERT_EQ(SQLColumnPrivilegesInternal(statement_handle(), nullptr, 0,
                                        nullptr, 0, Text("three"), SQL_NTS,
                                        nullptr, 0),
            SQL_SUCCESS);
  EXPECT_EQ(Described(), 8);
  // The statement must be left with an open cursor, so that the application can fetch and find the
  // end of the data. Record 6 counts from zero and is the seventh column.
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(statement()
                .GetDescriptorHandle(kImplementationRowDescriptor)
                ->records.at(6)
                .name,
            "GRANTEE");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
