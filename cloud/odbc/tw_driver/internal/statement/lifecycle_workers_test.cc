// Closing, freeing, cancelling and ending transactions. The cancel case
// with the statement lock held by another call runs again under
// ThreadSanitizer.
#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::StatementFixture;

class LifecycleTest : public StatementFixture {};

TEST_F(LifecycleTest, CancelPerState) {
  // `state` and `prepared` are set before the cancel; `flag` and `after` are what it must leave
  // behind.
  struct Case {
    StatementState state;
    bool prepared;
    bool flag;
    StatementState after;
  };
  const Case cases[] = {
      {STMT_ALLOCATED, false, false, STMT_ALLOCATED},
      {STMT_PREPARED, true, false, STMT_PREPARED},
      {STMT_PREPARE_RUNNING, false, true, STMT_PREPARE_RUNNING},
      {STMT_EXECUTE_RUNNING, true, true, STMT_EXECUTE_RUNNING},
      {STMT_EXECUTING, false, true, STMT_EXECUTING},
      {STMT_EXECUTED, false, false, STMT_EXECUTED},
      {STMT_CURSOR_OPEN, false, false, STMT_CURSOR_OPEN},
      {STMT_NEED_DATA, true, false, STMT_PREPARED},
      {STMT_PUT_DATA, false, false, STMT_ALLOCATED},
  };
  // Each round sets up a half-finished data exchange, even for states that have none, to show that
  // only the two data states clear it.
  for (const Case& c : cases) {
    SetState(c.state);
    statement().is_prepared = c.prepared;
    statement().cancel_requested = false;
    statement().data_at_exec_param = 2;
    statement().data_at_exec_put = true;
    // The reference is read again after the cancel, so ending the exchange has to empty the buffer
    // and keep the record in its descriptor.
    auto& record = statement()
                       .GetDescriptorHandle(kApplicationParamDescriptor)
                       ->GetOrCreateRecord(2);
    record.put_data_buffer = {1, 2, 3};
    EXPECT_EQ(SQLCancelInternal(statement_handle()), SQL_SUCCESS);
    EXPECT_EQ(statement().cancel_requested.load(), c.flag) << c.state;
    EXPECT_EQ(statement().state, c.after) << c.state;
    // For these two states the buffer goes from three bytes to none and the parameter number from
    // 2 to 0.
    const bool exchange_ended =
        c.state == STMT_NEED_DATA || c.state == STMT_PUT_DATA;
    EXPECT_EQ(record.put_data_buffer.empty(), exchange_ended) << c.state;
    EXPECT_EQ(statement().data_at_exec_param, exchange_ended ? 0 : 2);
    // A successful cancel posts no diagnostic in any state.
    EXPECT_EQ(RecordCount(), 0u);
  }
  EXPECT_EQ(SQLCancelInternal(nullptr), SQL_INVALID_HANDLE);
  // The tag check refuses a valid handle of the wrong kind just as it refuses null.
  EXPECT_EQ(SQLCancelInternal(connection_handle()), SQL_INVALID_HANDLE);
}

// ThreadSanitizer: SQLCancel from another thread while a call holds the
// statement's lock only raises the flag and leaves the diagnostics alone.
TEST_F(LifecycleTest, CancelWhileAnotherCallHoldsTheLock) {
  // With the lock free, a cancel in this state would leave the flag down, so a raised flag proves
  // that the busy path ran.
  SetState(STMT_PREPARED);
  // A record posted beforehand shows both kinds of interference: clearing would leave none,
  // posting would leave two.
  statement().diagnostics.AddStatusRecord(
      odbc_internal::StatusRecord("01000", "kept"));
  SQLRETURN cancelled = SQL_ERROR;
  {
    // The cancel needs its own thread, since trying to lock a std::mutex that the same thread
    // already owns is undefined.
    std::lock_guard<std::mutex> held(statement().mutex);
    std::thread canceller(
        [&] { cancelled = SQLCancelInternal(statement_handle()); });
    // Joined while the lock is still held: a cancel that waited for the lock would hang here. The
    // join also makes `cancelled` readable without a race.
    canceller.join();
    EXPECT_TRUE(statement().cancel_requested.load());
    EXPECT_EQ(statement().diagnostics.records.size(), 1u);
  }
  EXPECT_EQ(cancelled, SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_PREPARED);
}

TEST_F(LifecycleTest, CloseCursorAndFreeStmt) {
  SetState(STMT_CURSOR_OPEN);
  // Decides where closing leads: a prepared statement returns to STMT_PREPARED, the unprepared one
  // further down to STMT_ALLOCATED.
  statement().is_prepared = true;
  statement().result_set.rows.resize(3);
  statement().result_set.cursor = 1;
  EXPECT_EQ(SQLCloseCursorInternal(statement_handle()), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_PREPARED);
  EXPECT_TRUE(statement().result_set.rows.empty());
  EXPECT_EQ(statement().result_set.cursor, -1);
  // The first close already left the cursor state, so the second finds nothing open.
  EXPECT_EQ(SQLCloseCursorInternal(statement_handle()), SQL_ERROR);
  EXPECT_EQ(StateOf(), "24000");
  EXPECT_EQ(MessageOf(), "Invalid cursor state - cursor was not opened");

  // No cursor is open here, yet SQL_CLOSE succeeds where SQLCloseCursor would fail.
  SetState(STMT_EXECUTED);
  statement().is_prepared = false;
  EXPECT_EQ(SQLFreeStmtInternal(statement_handle(), SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(statement().state, STMT_ALLOCATED);

  auto* ard = statement().GetDescriptorHandle(kApplicationRowDescriptor);
  auto* apd = statement().GetDescriptorHandle(kApplicationParamDescriptor);
  // One column and one parameter are bound so that each option can be seen to remove its own
  // binding and spare the other.
  ard->SetDescriptorRecord(2, DescriptorRecord());
  apd->SetDescriptorRecord(1, DescriptorRecord());
  EXPECT_EQ(SQLFreeStmtInternal(statement_handle(), SQL_UNBIND), SQL_SUCCESS);
  EXPECT_FALSE(ard->HasRecord(2));
  EXPECT_TRUE(apd->HasRecord(1));
  EXPECT_EQ(SQLFreeStmtInternal(statement_handle(), SQL_RESET_PARAMS),
            SQL_SUCCESS);
  EXPECT_FALSE(apd->HasRecord(1));
  // Both ends of the refusal: an option ODBC defines but this function does not serve, and 4, one
  // past SQL_RESET_PARAMS.
  for (SQLUSMALLINT option : {SQLUSMALLINT{SQL_DROP}, SQLUSMALLINT{4}}) {
    EXPECT_EQ(SQLFreeStmtInternal(statement_handle(), option), SQL_ERROR);
    EXPECT_EQ(StateOf(), "HY092");
    EXPECT_EQ(MessageOf(), "Option type out of range");
  }
}

TEST_F(LifecycleTest, EndTranWithNothingOpenSendsNothing) {
  for (SQLSMALLINT completion : {SQL_COMMIT, SQL_ROLLBACK}) {
    EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(),
                                 completion),
              SQL_SUCCESS);
    EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_ENV, environment_handle(),
                                 completion),
              SQL_SUCCESS);
  }
  // Covers both completion types on both handle kinds: without an open transaction the client is
  // never called.
  EXPECT_TRUE(fake().calls().empty());
  // A statement is no valid target for ending a transaction, and the refusal leaves no record on
  // it.
  EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_STMT, statement_handle(),
                               SQL_COMMIT),
            SQL_INVALID_HANDLE);
  EXPECT_EQ(RecordCount(), 0u);
  // An unconnected handle fails with a diagnostic, 08003, and not as an invalid handle. The flag
  // is put back before the fixture is torn down.
  connection().connected = false;
  EXPECT_EQ(SQLEndTranInternal(SQL_HANDLE_DBC, connection_handle(),
                               SQL_COMMIT),
            SQL_ERROR);
  EXPECT_EQ(StateOf(1, true), "08003");
  connection().connected = true;
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
