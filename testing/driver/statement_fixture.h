// A statement on a connected connection, for tests of the statement
// workers that need no running job.
//
// The connection is set up from a key map and "connected" over a
// `FakeTWClient` (no service is reached: `fake()` records every call, so a
// test can show that none was made). Builders put the statement into the
// shape a test needs: its state, the result columns described from a
// schema text, its prepared job's statement type, child jobs and affected
// rows.
//
//   class RowCountTest : public StatementFixture {};
//   TEST_F(RowCountTest, Delete) {
//     SetPreparedStatementType("DELETE");
//     SetState(STMT_EXECUTED);
//     ...
//   }
#ifndef TW_TESTING_DRIVER_STATEMENT_FIXTURE_H_
#define TW_TESTING_DRIVER_STATEMENT_FIXTURE_H_

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "testing/driver/fake_tw_client.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

class StatementFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The connection's keys before SetUp; tests may replace them in their
  // constructor.
  ConnectionKeyMap keys_ = {{"CATALOG", "test-project"},
                            {"OAUTHMECHANISM", "0"}};

  SQLHENV environment_handle() const { return environment_; }
  SQLHDBC connection_handle() const { return connection_; }
  SQLHSTMT statement_handle() const { return statement_; }
  ConnectionHandle& connection() const {
    return *static_cast<ConnectionHandle*>(connection_);
  }
  StatementHandle& statement() const {
    return *static_cast<StatementHandle*>(statement_);
  }
  FakeTWClient& fake() const { return *fake_; }

  // A further statement on the same connection (freed with it).
  SQLHSTMT AllocateStatement();

  void SetState(StatementState state) { statement().state = state; }
  // Describes one result column per field of `schema_text` (the text form
  // of `MakeSchema`) in the IRD.
  void DescribeColumns(const std::string& schema_text);
  // Gives the statement a prepared job whose statement type is `type`.
  void SetPreparedStatementType(const std::string& type);
  // Appends a child job of the script in project "test-project" and
  // `location`.
  void AddChildJob(const std::string& job_id, const std::string& type,
                   const std::string& location = "US");
  void SetAffectedRows(std::int64_t rows) {
    statement().dml_affected_rows = rows;
  }

  // The SQLSTATE and message of diagnostic record `number` of the
  // statement (or, with `on_connection`, the connection); empty when
  // absent.
  std::string StateOf(int number = 1, bool on_connection = false) const;
  std::string MessageOf(int number = 1, bool on_connection = false) const;
  std::size_t RecordCount(bool on_connection = false) const;

 private:
  SQLHENV environment_ = nullptr;
  SQLHDBC connection_ = nullptr;
  SQLHSTMT statement_ = nullptr;
  std::shared_ptr<FakeTWClient> fake_;
};

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_STATEMENT_FIXTURE_H_
