/*
 * Calls the column and row count workers directly on a fixture statement and checks return codes,
 * SQLSTATEs and output values. The fixture describes four columns and marks the statement
 * prepared, and the tests then move it to other states or change its job type. Outputs start from
 * values that a correct answer would not give, so an unwritten or wrongly written variable shows
 * up. Guarded buffers catch writes past the size given to a worker. Several tests loop over a
 * table of cases on one statement, so each pass has to set the state it depends on.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/guarded_buffer.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::GuardedBuffer;
using testing::StatementFixture;

class DescribeTest : public StatementFixture {
 protected:
  // The base setup runs first because the other two calls act on its statement. The prepared state
  // is needed since SQLDescribeColInternal refuses an allocated one.
  void SetUp() override {
    StatementFixture::SetUp();
    DescribeColumns(
        "identifier:INT64,amount:NUMERIC,created:TIMESTAMP,label:STRING");
    SetState(STMT_PREPARED);
  }
};

TEST_F(DescribeTest, DescribeColPerType) {
  // A size of 0 means that no fixed number is expected and the result is compared with the length
  // in the record. This suits the TIMESTAMP and STRING columns, whose size comes from length
  // rather than precision.
  struct Case {
    SQLUSMALLINT column;
    const char* name;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
  };
  const Case cases[] = {
      {1, "identifier", SQL_BIGINT, 19, 0},
      {2, "amount", SQL_NUMERIC, 38, 9},
      {3, "created", SQL_TYPE_TIMESTAMP, 0, 6},
      {4, "label", SQL_WVARCHAR, 0, 0},
  };
  for (const Case& c : cases) {
    // The worker's answers for type and unfixed sizes are compared with the descriptor record it
    // reads from.
    const DescriptorRecord& record =
        statement()
            .GetDescriptorHandle(kImplementationRowDescriptor)
            ->RecordOrDefault(static_cast<SQLSMALLINT>(c.column));
    GuardedBuffer name(64);
    SQLSMALLINT name_length = -1, type = -1, digits = -1, nullable = -1;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeColInternal(statement_handle(), c.column,
                                     static_cast<SQLCHAR*>(name.data()), 64,
                                     &name_length, &type, &size, &digits,
                                     &nullable),
              SQL_SUCCESS)
        << c.name;
    // One byte more than the name is compared, so the terminator is checked as well.
    EXPECT_EQ(name.Prefix(std::strlen(c.name) + 1),
              std::string(c.name, std::strlen(c.name) + 1));
    EXPECT_EQ(name_length, static_cast<SQLSMALLINT>(std::strlen(c.name)));
    EXPECT_EQ(type, record.concise_type) << c.name;
    EXPECT_EQ(nullable, SQL_NULLABLE);
    EXPECT_EQ(size, c.size != 0 ? c.size : record.length) << c.name;
    EXPECT_EQ(digits, c.digits) << c.name;
    EXPECT_TRUE(name.GuardsIntact());
  }
}

// A 4-byte buffer holds three characters of "amount" and the terminator. The reported length is
// still 6, the full name, and the type, size, digits and nullability must arrive despite the
// warning.
TEST_F(DescribeTest, TruncatedNameStillWritesEveryOutput) {
  GuardedBuffer name(4);
  SQLSMALLINT name_length = -1, type = -1, digits = -1, nullable = -1;
  SQLULEN size = 0;
  EXPECT_EQ(SQLDescribeColInternal(statement_handle(), 2,
                                   static_cast<SQLCHAR*>(name.data()), 4,
                                   &name_length, &type, &size, &digits,
                                   &nullable),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StateOf(), "01004");
  // The explicit length keeps the terminator in the expected string; without it the literal would
  // end at "amo".
  EXPECT_EQ(name.Prefix(4), std::string("amo\0", 4));
  EXPECT_EQ(name_length, 6);
  EXPECT_EQ(type, SQL_NUMERIC);
  EXPECT_EQ(size, 38u);
  EXPECT_EQ(digits, 9);
  EXPECT_EQ(nullable, SQL_NULLABLE);
  EXPECT_TRUE(name.GuardsIntact());
}

TEST_F(DescribeTest, DescribeColRefusals) {
  struct Case {
    StatementState state;
    SQLUSMALLINT column;
    const char* sql_state;
  };
  // Column 5 is one past the four described. Column 0xFFFF does not fit a signed 16-bit number and
  // checks that it is refused before the cast value is used.
  const Case cases[] = {
      {STMT_ALLOCATED, 1, "HY010"},
      {STMT_PREPARED, 0, "07006"},
      {STMT_PREPARED, 5, "07009"},
      {STMT_CURSOR_OPEN, 0xFFFF, "07009"},
  };
  for (const Case& c : cases) {
    SetState(c.state);
    SQLSMALLINT type = -1;
    // All outputs but the type are null. The type must keep its -1, which shows that a refusal
    // comes before any output is written.
    EXPECT_EQ(SQLDescribeColInternal(statement_handle(), c.column, nullptr, 0,
                                     nullptr, &type, nullptr, nullptr,
                                     nullptr),
              SQL_ERROR);
    EXPECT_EQ(StateOf(), c.sql_state) << c.column;
    EXPECT_EQ(type, -1);
  }
}

TEST_F(DescribeTest, ColAttributeTextAndEightByteNumbers) {
  GuardedBuffer text(32);
  SQLSMALLINT length = -1;
  EXPECT_EQ(SQLColAttributeInternal(statement_handle(), 4, SQL_DESC_NAME,
                                    text.data(), 32, &length, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(text.Prefix(6), std::string("label\0", 6));
  EXPECT_EQ(length, 5);
  // The buffer is exactly one SQLLEN wide. Reading it back whole shows that all its bytes were
  // set, and the guards show that no more were.
  GuardedBuffer number(sizeof(SQLLEN));
  EXPECT_EQ(SQLColAttributeInternal(statement_handle(), 1,
                                    SQL_DESC_CONCISE_TYPE, nullptr, 0,
                                    nullptr,
                                    static_cast<SQLLEN*>(number.data())),
            SQL_SUCCESS);
  EXPECT_EQ(number.As<SQLLEN>(), SQL_BIGINT);
  EXPECT_TRUE(number.GuardsIntact());
  EXPECT_TRUE(text.GuardsIntact());
}

// A column past the last, or column 0 without bookmarks, names no column;
// the count is a header field and needs none.
TEST_F(DescribeTest, ColAttributeOfNoColumn) {
  // One variable serves all the refused calls, so the check after the loops catches a write by any
  // of them.
  SQLLEN number = -1;
  for (SQLUSMALLINT column : {0, 9}) {
    for (SQLUSMALLINT field : {SQL_DESC_CONCISE_TYPE, SQL_DESC_NAME}) {
      SCOPED_TRACE(column);
      char text[16];
      SQLSMALLINT length = 0;
      EXPECT_EQ(SQLColAttributeInternal(statement_handle(), column, field,
                                        text, sizeof text, &length, &number),
                SQL_ERROR);
      EXPECT_EQ(StateOf(), "07009");
    }
  }
  EXPECT_EQ(number, -1);
  // The same column 0 that was refused above is accepted for the count.
  EXPECT_EQ(SQLColAttributeInternal(statement_handle(), 0, SQL_DESC_COUNT,
                                    nullptr, 0, nullptr, &number),
            SQL_SUCCESS);
  EXPECT_GE(number, 4);
}

TEST_F(DescribeTest, NumResultColsPerState) {
  struct Case {
    StatementState state;
    SQLRETURN code;
    const char* sql_state;
    SQLSMALLINT count;
  };
  const Case cases[] = {
      {STMT_PREPARED, SQL_SUCCESS, "", 4},
      {STMT_CURSOR_OPEN, SQL_SUCCESS, "", 4},
      {STMT_EXECUTING, SQL_ERROR, "HY010", 0},
      {STMT_EXECUTED, SQL_SUCCESS_WITH_INFO, "01000", 0},
      {STMT_PUT_DATA, SQL_ERROR, "HY010", 0},
      {STMT_ALLOCATED, SQL_ERROR, "HY010", 0},
      {STMT_NEED_DATA, SQL_ERROR, "HY010", 0},
  };
  for (const Case& c : cases) {
    SetState(c.state);
    // Starting at -7 tells a count set to 0 by a refusal from one that was never written.
    SQLSMALLINT count = -7;
    EXPECT_EQ(SQLNumResultColsInternal(statement_handle(), &count), c.code);
    EXPECT_EQ(StateOf(), c.sql_state) << c.state;
    EXPECT_EQ(count, c.count) << c.state;
  }
  // The statement is still in the last state of the table, which would itself be refused. Getting
  // the null-pointer message shows that the pointer is checked before the state.
  EXPECT_EQ(SQLNumResultColsInternal(statement_handle(), nullptr), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Parameter 'column_count_ptr' cannot be null");
}

TEST_F(DescribeTest, RowCountByStatementType) {
  struct Case {
    const char* prepared;
    const char* child;  // null: no child job
    SQLLEN count;
  };
  // The two SCRIPT rows differ only in the child's type, so they show that the child decides when
  // the prepared type counts no rows.
  const Case cases[] = {
      {"DELETE", nullptr, 42}, {"INSERT", nullptr, 42},
      {"UPDATE", nullptr, 42}, {"MERGE", nullptr, 42},
      {"SELECT", nullptr, -1}, {"SCRIPT", "UPDATE", 42},
      {"SCRIPT", "SELECT", -1}, {"CREATE_TABLE", nullptr, -1},
  };
  for (const Case& c : cases) {
    // Child jobs outlive a pass of the loop. Without this, the UPDATE child of one SCRIPT row
    // would still be there for the next.
    statement().child_jobs.clear();
    SetPreparedStatementType(c.prepared);
    if (c.child != nullptr) AddChildJob("child", c.child);
    // Every case has 42 affected rows, so a -1 can come only from the statement type.
    SetAffectedRows(42);
    SetState(STMT_EXECUTED);
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
    EXPECT_EQ(count, c.count) << c.prepared;
  }
}

TEST_F(DescribeTest, RowCountRefusalsAndResultsWithoutAJob) {
  SQLLEN count = 0;
  // No job has been prepared in this test, so an open cursor passes the state check and the answer
  // is -1.
  SetState(STMT_CURSOR_OPEN);
  EXPECT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_SUCCESS);
  EXPECT_EQ(count, -1);
  struct Case {
    StatementState state;
    const char* message;
  };
  // The messages are compared because the executing and put-data states share HY010, which would
  // not tell them apart.
  const Case cases[] = {
      {STMT_ALLOCATED, "Statement is not prepared"},
      {STMT_EXECUTING, "Function sequence error"},
      {STMT_PUT_DATA, "Statement needs Data to be executed"},
  };
  for (const Case& c : cases) {
    SetState(c.state);
    EXPECT_EQ(SQLRowCountInternal(statement_handle(), &count), SQL_ERROR);
    EXPECT_EQ(MessageOf(), c.message);
  }
  EXPECT_EQ(SQLRowCountInternal(statement_handle(), nullptr), SQL_ERROR);
  EXPECT_EQ(MessageOf(), "Parameter 'row_count' cannot be null");
  // The fake has recorded no call, so neither the refusals nor the -1 answer needed the service.
  EXPECT_TRUE(fake().calls().empty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
