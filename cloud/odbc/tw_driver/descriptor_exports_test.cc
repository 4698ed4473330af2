// The descriptor functions through the exported frames with the driver's
// own workers.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;

class DescriptorExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
    static_cast<ConnectionHandle*>(connection_)->connected = true;
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_, &explicit_),
              SQL_SUCCESS);
  }
  void TearDown() override {
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DESC, explicit_), SQL_SUCCESS);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, statement_), SQL_SUCCESS);
    static_cast<ConnectionHandle*>(connection_)->connected = false;
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }

  SQLHDESC Implicit(int role) {
    return static_cast<StatementHandle*>(statement_)
        ->GetImplicitDescriptor(role);
  }

  // SQLSTATE of the descriptor's first record, "" when it has none.
  std::string State(SQLHDESC descriptor) {
    SQLCHAR state[6] = {0};
    SQLRETURN rc = Frames::SQLGetDiagRec(SQL_HANDLE_DESC, descriptor, 1, state,
                                         nullptr, nullptr, 0, nullptr);
    return rc == SQL_NO_DATA ? "" : reinterpret_cast<char*>(state);
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
  SQLHANDLE statement_ = nullptr;
  SQLHANDLE explicit_ = nullptr;
};

TEST_F(DescriptorExportsTest, AllocationTypes) {
  SQLSMALLINT alloc_type = 0;
  ASSERT_EQ(Frames::SQLGetDescField(explicit_, 0, SQL_DESC_ALLOC_TYPE,
                                    &alloc_type, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(alloc_type, SQL_DESC_ALLOC_USER);
  ASSERT_EQ(Frames::SQLGetDescField(Implicit(kApplicationRowDescriptor), -1,
                                    SQL_DESC_ALLOC_TYPE, &alloc_type, 0,
                                    nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(alloc_type, SQL_DESC_ALLOC_AUTO);
}

TEST_F(DescriptorExportsTest, FieldsAndRecordsRoundTrip) {
  const auto data = reinterpret_cast<SQLPOINTER>(std::uintptr_t{0x123456789A});
  ASSERT_EQ(Frames::SQLSetDescField(explicit_, 1, SQL_DESC_CONCISE_TYPE,
                                    reinterpret_cast<SQLPOINTER>(SQL_C_SBIGINT),
                                    0),
            SQL_SUCCESS);
  ASSERT_EQ(Frames::SQLSetDescField(explicit_, 1, SQL_DESC_DATA_PTR, data, 0),
            SQL_SUCCESS);
  SQLPOINTER read = nullptr;
  SQLINTEGER length = 0;
  ASSERT_EQ(Frames::SQLGetDescField(explicit_, 1, SQL_DESC_DATA_PTR, &read,
                                    sizeof(read), &length),
            SQL_SUCCESS);
  EXPECT_EQ(read, data);
  EXPECT_EQ(length, 8);

  SQLLEN indicator = 0;
  ASSERT_EQ(Frames::SQLSetDescRec(explicit_, 2, SQL_C_CHAR, 0, 40, 0, 0, data,
                                  nullptr, &indicator),
            SQL_SUCCESS);
  SQLSMALLINT type = 0, count = 0;
  SQLLEN octets = 0;
  ASSERT_EQ(Frames::SQLGetDescRec(explicit_, 2, nullptr, 0, nullptr, &type,
                                  nullptr, &octets, nullptr, nullptr, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(type, SQL_C_CHAR);
  EXPECT_EQ(octets, 40);
  ASSERT_EQ(Frames::SQLGetDescField(explicit_, 0, SQL_DESC_COUNT, &count, 0,
                                    nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(count, 2);

  // A record above the count: SQL_NO_DATA, with the record kept.
  EXPECT_EQ(Frames::SQLGetDescField(explicit_, 3, SQL_DESC_TYPE, &type, 0,
                                    nullptr),
            SQL_NO_DATA);
  EXPECT_EQ(State(explicit_), "07009");
  EXPECT_EQ(Frames::SQLGetDescField(explicit_, 1, SQL_DESC_DISPLAY_SIZE,
                                    &octets, 0, nullptr),
            SQL_ERROR);
  EXPECT_EQ(State(explicit_), "HY091");
}

TEST_F(DescriptorExportsTest, UnpreparedStatementsRowDescriptor) {
  SQLHDESC ird = Implicit(kImplementationRowDescriptor);
  static_cast<DescriptorHandle*>(ird)->SetDescriptorRecord(1,
                                                           DescriptorRecord());
  SQLSMALLINT value = 0;
  EXPECT_EQ(Frames::SQLGetDescField(ird, 1, SQL_DESC_TYPE, &value, 0, nullptr),
            SQL_ERROR);
  EXPECT_EQ(State(ird), "HY007");
  EXPECT_EQ(
      Frames::SQLGetDescField(ird, 0, SQL_DESC_COUNT, &value, 0, nullptr),
      SQL_SUCCESS);
  EXPECT_EQ(value, 1);
}

TEST_F(DescriptorExportsTest, CopyDesc) {
  SQLHDESC ird = Implicit(kImplementationRowDescriptor);
  SQLHDESC ard = Implicit(kApplicationRowDescriptor);
  auto* source = static_cast<DescriptorHandle*>(ird);
  source->SetDescriptorRecord(1, DescriptorRecord());
  source->records[1].SetConciseType(SQL_INTEGER, kImplementationRowDescriptor);
  source->records[1].name = "id";
  SQLULEN rows = 0;
  source->header.rows_processed_ptr = &rows;

  EXPECT_EQ(Frames::SQLCopyDesc(explicit_, ird), SQL_ERROR);
  EXPECT_EQ(State(ird), "HY016");

  ASSERT_EQ(Frames::SQLCopyDesc(ird, ard), SQL_SUCCESS);
  auto* target = static_cast<DescriptorHandle*>(ard);
  EXPECT_EQ(target->header.rows_processed_ptr, &rows);
  EXPECT_EQ(target->header.count, 1);
  EXPECT_EQ(target->header.alloc_type, SQL_DESC_ALLOC_AUTO);
  EXPECT_EQ(target->records.at(1).name, "id");
  EXPECT_EQ(Frames::SQLCopyDesc(ard, ard), SQL_SUCCESS);
  EXPECT_EQ(target->records.size(), 1u);

  // The copy stops at a bound record whose types do not agree.
  int bound = 0;
  source->SetDescriptorRecord(2, DescriptorRecord());
  source->records[2].type = SQL_INTEGER;
  source->records[2].data_ptr = &bound;
  source->SetDescriptorRecord(3, DescriptorRecord());
  auto* copy = static_cast<DescriptorHandle*>(explicit_);
  EXPECT_EQ(Frames::SQLCopyDesc(ird, explicit_), SQL_ERROR);
  EXPECT_EQ(State(explicit_), "HY021");
  EXPECT_EQ(copy->header.count, 2);
  EXPECT_EQ(copy->records.at(2).data_ptr, nullptr);
  EXPECT_EQ(copy->header.alloc_type, SQL_DESC_ALLOC_USER);
}

// The implicit descriptors of another statement cannot be borrowed; the
// implementation descriptors cannot be replaced.
TEST_F(DescriptorExportsTest, DescriptorAttributes) {
  SQLHANDLE other = nullptr;
  ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &other),
            SQL_SUCCESS);
  auto* statement = static_cast<StatementHandle*>(statement_);
  auto* other_statement = static_cast<StatementHandle*>(other);
  struct Case {
    SQLINTEGER attribute;
    SQLPOINTER value;
    const char* state;
  } const cases[] = {
      {SQL_ATTR_APP_ROW_DESC,
       other_statement->GetImplicitDescriptor(kApplicationRowDescriptor),
       "HY017"},
      {SQL_ATTR_APP_PARAM_DESC,
       other_statement->GetImplicitDescriptor(kApplicationParamDescriptor),
       "HY017"},
      {SQL_ATTR_APP_ROW_DESC,
       statement->GetImplicitDescriptor(kApplicationParamDescriptor), "HY017"},
      {SQL_ATTR_IMP_ROW_DESC, explicit_, "HY017"},
      {SQL_ATTR_APP_PARAM_DESC, other, "HY024"},
      {SQL_ATTR_APP_ROW_DESC,
       statement->GetImplicitDescriptor(kApplicationRowDescriptor), ""},
      {SQL_ATTR_APP_PARAM_DESC, explicit_, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attribute << " " << c.state);
    statement->diagnostics.Clear();
    EXPECT_EQ(SetDescriptorHandle(statement, c.attribute, c.value),
              *c.state ? SQL_ERROR : SQL_SUCCESS);
    if (*c.state) {
      ASSERT_EQ(statement->diagnostics.records.size(), 1u);
      EXPECT_EQ(statement->diagnostics.records[0].sql_state, c.state);
    }
  }
  EXPECT_EQ(statement->GetDescriptorHandle(kApplicationRowDescriptor),
            statement->GetImplicitDescriptor(kApplicationRowDescriptor));
  EXPECT_EQ(statement->GetDescriptorHandle(kApplicationParamDescriptor),
            explicit_);
  EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_STMT, other), SQL_SUCCESS);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
