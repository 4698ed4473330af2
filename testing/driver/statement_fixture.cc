#include "testing/driver/statement_fixture.h"

#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "testing/driver/result_builders.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

void StatementFixture::SetUp() {
  ASSERT_EQ(SQLAllocEnvHandle(&environment_), SQL_SUCCESS);
  ASSERT_EQ(SQLAllocConnHandle(environment_, &connection_), SQL_SUCCESS);
  connection().SetUp(keys_, "");
  fake_ = std::make_shared<FakeTWClient>();
  connection().client = fake_;
  connection().connected = true;
  ASSERT_EQ(SQLAllocStmtHandle(connection_, &statement_), SQL_SUCCESS);
}

void StatementFixture::TearDown() {
  if (connection_ != nullptr) {
    // Freeing the connection frees its statements.
    while (!connection().statements.empty()) {
      EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_STMT,
                                      *connection().statements.begin()),
                SQL_SUCCESS);
    }
    connection().connected = false;
    EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
  }
  if (environment_ != nullptr) {
    EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }
}

SQLHSTMT StatementFixture::AllocateStatement() {
  SQLHSTMT handle = nullptr;
  EXPECT_EQ(SQLAllocStmtHandle(connection_, &handle), SQL_SUCCESS);
  return handle;
}

void StatementFixture::DescribeColumns(const std::string& schema_text) {
  const auto schema = odbc_tw_driver_testing::MakeSchema(schema_text);
  ASSERT_TRUE(StatementHandle::PopulateIrd(
                  statement().GetDescriptorHandle(kImplementationRowDescriptor),
                  schema.fields, {}, false)
                  .IsEmpty());
}

void StatementFixture::SetPreparedStatementType(const std::string& type) {
  tarnwell_v2_minimal_internal::Job job;
  job.statistics.job_query_stats.statement_type = type;
  statement().prepared_job = job;
  statement().is_prepared = true;
}

void StatementFixture::AddChildJob(const std::string& job_id,
                                   const std::string& type,
                                   const std::string& location) {
  ChildJob child;
  child.job_reference.project_id = "test-project";
  child.job_reference.job_id = job_id;
  child.job_reference.location = location;
  child.statement_type = type;
  statement().child_jobs.push_back(std::move(child));
}

namespace {
const odbc_internal::StatusRecord* RecordAt(
    const odbc_internal::Diagnostics& diagnostics, int number) {
  if (number < 1 || static_cast<std::size_t>(number) > diagnostics.records.size()) {
    return nullptr;
  }
  return &diagnostics.records[static_cast<std::size_t>(number - 1)];
}
}  // namespace

std::string StatementFixture::StateOf(int number, bool on_connection) const {
  const auto* record = RecordAt(
      on_connection ? connection().diagnostics : statement().diagnostics,
      number);
  return record ? record->sql_state : "";
}

std::string StatementFixture::MessageOf(int number, bool on_connection) const {
  const auto* record = RecordAt(
      on_connection ? connection().diagnostics : statement().diagnostics,
      number);
  return record ? record->message : "";
}

std::size_t StatementFixture::RecordCount(bool on_connection) const {
  return (on_connection ? connection().diagnostics : statement().diagnostics)
      .records.size();
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
