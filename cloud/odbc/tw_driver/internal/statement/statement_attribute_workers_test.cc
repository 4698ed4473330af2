/*
 * Drives the statement attribute workers through a fixture's statement and checks both the
 * returned values and the state they leave. Values wider than 32 bits go in through the setter,
 * come back through the getter and, for header fields, are read again through the descriptor.
 * Further tests set the statement state or the result set by hand to reach refusals and cursor
 * positions without a service. The last ones cover explicit descriptors and what a new statement
 * takes from its connection.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/descriptors/descriptor_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/handle_workers.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::StatementFixture;

// Wraps the two workers so that a test reads as set and get, with the buffer checks made on each
// read.
class StatementAttributeTest : public StatementFixture {
 protected:
  // Integers and addresses travel alike, as the bits of the pointer argument.
  SQLRETURN Set(SQLINTEGER attribute, SQLULEN value) {
    return SQLSetStmtAttrInternal(statement_handle(), attribute,
                                  reinterpret_cast<SQLPOINTER>(value), 0);
  }
  // Reads into an exact 8-byte block between guards.
  SQLULEN Get(SQLINTEGER attribute, SQLRETURN expected = SQL_SUCCESS) {
    // Bytes 0 to 7 and 16 to 23 are guards and 8 to 15 take the value. A write that is too long or
    // starts too early changes a guard byte.
    unsigned char block[24];
    std::memset(block, 0xA5, sizeof(block));
    // Starts at a value the worker never reports, so a length that was not written shows up.
    SQLINTEGER length = -1;
    EXPECT_EQ(SQLGetStmtAttrInternal(statement_handle(), attribute, block + 8,
                                     0, &length),
              expected)
        << attribute;
    // Bytes 7 and 16 touch the value on either side; 0 and 23 are the outer ends.
    for (int i : {0, 7, 16, 23}) EXPECT_EQ(block[i], 0xA5) << attribute;
    SQLULEN value = 0;
    std::memcpy(&value, block + 8, sizeof(value));
    // After a refusal the block still holds the fill pattern, so callers that expect SQL_ERROR
    // ignore the returned value.
    if (expected == SQL_SUCCESS) {
      EXPECT_EQ(length, 8);
    }
    return value;
  }
};

// Each attribute is checked against the descriptor field it should reach, so an attribute mapped
// to the wrong descriptor fails even if set and get agree with each other.
TEST_F(StatementAttributeTest, DescriptorBackedAttributesKeepAllSixtyFourBits) {
  struct Case {
    SQLINTEGER attribute;
    int role;
    SQLSMALLINT field;
  };
  // Mirrors the cases of `DescriptorSlotOf`; an attribute added there needs a row here.
  const Case cases[] = {
      {SQL_ATTR_ROW_BIND_TYPE, kApplicationRowDescriptor, SQL_DESC_BIND_TYPE},
      {SQL_ATTR_PARAM_BIND_OFFSET_PTR, kApplicationParamDescriptor,
       SQL_DESC_BIND_OFFSET_PTR},
      {SQL_ATTR_PARAM_BIND_TYPE, kApplicationParamDescriptor,
       SQL_DESC_BIND_TYPE},
      {SQL_ATTR_PARAM_OPERATION_PTR, kApplicationParamDescriptor,
       SQL_DESC_ARRAY_STATUS_PTR},
      {SQL_ATTR_PARAM_STATUS_PTR, kImplementationParamDescriptor,
       SQL_DESC_ARRAY_STATUS_PTR},
      {SQL_ATTR_PARAMS_PROCESSED_PTR, kImplementationParamDescriptor,
       SQL_DESC_ROWS_PROCESSED_PTR},
      {SQL_ATTR_PARAMSET_SIZE, kApplicationParamDescriptor,
       SQL_DESC_ARRAY_SIZE},
      {SQL_ATTR_ROW_BIND_OFFSET_PTR, kApplicationRowDescriptor,
       SQL_DESC_BIND_OFFSET_PTR},
      {SQL_ATTR_ROW_OPERATION_PTR, kApplicationRowDescriptor,
       SQL_DESC_ARRAY_STATUS_PTR},
      {SQL_ATTR_ROW_STATUS_PTR, kImplementationRowDescriptor,
       SQL_DESC_ARRAY_STATUS_PTR},
      {SQL_ATTR_ROWS_FETCHED_PTR, kImplementationRowDescriptor,
       SQL_DESC_ROWS_PROCESSED_PTR},
      {SQL_ATTR_ROW_ARRAY_SIZE, kApplicationRowDescriptor,
       SQL_DESC_ARRAY_SIZE},
  };
  // Neither value fits in 32 bits. The second has a low half of 0, so cutting it short would read
  // back as 0. The pointer attributes get these numbers too, which works because nothing here
  // dereferences them.
  for (SQLULEN value : {SQLULEN{0x123456789A}, SQLULEN{1} << 40}) {
    for (const Case& c : cases) {
      ASSERT_EQ(Set(c.attribute, value), SQL_SUCCESS) << c.attribute;
      EXPECT_EQ(Get(c.attribute), value) << c.attribute;
      SQLHANDLE descriptor = statement().GetDescriptorHandle(c.role);
      // Zeroed first because the bind type fills only 4 of the 8 bytes.
      SQLULEN through_descriptor = 0;
      SQLINTEGER length = 0;
      ASSERT_EQ(SQLGetDescFieldInternal(descriptor, 0, c.field,
                                        &through_descriptor,
                                        sizeof(through_descriptor), &length),
                SQL_SUCCESS)
          << c.attribute;
      if (c.field == SQL_DESC_BIND_TYPE) {
        // The descriptor field is a 32-bit integer.
        EXPECT_EQ(length, 4);
        // Only the low halves can agree: 0x123456789A is compared as 0x3456789A, and 1 << 40 as 0.
        EXPECT_EQ(static_cast<std::uint32_t>(through_descriptor),
                  static_cast<std::uint32_t>(value));
      } else {
        EXPECT_EQ(length, 8) << c.attribute;
        EXPECT_EQ(through_descriptor, value) << c.attribute;
      }
    }
  }
}

TEST_F(StatementAttributeTest, MapAttributesStartFromDefaultsAndKeepWideValues) {
  EXPECT_EQ(Get(SQL_ATTR_CONCURRENCY), SQLULEN{SQL_CONCUR_READ_ONLY});
  EXPECT_EQ(Get(SQL_ATTR_RETRIEVE_DATA), SQLULEN{SQL_RD_ON});
  EXPECT_EQ(Get(SQL_ATTR_CURSOR_SENSITIVITY), 0u);
  // Cut to 32 bits this would read back as 5.
  const SQLULEN big = (SQLULEN{1} << 32) + 5;
  ASSERT_EQ(Set(SQL_ATTR_MAX_ROWS, big), SQL_SUCCESS);
  EXPECT_EQ(Get(SQL_ATTR_MAX_ROWS), big);
  ASSERT_EQ(Set(SQL_ATTR_QUERY_TIMEOUT, 30), SQL_SUCCESS);
  EXPECT_EQ(Get(SQL_ATTR_QUERY_TIMEOUT), 30u);
}

// Each case puts the statement in a state, tries one set and expects the exact diagnostic, with
// the attribute map and the state unchanged.
TEST_F(StatementAttributeTest, RefusalsChangeNothing) {
  struct Case {
    SQLINTEGER attribute;
    SQLULEN value;
    StatementState state;
    const char* sql_state;
    const char* message;
  };
  // Each row isolates one reason. Cursor type 0 is a valid value, so its HY011 can come only from
  // the prepared state. The SQL_ATTR_NOSCAN value has a low half of 0, so a check of 32 bits alone
  // would mistake it for 0.
  const Case cases[] = {
      {SQL_ATTR_CURSOR_TYPE, 1, STMT_ALLOCATED, "HY024",
       "Invalid attribute value"},
      {SQL_ATTR_CURSOR_TYPE, 0, STMT_PREPARED, "HY011",
       "Attribute cannot be set now - statement was prepared"},
      {SQL_ATTR_CONCURRENCY, 1, STMT_CURSOR_OPEN, "24000",
       "Invalid cursor state - cursor is open"},
      {SQL_ATTR_SIMULATE_CURSOR, 0, STMT_ALLOCATED, "HY092",
       "Invalid attribute"},
      {SQL_ATTR_ROW_NUMBER, 3, STMT_ALLOCATED, "HY092", "Invalid attribute"},
      {SQL_ATTR_CURSOR_SENSITIVITY, 0, STMT_ALLOCATED, "HY024",
       "Invalid attribute value"},
      {SQL_ATTR_NOSCAN, SQLULEN{1} << 32, STMT_ALLOCATED, "HY024",
       "Invalid attribute value"},
      {SQL_ATTR_IMP_ROW_DESC, 0, STMT_ALLOCATED, "HY017",
       "Invalid try to set implementation descriptor"},
  };
  for (const Case& c : cases) {
    SetState(c.state);
    // A copy, not a reference, so that it keeps the map as it was before the set.
    const auto before = statement().attributes;
    EXPECT_EQ(Set(c.attribute, c.value), SQL_ERROR) << c.attribute;
    EXPECT_EQ(StateOf(), c.sql_state) << c.attribute;
    EXPECT_EQ(MessageOf(), c.message) << c.attribute;
    EXPECT_EQ(statement().attributes, before) << c.attribute;
    EXPECT_EQ(statement().state, c.state);
  }
  // The value refused on a prepared statement is accepted here, which shows that the state was the
  // reason.
  SetState(STMT_ALLOCATED);
  EXPECT_EQ(Set(SQL_ATTR_CURSOR_TYPE, 0), SQL_SUCCESS);
  // An attribute the driver does not support is refused on reading as well as on setting.
  Get(SQL_ATTR_SIMULATE_CURSOR, SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY092");
}

// Walks through the failures in the order the worker tests them, then reads one valid position.
TEST_F(StatementAttributeTest, RowNumberCountsInTheWholeResult) {
  Get(SQL_ATTR_ROW_NUMBER, SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Invalid cursor state - cursor is not open");
  SetState(STMT_CURSOR_OPEN);
  // The cursor is left at its initial position, which lies before the first row.
  statement().result_set.rows.resize(10);
  Get(SQL_ATTR_ROW_NUMBER, SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Invalid cursor state - cursor is positioned before the start");
  // One past the last index, 9, of the ten rows.
  statement().result_set.cursor = 10;
  Get(SQL_ATTR_ROW_NUMBER, SQL_ERROR);
  EXPECT_EQ(MessageOf(),
            "Invalid cursor state - cursor is positioned after the end");
  // The fourth row of the second page of ten.
  statement().result_set.rows_before_page = 10;
  // 10 earlier rows, index 3 and 1 for counting from one make 14.
  statement().result_set.cursor = 3;
  EXPECT_EQ(Get(SQL_ATTR_ROW_NUMBER), 14u);
}

// Follows an explicit row descriptor from attaching to detaching and checks where header
// attributes go meanwhile.
TEST_F(StatementAttributeTest, DescriptorHandlesAndExplicitDescriptors) {
  const SQLULEN ird = Get(SQL_ATTR_IMP_ROW_DESC);
  EXPECT_EQ(ird, reinterpret_cast<std::uintptr_t>(statement().GetDescriptorHandle(
                     kImplementationRowDescriptor)));
  SQLHANDLE explicit_descriptor = nullptr;
  ASSERT_EQ(SQLAllocDescHandle(connection_handle(), &explicit_descriptor),
            SQL_SUCCESS);
  ASSERT_EQ(Set(SQL_ATTR_APP_ROW_DESC,
                reinterpret_cast<std::uintptr_t>(explicit_descriptor)),
            SQL_SUCCESS);
  EXPECT_EQ(Get(SQL_ATTR_APP_ROW_DESC),
            reinterpret_cast<std::uintptr_t>(explicit_descriptor));
  // Header attributes then go to the explicit descriptor.
  ASSERT_EQ(Set(SQL_ATTR_ROW_ARRAY_SIZE, 7), SQL_SUCCESS);
  EXPECT_EQ(static_cast<DescriptorHandle*>(explicit_descriptor)->header.array_size,
            7u);
  // A live handle of the wrong kind, a statement in place of a descriptor, must be refused.
  EXPECT_EQ(Set(SQL_ATTR_APP_PARAM_DESC,
                reinterpret_cast<std::uintptr_t>(statement_handle())),
            SQL_ERROR);
  EXPECT_EQ(StateOf(), "HY024");
  // Null detaches the explicit descriptor. The size then reads 1, not 7, because the statement's
  // own descriptor never received the 7.
  ASSERT_EQ(Set(SQL_ATTR_APP_ROW_DESC, 0), SQL_SUCCESS);
  EXPECT_EQ(Get(SQL_ATTR_ROW_ARRAY_SIZE), 1u);
  // Freed only after it has been detached, when the statement no longer uses it.
  EXPECT_EQ(SQLFreeHandleInternal(SQL_HANDLE_DESC, explicit_descriptor),
            SQL_SUCCESS);
}

// Settings are taken over at allocation: the statement made after the change reads 1, while the
// fixture's older one keeps 0.
TEST_F(StatementAttributeTest, NewStatementsTakeTheConnectionsSettings) {
  SQLUINTEGER on = 1;
  ASSERT_TRUE(connection()
                  .SetAttribute(SQL_ATTR_METADATA_ID,
                                reinterpret_cast<SQLPOINTER>(SQLULEN{on}), 0)
                  .IsEmpty());
  SQLHSTMT second = AllocateStatement();
  auto* other = static_cast<StatementHandle*>(second);
  EXPECT_EQ(*other->GetAttribute(SQL_ATTR_METADATA_ID), 1u);
  EXPECT_EQ(*other->GetAttribute(SQL_ATTR_ASYNC_ENABLE), 0u);
  EXPECT_EQ(*statement().GetAttribute(SQL_ATTR_METADATA_ID), 0u);
  // Names are distinct: "SQL_CUR" and digits.
  EXPECT_NE(other->cursor_name, statement().cursor_name);
  for (const std::string& name : {other->cursor_name, statement().cursor_name}) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The search
    // below begins at 7, the length of the prefix.
    ASSERT_EQ(name.rfind("SQL_CUR", 0), 0u);
    EXPECT_EQ(name.find_first_not_of("0123456789", 7), std::string::npos);
  }
}

// A refused allocation must leave the output handle null and add nothing to the connection's list.
TEST_F(StatementAttributeTest, AllocationNeedsAConnectedConnection) {
  connection().connected = false;
  SQLHSTMT handle = nullptr;
  EXPECT_EQ(SQLAllocStmtHandle(connection_handle(), &handle), SQL_ERROR);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(StateOf(1, true), "08003");
  // The one entry is the fixture's own statement.
  EXPECT_EQ(connection().statements.size(), 1u);
  // Puts the flag back before the fixture is torn down.
  connection().connected = true;
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
