// The type table through the fake's query call, a test per row: a
// comparison of the two types answers or is refused as the row says, and so
// is a value of the row's first type written to a column of its second.
#include "testing/fake_service/rest/type_mixing.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_service/rest/query_over_fake.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::HasSubstr;

// A typed NULL parameter of `type` named `name`.
nlohmann::json NullParameter(std::string const& name, std::string const& type) {
  // The empty parameterValue carries no value, so the reply depends on the declared types alone
  // and no sample value is needed for each type.
  return {{"name", name}, {"parameterType", {{"type", type}}}, {"parameterValue", nlohmann::json::object()}};
}

std::string ColumnName(std::string const& type) { return "c_" + type; }

// One fake serves every row, since it and its table are built once for the suite. The insert tests
// leave rows behind, but no test reads the table back, so the tests can run in any order.
class TypeMixingTest : public ::testing::TestWithParam<TypeMix> {
 protected:
  static void SetUpTestSuite() {
    fake_ = new FakeWarehouse(FakeWarehouse::Config{});
    std::string columns;
    // Every type that stands second in a TypeMixes row needs a column here; without it, the insert
    // for that row would name a column that does not exist.
    for (char const* t : {"INT64", "NUMERIC", "BIGNUMERIC", "FLOAT64", "BOOL", "STRING",
                          "BYTES", "DATE", "DATETIME", "TIME", "TIMESTAMP"}) {
      if (!columns.empty()) columns += ", ";
      columns += ColumnName(t) + " " + t;
    }
    auto const reply = Sql("CREATE TABLE shop.mixes (" + columns + ")", {});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
  }
  static void TearDownTestSuite() {
    delete fake_;
    fake_ = nullptr;
  }

  // The default dataset lets a statement say just "mixes" for the table created as shop.mixes.
  static QueryReply Sql(std::string const& sql, nlohmann::json parameters) {
    nlohmann::json body = {{"query", sql},
                           {"useLegacySql", false},
                           {"parameterMode", "NAMED"},
                           {"queryParameters", std::move(parameters)},
                           {"defaultDataset",
                            {{"projectId", "demo-project"}, {"datasetId", "shop"}}}};
    return PostQuery(*fake_, "demo-project", body);
  }

  // A reply without an error gives an empty message, so the comparison in the test fails with
  // readable output instead of an exception.
  static std::string Message(QueryReply const& reply) {
    return reply.body.value("error", nlohmann::json::object()).value("message", "");
  }

  inline static FakeWarehouse* fake_ = nullptr;
};

TEST_P(TypeMixingTest, ComparisonAnswersOrIsRefused) {
  auto const& row = GetParam();
  auto const reply = Sql("SELECT @a = @b", {NullParameter("a", row.value),
                                            NullParameter("b", row.column)});
  if (row.compares) {
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
  } else {
    EXPECT_EQ(reply.status, 400);
    // The message names the types in operand order, so the row's first type must go to @a and its
    // second to @b.
    EXPECT_EQ(Message(reply), NoMatchingSignature("=", row.value, row.column));
  }
  // The query tries one order only; this checks the other on the table function itself.
  EXPECT_EQ(TypesCompare(row.column, row.value), row.compares) << "either order";
}

// The row NUMERIC, INT64 does not assign, so it expects status 400 and "Value of type NUMERIC
// cannot be assigned to c_INT64, which has type INT64".
TEST_P(TypeMixingTest, WrittenValueIsStoredOrRefused) {
  auto const& row = GetParam();
  auto const column = ColumnName(row.column);
  auto const reply = Sql("INSERT INTO mixes (" + column + ") VALUES (@v)",
                         {NullParameter("v", row.value)});
  if (row.assigns) {
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
  } else {
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(Message(reply), std::string("Value of type ") + row.value +
                                  " cannot be assigned to " + column +
                                  ", which has type " + row.column);
  }
}

// Gives names such as INT64_NUMERIC. GoogleTest requires parameter names to be unique and made of
// letters, digits and underscores, so a pair may stand in the table only once.
std::string RowName(::testing::TestParamInfo<TypeMix> const& info) {
  return std::string(info.param.value) + "_" + info.param.column;
}

// This runs during static initialisation; TypeMixes builds its table on first call, so the rows
// exist by then whatever the order of the source files.
INSTANTIATE_TEST_SUITE_P(EveryRow, TypeMixingTest, ::testing::ValuesIn(TypeMixes()),
                         RowName);

// Literals follow looser rules than the typed parameters above. A FLOAT64 literal fits NUMERIC
// although the table refuses that assignment for a value, yet it still does not fit INT64. A
// STRING literal fits the four date and time types but no number.
TEST(TypeMixingLiteralsTest, StringAndNumberLiteralsStandForTheirColumnsTypes) {
  struct Case {
    char const* literal;
    char const* column;
    bool assigns;
  } const cases[] = {
      {"STRING", "DATE", true},       {"STRING", "TIMESTAMP", true},
      {"STRING", "DATETIME", true},   {"STRING", "TIME", true},
      {"STRING", "INT64", false},     {"FLOAT64", "NUMERIC", true},
      {"INT64", "BIGNUMERIC", true},  {"FLOAT64", "INT64", false},
      {"INT64", "STRING", false},     {"INT64", "BOOL", false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(LiteralAssignable(c.literal, c.column), c.assigns)
        << c.literal << " literal into " << c.column;
  }
  EXPECT_TRUE(LiteralCompares("STRING", "DATE"));
  EXPECT_FALSE(LiteralCompares("STRING", "INT64"));
  EXPECT_TRUE(TypesCompare("INTEGER", "INT64")) << "schema spellings";
  // ARRAY is not among the types the table covers, so the comparison is allowed and left to
  // SQLite.
  EXPECT_TRUE(TypesCompare("ARRAY", "STRING")) << "types the table does not decide";
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
