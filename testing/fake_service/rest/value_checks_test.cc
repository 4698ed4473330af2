// Every value written is checked against its column, on tables made by DDL
// and on seeded ones: each refusal names the column, its type and the
// value's type, and the refused statement stores nothing.
#include "testing/fake_service/rest/value_checks.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_service/rest/query_over_fake.h"

namespace korvel {
namespace cloud {
namespace fake_service {
namespace {

using ::testing::HasSubstr;

// A null `value` leaves `parameterValue` an empty object. Values are passed as text whatever their
// type, so an INT64 seven is "7".
nlohmann::json Parameter(std::string const& type, nlohmann::json value) {
  nlohmann::json p = {{"parameterType", {{"type", type}}},
                      {"parameterValue", nlohmann::json::object()}};
  if (!value.is_null()) p["parameterValue"]["value"] = std::move(value);
  return p;
}

// Each test gets its own fake and its own empty table `t`, so rows stored by one test do not reach
// another. The columns of `t` cover a NOT NULL, a length limit in characters and in bytes, a
// precision with scale, and plain types. The tables `customers` and `orders` are used without
// being created here, as they come seeded.
class ValueChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto const reply =
        Sql("CREATE TABLE t (COL_A INT64 NOT NULL, COL_B STRING(10), COL_C STRING, "
            "COL_D TIMESTAMP, COL_E NUMERIC(5, 2), COL_F BYTES(2), COL_G BOOL, "
            "COL_H FLOAT64)");
    // A fatal failure in `SetUp` keeps the test body from running, so a broken CREATE TABLE shows
    // up once and not as a failure of every case.
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
  }
  // The default dataset lets the statements name tables bare, as in `t` or `orders`.
  QueryReply Sql(std::string const& sql,
                 nlohmann::json parameters = nlohmann::json::array()) const {
    nlohmann::json body = {{"query", sql},
                           {"useLegacySql", false},
                           {"queryParameters", std::move(parameters)},
                           {"defaultDataset",
                            {{"projectId", "demo-project"}, {"datasetId", "shop"}}}};
    return PostQuery(fake_, "demo-project", body);
  }
  // The count comes back as the text of the cell, so callers compare it with "0" and not with 0.
  std::string Rows(std::string const& table) const {
    auto const reply = Sql("SELECT COUNT(*) FROM " + table);
    return FirstRowCells(reply.body).at(0);
  }
  // A reply without an error gives an empty message, so a statement accepted by mistake fails the
  // expectation and does not throw.
  static std::string Message(QueryReply const& reply) {
    return reply.body.value("error", nlohmann::json::object()).value("message", "");
  }

  FakeWarehouse fake_{FakeWarehouse::Config{}};
};

// The cases share one fake and run in order, each refused with status 400. Literals, typed
// parameters, INSERT ... SELECT and UPDATE are all covered, on `t` and on the seeded tables. Some
// limits are easy to trace: 'eleven char' is 11 characters against STRING(10), and 1234.5 has 4
// integer digits where NUMERIC(5, 2) allows 3.
TEST_F(ValueChecksTest, ValuesThatDoNotFitTheirColumnAreRefused) {
  struct Case {
    std::string sql;
    nlohmann::json parameters;
    // Only a part of the reply's message need match, which lets the two-row case leave out the
    // column type.
    std::string message;
  } const cases[] = {
      {"INSERT INTO t (COL_A) VALUES ('bad')", nlohmann::json::array(),
       "Value of type STRING cannot be assigned to COL_A, which has type INT64 NOT NULL"},
      {"INSERT INTO t (COL_A) VALUES (?)", {Parameter("STRING", "bad")},
       "Value of type STRING cannot be assigned to COL_A, which has type INT64 NOT NULL"},
      {"INSERT INTO t (COL_A, COL_C) VALUES (1, ?)", {Parameter("BYTES", "AAE=")},
       "Value of type BYTES cannot be assigned to COL_C, which has type STRING"},
      {"INSERT INTO t (COL_A, COL_C) VALUES (1, ?)", {Parameter("INT64", "5")},
       "Value of type INT64 cannot be assigned to COL_C, which has type STRING"},
      {"INSERT INTO t (COL_A) VALUES (NULL)", nlohmann::json::array(),
       "Required column COL_A of type INT64 NOT NULL cannot be set to NULL"},
      {"INSERT INTO t (COL_A, COL_B) VALUES (1, 'eleven char')", nlohmann::json::array(),
       "Value of type STRING of length 11 cannot be assigned to COL_B, which has type "
       "STRING(10)"},
      {"INSERT INTO t (COL_A, COL_E) VALUES (1, ?)", {Parameter("NUMERIC", "1234.5")},
       "Value 1234.5 of type NUMERIC is out of range for column COL_E, which has type "
       "NUMERIC(5, 2)"},
      {"INSERT INTO t (COL_A, COL_F) VALUES (1, b'abc')", nlohmann::json::array(),
       "Value of type BYTES of length 3 cannot be assigned to COL_F, which has type "
       "BYTES(2)"},
      {"INSERT INTO t (COL_A, COL_G) VALUES (1, 1)", nlohmann::json::array(),
       "Value of type INT64 cannot be assigned to COL_G, which has type BOOL"},
      {"INSERT INTO t (COL_A, COL_D) VALUES (1, ?)", {Parameter("DATE", "2024-01-02")},
       "Value of type DATE cannot be assigned to COL_D, which has type TIMESTAMP"},
      {"INSERT INTO t (COL_A, COL_D) VALUES (1, 'not a time')", nlohmann::json::array(),
       "Value of type STRING cannot be assigned to COL_D, which has type TIMESTAMP"},
      {"INSERT INTO t (COL_A, COL_H) VALUES (1, 'x')", nlohmann::json::array(),
       "Value of type STRING cannot be assigned to COL_H, which has type FLOAT64"},
      // Every row of the statement or none.
      {"INSERT INTO t (COL_A, COL_B) VALUES (1, 'ok'), (2, 'far too long')",
       nlohmann::json::array(),
       "Value of type STRING of length 12 cannot be assigned to COL_B"},
      {"INSERT INTO t (COL_A, COL_C) SELECT customer_id, customer_id FROM customers",
       nlohmann::json::array(),
       "Value of type INT64 cannot be assigned to COL_C, which has type STRING"},
      // Seeded tables are checked alike.
      {"INSERT INTO orders (order_id, customer_id, amount) VALUES (9, 1, 'x')",
       nlohmann::json::array(),
       "Value of type STRING cannot be assigned to amount, which has type NUMERIC(10, 2)"},
      {"UPDATE customers SET name = NULL WHERE customer_id = 1", nlohmann::json::array(),
       "Required column name of type STRING(40) NOT NULL cannot be set to NULL"},
      {"UPDATE customers SET email = 5 WHERE customer_id = 1", nlohmann::json::array(),
       "Value of type INT64 cannot be assigned to email, which has type STRING(40)"},
  };
  // Counted before the cases run, so the test does not depend on how many orders are seeded.
  auto const orders = Rows("orders");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    auto const reply = Sql(c.sql, c.parameters);
    EXPECT_EQ(reply.status, 400) << reply.body.dump();
    EXPECT_THAT(Message(reply), HasSubstr(c.message));
    EXPECT_EQ(reply.body["error"]["errors"][0]["reason"], "invalidQuery");
  }
  // This also covers the two-row INSERT: its first row (1, 'ok') fits, yet it must vanish with the
  // second.
  EXPECT_EQ(Rows("t"), "0") << "no refused statement stored a row";
  EXPECT_EQ(Rows("orders"), orders);
  // Both refused updates aim at customer 1, so its name must still be the seeded one.
  auto const name = Sql("SELECT name FROM customers WHERE customer_id = 1");
  EXPECT_EQ(FirstRowCells(name.body), std::vector<std::string>{"Ada Lovelace"});
}

// The counterpart of the refusals: types that differ from the column's but are accepted, such as
// the integer 12 in a NUMERIC column and 3 in a FLOAT64 one. Two values sit right on their limits.
// 123.45 uses all 3 integer digits of NUMERIC(5, 2), and the ten Chinese characters fill
// STRING(10) although they take 30 bytes in UTF-8.
TEST_F(ValueChecksTest, ValuesTheServiceWidensAreStored) {
  struct Case {
    std::string sql;
    nlohmann::json parameters;
  } const cases[] = {
      {"INSERT INTO t (COL_A, COL_E, COL_H) VALUES (1, 12, 3)", nlohmann::json::array()},
      {"INSERT INTO t (COL_A, COL_E) VALUES (2, 123.45)", nlohmann::json::array()},
      {"INSERT INTO t (COL_A, COL_E, COL_H) VALUES (3, ?, ?)",
       {Parameter("INT64", "7"), Parameter("NUMERIC", "1.5")}},
      {"INSERT INTO t (COL_A, COL_D) VALUES (4, '2024-01-02 03:04:05')",
       nlohmann::json::array()},
      {"INSERT INTO t (COL_A, COL_B, COL_G, COL_F) VALUES (5, '李小龙李小龙李小龙李', TRUE, b'ab')",
       nlohmann::json::array()},
      {"UPDATE t SET COL_H = COL_A * 2 WHERE COL_A = 1", nlohmann::json::array()},
  };
  // Order matters here: the closing UPDATE works on the row with COL_A = 1 that the first case
  // inserts.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    auto const reply = Sql(c.sql, c.parameters);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
  }
  // Five of the six statements insert one row each; the UPDATE adds none.
  EXPECT_EQ(Rows("t"), "5");
}

// Shows how literals and parameters differ. A string literal compares with the DATE column
// `ordered_on`, but a STRING parameter does not compare with the INT64 `customer_id`. Numeric
// types mix, so `amount`, a NUMERIC, accepts both an INT64 parameter and the literal 1.5.
TEST_F(ValueChecksTest, ComparisonsOfTypesTheServiceDoesNotMixAreRefused) {
  struct Case {
    std::string sql;
    nlohmann::json parameters;
    // Either 400 with the message below, or 200 with an empty message.
    int status;
    std::string message;
  } const cases[] = {
      {"SELECT * FROM customers WHERE name = ?", {Parameter("INT64", "1")}, 400,
       "No matching signature for operator = for argument types: STRING, INT64"},
      {"SELECT * FROM customers WHERE name = 5", nlohmann::json::array(), 400,
       "No matching signature for operator = for argument types: STRING, INT64"},
      {"SELECT * FROM customers WHERE customer_id = ?", {Parameter("STRING", "1")}, 400,
       "No matching signature for operator = for argument types: INT64, STRING"},
      {"SELECT * FROM orders WHERE ordered_on < CAST('2024-01-01 00:00:00' AS TIMESTAMP)",
       nlohmann::json::array(), 400,
       "No matching signature for operator < for argument types: DATE, TIMESTAMP"},
      {"SELECT * FROM orders WHERE amount > ?", {Parameter("INT64", "3")}, 200, ""},
      {"SELECT * FROM orders WHERE amount > 1.5", nlohmann::json::array(), 200, ""},
      {"SELECT * FROM orders WHERE ordered_on = '2024-01-05'", nlohmann::json::array(), 200,
       ""},
      {"SELECT * FROM customers WHERE name = ?", {Parameter("STRING", "Ada Lovelace")}, 200,
       ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sql);
    auto const reply = Sql(c.sql, c.parameters);
    EXPECT_EQ(reply.status, c.status) << reply.body.dump();
    // Accepted statements carry no message to compare. For the refused ones the whole text must
    // match, including the operand types in the order the statement has them.
    if (!c.message.empty()) {
      EXPECT_EQ(Message(reply), c.message);
    }
  }
}

// Calls `ColumnTypeText` directly and needs no fake. The type names INTEGER and RECORD must come
// out as INT64 and STRUCT.
TEST(ValueChecksTextTest, ColumnTypesAreWrittenAsDeclared) {
  EXPECT_EQ(ColumnTypeText({{"name", "a"}, {"type", "INTEGER"}, {"mode", "REPEATED"}}),
            "ARRAY<INT64>");
  // Precision and scale are given as strings here, and NOT NULL has to follow the closing
  // parenthesis.
  EXPECT_EQ(ColumnTypeText({{"name", "a"}, {"type", "NUMERIC"}, {"precision", "10"},
                            {"scale", "2"}, {"mode", "REQUIRED"}}),
            "NUMERIC(10, 2) NOT NULL");
  // The extra braces make `fields` an array holding one object, the struct's single member `x`.
  EXPECT_EQ(ColumnTypeText({{"name", "s"},
                            {"type", "RECORD"},
                            {"fields", {{{"name", "x"}, {"type", "STRING"}}}}}),
            "STRUCT<x STRING>");
}

}  // namespace
}  // namespace fake_service
}  // namespace cloud
}  // namespace korvel
