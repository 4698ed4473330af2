/*
 * Drives the allocate, validate and free functions on real handle objects and checks both the
 * returned code and the records left on the handle that reports the failure. The fixture creates
 * an environment and then a connection in it, and frees them in the opposite order because an
 * environment refuses to go while it has connections. Tests set the `connected` flag by hand in
 * place of opening a session. A test that allocates a statement or descriptor through the workers
 * also frees it.
 */
#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/handle_validators.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// Comparing the result with a one-element vector proves both the state and that nothing else was
// recorded.
std::vector<std::string> States(const HandleHeader* handle) {
  std::vector<std::string> states;
  for (const auto& r : handle->diagnostics.records) states.push_back(r.sql_state);
  return states;
}

class HandleWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SQLHANDLE env = nullptr, dbc = nullptr;
    ASSERT_EQ(SQLAllocEnvHandle(&env), SQL_SUCCESS);
    environment_ = static_cast<EnvironmentHandle*>(env);
    ASSERT_EQ(SQLAllocConnHandle(environment_, &dbc), SQL_SUCCESS);
    connection_ = static_cast<ConnectionHandle*>(dbc);
  }
  void TearDown() override {
    // A connection still marked as connected is refused with "HY010", so the flag that some tests
    // set has to be dropped before the free.
    connection_->connected = false;
    EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    EXPECT_TRUE(environment_->connections.empty());
    EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_ENV, environment_), SQL_SUCCESS);
  }

  // Needs `connection_->connected` to be true. Otherwise the allocation fails with "08003", the
  // output stays untouched and this returns null.
  StatementHandle* NewStatement() {
    SQLHANDLE out = nullptr;
    EXPECT_EQ(SQLAllocStmtHandle(connection_, &out), SQL_SUCCESS);
    return static_cast<StatementHandle*>(out);
  }

  // TearDown frees both handles through the workers, so a test must not free them successfully
  // itself.
  EnvironmentHandle* environment_ = nullptr;
  ConnectionHandle* connection_ = nullptr;
};

TEST_F(HandleWorkersTest, AllocationNeedsAConnectedConnection) {
  SQLHANDLE out = nullptr;
  EXPECT_EQ(SQLAllocStmtHandle(connection_, &out), SQL_ERROR);
  EXPECT_EQ(States(connection_), std::vector<std::string>{"08003"});
  EXPECT_EQ(SQLAllocDescHandle(connection_, &out), SQL_ERROR);
  // Still one record after two failures, because each validation clears the diagnostics before it
  // appends its own "08003".
  EXPECT_EQ(States(connection_), std::vector<std::string>{"08003"});
  EXPECT_EQ(out, nullptr);
  // A connection passed as the environment carries the wrong tag, so it is refused before the
  // output pointer is looked at.
  EXPECT_EQ(SQLAllocConnHandle(connection_, &out), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLAllocConnHandle(environment_, nullptr), SQL_ERROR);
}

TEST_F(HandleWorkersTest, NullOutputPointerIsReportedOnTheParent) {
  const StatusRecord expected("HY009", "Invalid use of null pointer");
  EXPECT_EQ(SQLAllocConnHandle(environment_, nullptr), SQL_ERROR);
  ASSERT_EQ(environment_->diagnostics.records.size(), 1u);
  EXPECT_EQ(environment_->diagnostics.records[0], expected);
  // The connection check runs before the null check on the output; without this flag both
  // allocators would report "08003" instead of "HY009".
  connection_->connected = true;
  for (auto allocate : {&SQLAllocStmtHandle, &SQLAllocDescHandle}) {
    EXPECT_EQ(allocate(connection_, nullptr), SQL_ERROR);
    ASSERT_EQ(connection_->diagnostics.records.size(), 1u);
    EXPECT_EQ(connection_->diagnostics.records[0], expected);
  }
}

TEST_F(HandleWorkersTest, ValidatorsCheckTheTagAndClear) {
  // Built directly, since SQLAllocStmtHandle would demand a connected connection.
  StatementHandle statement(connection_);
  statement.diagnostics.AddStatusRecord(StatusRecord("01004", "old"));
  EXPECT_EQ(ValidateConnectionHandle(&statement).GetReturnCode(),
            SQL_INVALID_HANDLE);
  // The validator for the wrong kind must leave the old record alone; only the matching one,
  // called below, clears it.
  EXPECT_EQ(statement.diagnostics.records.size(), 1u);
  EXPECT_EQ(ValidateStatementHandle(nullptr).GetReturnCode(),
            SQL_INVALID_HANDLE);
  ASSERT_TRUE(ValidateStatementHandle(&statement).ok());
  EXPECT_TRUE(statement.diagnostics.records.empty());
  EXPECT_EQ(ValidateEnvironmentHandle(connection_).record()->message,
            "Invalid handle type");
}

TEST_F(HandleWorkersTest, FreeingUnlinksFromRelatives) {
  connection_->connected = true;
  StatementHandle* statement = NewStatement();
  SQLHANDLE desc = nullptr;
  ASSERT_EQ(SQLAllocDescHandle(connection_, &desc), SQL_SUCCESS);
  auto* descriptor = static_cast<DescriptorHandle*>(desc);
  EXPECT_EQ(connection_->statements.count(statement), 1u);
  EXPECT_EQ(connection_->descriptors.count(descriptor), 1u);

  // The statement uses the explicit descriptor as its row descriptor;
  // freeing the descriptor sends it back to the implicit one.
  ASSERT_TRUE(statement->SetDescriptorHandle(kApplicationRowDescriptor,
                                             descriptor).IsEmpty());
  EXPECT_EQ(statement->GetDescriptorHandle(kApplicationRowDescriptor),
            descriptor);
  // The free finds the statement through the descriptor's list of users and sets that role to
  // null, which selects the implicit descriptor. Without this step the statement would keep a
  // pointer to deleted memory, and freeing the statement later would call RemoveUser through it.
  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DESC, descriptor), SQL_SUCCESS);
  EXPECT_EQ(statement->GetDescriptorHandle(kApplicationRowDescriptor),
            statement->GetImplicitDescriptor(kApplicationRowDescriptor));
  EXPECT_TRUE(connection_->descriptors.empty());

  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_STMT, statement), SQL_SUCCESS);
  EXPECT_TRUE(connection_->statements.empty());
}

TEST_F(HandleWorkersTest, FreeingIsRefusedWhereItWouldLeaveDanglingHandles) {
  connection_->connected = true;
  StatementHandle* statement = NewStatement();
  DescriptorHandle* implicit =
      statement->GetImplicitDescriptor(kImplementationRowDescriptor);
  // The refusal is recorded on the descriptor itself, which stays in place as part of its
  // statement.
  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DESC, implicit), SQL_ERROR);
  EXPECT_EQ(States(implicit), std::vector<std::string>{"HY017"});
  EXPECT_EQ(statement->GetImplicitDescriptor(kImplementationRowDescriptor),
            implicit);

  // No other call holds the mutex, so this "HY010" comes from the `connected` flag and not from
  // the refusal of a busy handle. The connection must also remain in the environment's set.
  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DBC, connection_), SQL_ERROR);
  EXPECT_EQ(States(connection_), std::vector<std::string>{"HY010"});
  EXPECT_EQ(environment_->connections.count(connection_), 1u);

  // An environment with a connection stays, and so does the connection.
  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_ENV, environment_), SQL_ERROR);
  EXPECT_EQ(States(environment_), std::vector<std::string>{"HY010"});
  // The tag is set to kFreedHandleTag only just before deletion, so an unchanged tag shows that
  // the refusal came before any teardown.
  EXPECT_EQ(environment_->type_tag, kEnvironmentHandleTag);
  EXPECT_EQ(connection_->environment, environment_);

  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_STMT, statement), SQL_SUCCESS);
  // 9 is none of the four handle types, so the switch rejects it without reading the pointer. That
  // matters here, because the statement has just been deleted.
  EXPECT_EQ(SQLFreeHandleInternal(9, statement), SQL_INVALID_HANDLE);
}

// Needs no fixture: both objects live on the stack and have no connection. Only the application
// roles accept another descriptor; an implementation role answers "HY017" and keeps its implicit
// one.
TEST(StatementDescriptors, ImplementationRolesCannotBeReplaced) {
  StatementHandle statement(nullptr);
  DescriptorHandle other(kExplicitDescriptor, nullptr);
  EXPECT_EQ(statement.SetDescriptorHandle(kImplementationParamDescriptor,
                                          &other).sql_state,
            "HY017");
  EXPECT_EQ(statement.GetDescriptorHandle(kImplementationParamDescriptor),
            statement.GetImplicitDescriptor(kImplementationParamDescriptor));
  ASSERT_TRUE(statement.SetDescriptorHandle(kApplicationParamDescriptor, &other)
                  .IsEmpty());
  // A user is a pair of statement and role, so the same statement can be listed once for each role
  // in which it uses the descriptor.
  EXPECT_EQ(other.Users().count({&statement, kApplicationParamDescriptor}),
            1u);
  // Null means a return to the implicit descriptor, and it must also remove the user entry, or the
  // descriptor would go on naming a statement that no longer uses it.
  ASSERT_TRUE(
      statement.SetDescriptorHandle(kApplicationParamDescriptor, nullptr)
          .IsEmpty());
  EXPECT_FALSE(other.HasUsers());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
