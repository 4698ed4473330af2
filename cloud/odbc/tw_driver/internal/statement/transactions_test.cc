/*
 * Runs the functions that open and end a transaction against the fixture's fake service, which
 * takes its PostQuery answers from a queue and records what it was sent. A test sets the
 * connection's state directly, queues the answers, makes the call, then checks the returned
 * record, the texts sent and the state left behind. Answers are queued before the calls that
 * consume them, in sending order. Where a table of cases is used, the fixture is rebuilt for each
 * case, so that recorded calls, the session and the open flag do not carry over into the next.
 */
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
  // The attribute's value travels in the pointer argument itself, so it is widened to SQLULEN and
  // cast, not passed by address. A failed ASSERT_TRUE returns from this helper only: the test is
  // marked as failed but its remaining lines still run.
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
      // Argument 1 of a PostQuery call is the query text; argument 0 is the project. Calls of
      // other operations are skipped, so a check on Sent() says nothing about them.
      if (c.operation == "PostQuery") texts.push_back(c.arguments.at(1));
    }
    return texts;
  }
  // A finished job without a session id. A test in which the connection has to adopt a session
  // sets the id on its own copy.
  static tw::PostQueryResults Done() {
    tw::PostQueryResults answer;
    answer.job_complete = true;
    return answer;
  }
};

// Each guard in BeginTransactionIfNeeded has a case in which it alone stops the BEGIN, and a last
// case passes them all.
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
    // The framework has already run SetUp before the loop and runs TearDown after it, so calling
    // TearDown first and SetUp second keeps the two paired while giving each case a new connection
    // and fake.
    TearDown();
    SetUp();
    if (c.manual) ManualCommit();
    connection().dsn_configuration.IgnoreTransactions = c.ignore;
    connection().session.set_transaction_open(c.open);
    // One answer is enough for two calls: in the manual case the first call sets the open flag and
    // the second returns on it. In the other cases the answer stays in the queue.
    fake().post_query().Queue(Done());
    EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    EXPECT_EQ(Sent(), c.sent) << c.name;
    // Open afterwards means it was open before or a BEGIN was sent: true for "already open" and
    // "manual", false for the other two.
    EXPECT_EQ(connection().session.transaction_open(), c.open || !c.sent.empty())
        << c.name;
  }
  // The statement goes to the connection's project with its MaxRetries.
  auto const calls = fake().calls();
  // Looks at the fixture as the last case left it. The sending case must therefore stay last in
  // the table; after one of the others the count would be 0.
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].arguments[0], "test-project");
  EXPECT_EQ(calls[0].max_retries, connection().dsn_configuration.MaxRetries);
}

// The service keeps a transaction only in a session: a BEGIN without one
// asks for a new one in the session location, whatever the DSN's
// EnableSession says, and the connection takes the id from the answer.
// COMMIT, ROLLBACK and the next BEGIN carry it, as does a BEGIN on a
// connection that already holds a session.
TEST_F(TransactionsTest, TheTransactionRunsInTheConnectionsSession) {
  struct Case {
    const char* name;
    bool enable_session;
    const char* held_session;  // the connection's before the BEGIN
  };
  const Case cases[] = {
      {"no session", false, ""},
      {"sessions enabled", true, ""},
      {"session held", false, "held-1"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ManualCommit();
    auto& settings = connection().dsn_configuration;
    settings.EnableSession = c.enable_session;
    settings.SessionLocation = "asia-east9";
    settings.PrivateEndpointLinkUris = "TARNWELL=https://127.0.0.1:1";
    connection().session.Clear();
    connection().session.Adopt(c.held_session);
    tw::PostQueryResults opened = Done();
    opened.session_info.session_id = "new-1";
    // The first BEGIN is answered with new-1 in every case. A connection that already holds held-1
    // must keep it, which is why the id expected below is then held-1.
    fake().post_query().Queue(opened);
    // Answers for the COMMIT and the second BEGIN. They name no session, and the connection must
    // still hold its id after them.
    fake().post_query().Queue(Done());
    fake().post_query().Queue(Done());
    ASSERT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    ASSERT_TRUE(FinishTransactionIfNeeded(&connection(), SQL_COMMIT).IsEmpty())
        << c.name;
    // The COMMIT ended the transaction but not the session, so this BEGIN has an id to carry and
    // asks for no new session.
    ASSERT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty()) << c.name;
    const std::string session = *c.held_session ? c.held_session : "new-1";
    EXPECT_EQ(connection().session.id(), session) << c.name;
    EXPECT_THAT(Sent(), ElementsAre("BEGIN TRANSACTION;", "COMMIT TRANSACTION;",
                                    "BEGIN TRANSACTION;"))
        << c.name;
    const auto posted = fake().posted();
    ASSERT_EQ(posted.size(), 3U) << c.name;
    for (std::size_t i = 0; i < posted.size(); ++i) {
      const tw::QueryRequest& request = posted[i].query_request;
      // Only the first request can open a session, and only when none was held: create_session is
      // expected as true, false, false without a held session and as false three times with
      // held-1.
      const bool opens = i == 0 && !*c.held_session;
      EXPECT_EQ(request.create_session, opens) << c.name << " " << i;
      if (opens) {
        EXPECT_EQ(request.location, "asia-east9") << c.name;
        // The id is not known until this request is answered, so the request cannot name a
        // session.
        EXPECT_THAT(request.connection_properties, IsEmpty()) << c.name;
      } else {
        ASSERT_EQ(request.connection_properties.size(), 1U) << c.name << i;
        EXPECT_EQ(request.connection_properties[0].key, "session_id");
        EXPECT_EQ(request.connection_properties[0].value, session)
            << c.name << " " << i;
      }
    }
  }
}

TEST_F(TransactionsTest, AFailedBeginLeavesNoTransaction) {
  ManualCommit();
  // A queued record stands for a failed call. Its message must reach the caller unchanged.
  fake().post_query().Queue(odbc_internal::StatusRecord("HY000", "backend"));
  auto record = BeginTransactionIfNeeded(&connection());
  EXPECT_EQ(record.message, "backend");
  EXPECT_FALSE(connection().session.transaction_open());
  EXPECT_FALSE(connection().session.has_id());
  // The failure left the open flag clear, so the retry is not mistaken for a BEGIN inside an open
  // transaction: it is sent, and its success sets the flag.
  fake().post_query().Queue(Done());
  EXPECT_TRUE(BeginTransactionIfNeeded(&connection()).IsEmpty());
  EXPECT_TRUE(connection().session.transaction_open());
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
    // A second statement on the same connection shows that the end closes cursors beyond the one
    // of the fixture's own statement.
    auto* other = static_cast<StatementHandle*>(AllocateStatement());
    // Only the fixture's statement gets a prepared type. Closing its cursor takes it back to
    // STMT_PREPARED, while the other statement goes back to STMT_ALLOCATED.
    SetPreparedStatementType("SELECT");
    SetState(STMT_CURSOR_OPEN);
    statement().result_set.rows.resize(3);
    other->state = STMT_CURSOR_OPEN;
    other->result_set.rows.resize(2);
    // Setting the flag by hand avoids a BEGIN, so the ending statement is the only text in Sent().
    connection().session.set_transaction_open(true);
    fake().post_query().Queue(Done());
    // Goes through the worker for SQLEndTran with a connection handle, so the path from the handle
    // to the return code is covered too.
    EXPECT_EQ(
        SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(), c.completion),
        SQL_SUCCESS)
        << c.text;
    EXPECT_THAT(Sent(), ElementsAre(c.text));
    EXPECT_FALSE(connection().session.transaction_open());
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
  connection().session.set_transaction_open(true);
  // 2 is neither SQL_COMMIT (0) nor SQL_ROLLBACK (1). With a transaction open the call finds no
  // text to send and is refused before any request, so no answer is queued for it.
  auto refused = FinishTransactionIfNeeded(&connection(), 2);
  EXPECT_EQ(refused.sql_state, "HY012");
  EXPECT_EQ(refused.message, "Invalid transaction operation code");
  EXPECT_TRUE(connection().session.transaction_open());

  SetState(STMT_CURSOR_OPEN);
  statement().result_set.rows.resize(1);
  // This failure does not count as a lost session, so the end returns before it clears the open
  // flag or reaches the cursors.
  fake().post_query().Queue(odbc_internal::StatusRecord("HY000", "backend"));
  EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(), SQL_COMMIT),
            SQL_ERROR);
  EXPECT_EQ(MessageOf(1, /*on_connection=*/true), "backend");
  EXPECT_TRUE(connection().session.transaction_open());
  EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  EXPECT_EQ(statement().result_set.rows.size(), 1U);
  // Three ends were tried but one text was sent: the first had no transaction to end and the
  // second was refused.
  EXPECT_THAT(Sent(), ElementsAre("COMMIT TRANSACTION;"));
}

// The service lost the session, and the transaction with it: the ROLLBACK
// or COMMIT ends the transaction here, closes the cursors and forgets the
// session, with a warning for the ROLLBACK and an error for the COMMIT
// that say so.
TEST_F(TransactionsTest, AnEndWhoseSessionTheServiceLost) {
  struct Case {
    SQLSMALLINT completion;
    const char* state;
    const char* says;
  };
  const Case cases[] = {
      {SQL_ROLLBACK, "01000", "had already discarded the transaction"},
      {SQL_COMMIT, "25S03", "changes were not stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    // The connection needs an id here, or the later check that it has none would prove nothing.
    connection().session.Adopt("gone");
    connection().session.set_transaction_open(true);
    SetState(STMT_CURSOR_OPEN);
    // This is the kind of record IsSessionLost has to recognise. Unlike the "backend" failure in
    // the test before, it lets the end go on to clear the flag, the cursors and the session.
    fake().post_query().Queue(odbc_internal::StatusRecord(
        "42000", "[Tarnwell] Session not found: gone", 400));
    const auto ended = FinishTransactionIfNeeded(&connection(), c.completion);
    EXPECT_EQ(ended.sql_state, c.state);
    EXPECT_THAT(ended.message, ::testing::HasSubstr(c.says));
    // The service's own message is appended to the driver's explanation, so both parts must be
    // found.
    EXPECT_THAT(ended.message, ::testing::HasSubstr("Session not found"));
    EXPECT_FALSE(connection().session.transaction_open());
    EXPECT_FALSE(connection().session.has_id());
    EXPECT_NE(statement().state, STMT_CURSOR_OPEN);
  }
}

// Switching autocommit back on commits the open transaction first; a failed
// COMMIT refuses the switch and keeps the transaction. Without a
// transaction, or with IGNORETRANSACTIONS, the switch sends nothing.
TEST_F(TransactionsTest, AutocommitOnCommitsTheOpenTransaction) {
  struct Case {
    const char* name;
    bool open;
    bool commit_fails;
    std::vector<std::string> sent;
    bool switched;
  };
  const Case cases[] = {
      {"no transaction", false, false, {}, true},
      {"open", true, false, {"COMMIT TRANSACTION;"}, true},
      {"commit fails", true, true, {"COMMIT TRANSACTION;"}, false},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ManualCommit();
    connection().session.set_transaction_open(c.open);
    if (c.commit_fails) {
      fake().post_query().Queue(odbc_internal::StatusRecord("HY000", "busy"));
    } else {
      fake().post_query().Queue(Done());
    }
    // The test never calls FinishTransactionIfNeeded itself: the COMMIT has to come from setting
    // the attribute.
    auto record = connection().SetAttribute(
        SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
        0);
    EXPECT_EQ(record.IsEmpty(), c.switched) << c.name;
    if (c.commit_fails) {
      EXPECT_EQ(record.message, "busy");
    }
    EXPECT_EQ(Sent(), c.sent) << c.name;
    // Only a failed COMMIT leaves a transaction open: the first case had none and the second ended
    // it.
    EXPECT_EQ(connection().session.transaction_open(), c.commit_fails) << c.name;
    // 7 is neither SQL_AUTOCOMMIT_OFF (0) nor SQL_AUTOCOMMIT_ON (1), so a read that stored nothing
    // would fail the comparison below.
    SQLUINTEGER autocommit = 7;
    ASSERT_TRUE(connection()
                    .GetAttribute(SQL_ATTR_AUTOCOMMIT, &autocommit,
                                  sizeof autocommit, nullptr)
                    .IsEmpty());
    EXPECT_EQ(autocommit, c.switched ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)
        << c.name;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
