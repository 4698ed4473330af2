#include "cloud/odbc/tw_driver/internal/statement/transactions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace tw = ::korvel::cloud::tarnwell_v2_minimal_internal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::StatementFixture;

class TransactionsTest : public StatementFixture {
 protected:
  void ManualCommit() {
    ASSERT_TRUE(connection()
                    .SetAttribute(SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(
                                      static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                                  0)
                    .IsEmpty());
  }
  // The texts of the queries sent, in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> texts;
    for (auto const& c : fake().calls()) {
      if (c.operation == "PostQuery") texts.push_back(c.arguments.at(1));
    }
    return texts;
  }
  static tw::PostQueryResults Done() {
    tw::PostQueryResults answer;
    answer.job_complete = true;
    return answer;
  }
};

TEST_F(TransactionsTest, BeginOnlyInManualCommitModeAndOnce) {
  struct Case {
    const char* name;
    bool manual;
    bool ignore;
    bool open;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"autocommit", false, false, false, {}},
      {"ignored", true, true, false, {}},
      {"already open", true, false, true, {}},
      {"manual", true, false, false, {"BEGIN TRANSACTION;"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    if (c.manual) ManualCommit();
    connection().dsn_configuration.IgnoreTransactions = c.ignore;
    connection().transaction_open = c.open;
    fake().post_query().Queue(Done());
    EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    EXPECT_EQ(Sent(), c.sent) << c.name;
    EXPECT_EQ(connection().transaction_open, c.open || !c.sent.empty())
        << c.name;
  }
  // The statement goes to the connection's project with its MaxRetries.
  auto const calls = fake().calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].arguments[0], "test-project");
  EXPECT_EQ(calls[0].max_retries, connection().dsn_configuration.MaxRetries);
}

TEST_F(TransactionsTest, AFailedBeginLeavesNoTransaction) {
  ManualCommit();
  fake().post_query().Queue(odbc_internal::StatusRecord("HY000", "backend"));
  auto record = BeginTransactionIfNeeded(&connection());
  EXPECT_EQ(record.message, "backend");
  EXPECT_FALSE(connection().transaction_open);
  fake().post_query().Queue(Done());
  EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty());
  EXPECT_TRUE(connection().transaction_open);
}

TEST_F(TransactionsTest, EndingSendsTheStatementAndClosesEveryCursor) {
  struct Case {
    SQLSMALLINT completion;
    const char* text;
  };
  const Case cases[] = {{SQL_COMMIT, "COMMIT TRANSACTION;"},
                        {SQL_ROLLBACK, "ROLLBACK TRANSACTION;"}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    auto* other = static_cast<StatementHandle*>(AllocateStatement());
    SetPreparedStatementType("SELECT");
    SetState(STMT_CURSOR_OPEN);
    statement().result_set.rows.resize(3);
    other->state = STMT_CURSOR_OPEN;
    other->result_set.rows.resize(2);
    connection().transaction_open = true;
    fake().post_query().Queue(Done());
    EXPECT_EQ(
        SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(), c.completion),
        SQL_SUCCESS)
        << c.text;
    EXPECT_THAT(Sent(), ElementsAre(c.text));
    EXPECT_FALSE(connection().transaction_open);
    EXPECT_EQ(statement().state, STMT_PREPARED);
    EXPECT_THAT(statement().result_set.rows, IsEmpty());
    EXPECT_EQ(other->state, STMT_ALLOCATED);
    EXPECT_THAT(other->result_set.rows, IsEmpty());
  }
}

TEST_F(TransactionsTest, RefusedOrFailedEndsKeepTheTransactionOpen) {
  // Without an open transaction any completion type succeeds, sending
  // nothing.
  EXPECT_TRUE(FinishTransactionIfNeeded(&connection(), 2).IsEmpty());
  connection().transaction_open = true;
  auto refused = FinishTransactionIfNeeded(&connection(), 2);
  EXPECT_EQ(refused.sql_state, "HY012");
  EXPECT_EQ(refused.message, "Invalid transaction operation code");
  EXPECT_TRUE(connection().transaction_open);

  SetState(STMT_CURSOR_OPEN);
  statement().result_set.rows.resize(1);
  fake().post_query().Queue(odbc_internal::StatusRecord("HY000", "backend"));
  EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(), SQL_COMMIT),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(1, /*on_connection=*/true), "backend");
  EXPECT_TRUE(connection().transaction_open);
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(statement().result_set.rows.size(), 1U);
  EXPECT_THAT(Sent(), ElementsAre("COMMIT TRANSACTION;"));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
