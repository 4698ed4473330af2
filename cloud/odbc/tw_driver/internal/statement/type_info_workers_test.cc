/*
 * Calls the workers for SQLGetTypeInfo and SQLNativeSql on the fixture's handles and checks return
 * codes, diagnostics and output. The type information tests follow a result through its life:
 * filled from the driver's table, described column by column, then closed. The SQLNativeSql test
 * uses guarded buffers to show which bytes were written as well as what they hold.
 */
#include <sql.h>
#include <sqlext.h>

#include <string>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/constants/type_info.h"
#include "cloud/odbc/tw_driver/internal/statement/statement_workers.h"
#include "testing/driver/guarded_buffer.h"
#include "testing/driver/statement_fixture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::GuardedBuffer;
using testing::StatementFixture;

class TypeInfoTest : public StatementFixture {};

TEST_F(TypeInfoTest, AllTypesWithAndWithoutMaxRows) {
  std::size_t all = 0;
  // Counted from the table itself, so that adding a type to it does not break the test.
  for (const auto& group : TypeInfoTable()) all += group.second.size();
  struct Case {
    SQLSMALLINT type;
    SQLULEN max_rows;
    std::size_t rows;
  };
  // SQL_GUID stands for a type without a group: the call succeeds with no rows.
  const Case cases[] = {
      {SQL_ALL_TYPES, 0, all},
      {SQL_ALL_TYPES, 3, 3},
      {SQL_BIGINT, 0, FindTypeInfoGroup(SQL_BIGINT)->size()},
      {SQL_GUID, 0, 0},
  };
  for (const Case& c : cases) {
    // The cases share one statement, so the limit is set each time, 0 included; otherwise the 3 of
    // the second case would still apply to the third. The cursor also stays open between cases,
    // and each call replaces the rows of the one before.
    ASSERT_TRUE(statement().SetAttribute(SQL_ATTR_MAX_ROWS, c.max_rows).IsEmpty());
    EXPECT_EQ(SQLGetTypeInfoInternal(statement_handle(), c.type), SQL_SUCCESS);
    EXPECT_EQ(statement().result_set.rows.size(), c.rows) << c.type;
    EXPECT_EQ(statement().result_set.schema.size(), 19u);
    EXPECT_EQ(statement().state, STMT_CURSOR_OPEN);
  }
}

TEST_F(TypeInfoTest, NineteenDescribedColumnsAndNoRowCount) {
  ASSERT_EQ(SQLGetTypeInfoInternal(statement_handle(), SQL_ALL_TYPES),
            SQL_SUCCESS);
  SQLSMALLINT count = 0;
  EXPECT_EQ(SQLNumResultColsInternal(statement_handle(), &count), SQL_SUCCESS);
  EXPECT_EQ(count, 19);
  const char* names[] = {"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE"};
  for (SQLUSMALLINT column = 1; column <= 19; ++column) {
    GuardedBuffer name(64);
    SQLSMALLINT length = 0, type = 0;
    ASSERT_EQ(SQLDescribeColInternal(statement_handle(), column,
                                     static_cast<SQLCHAR*>(name.data()), 64,
                                     &length, &type, nullptr, nullptr,
                                     nullptr),
              SQL_SUCCESS)
        << column;
    EXPECT_GT(length, 0);
    // Columns are numbered from 1 and the array from 0. Only the first three names are compared;
    // the others just have to be non-empty.
    if (column <= 3) {
      EXPECT_EQ(name.Prefix(static_cast<std::size_t>(length)),
                names[column - 1]);
    }
    EXPECT_TRUE(name.GuardsIntact());
  }
  SQLLEN rows = 0;
  EXPECT_EQ(SQLRowCountInternal(statement_handle(), &rows), SQL_SUCCESS);
  // -1 is the answer when the number of rows is not known.
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(SQLCloseCursorInternal(statement_handle()), SQL_SUCCESS);
  // The first close ended the cursor, so a second one finds none open and gives 24000.
  EXPECT_EQ(SQLCloseCursorInternal(statement_handle()), SQL_ERROR);
  EXPECT_EQ(StateOf(), "24000");
  EXPECT_TRUE(fake().calls().empty());
}

TEST_F(TypeInfoTest, NativeSqlCases) {
  struct Case {
    std::string text;
    SQLINTEGER length;
    SQLINTEGER buffer;
    SQLRETURN code;
    const char* sql_state;
    SQLINTEGER out_length;
    std::string written;
  };
  // The text comes back as execution sends it: escape clauses rewritten.
  const std::string escape = "SELECT {fn NOW()} WHERE x = ?";
  const std::string native = "SELECT CURRENT_TIMESTAMP() WHERE x = ?";
  const std::string call = "{call sales.ping}";
  const std::string return_value = "{?=call sales.ping}";
  // An out_length of -1 means the driver must not store a length, since the variable starts at -1.
  // The expected bytes include the terminator, and those with a literal zero are built with an
  // explicit size of 7, because a plain literal would end at the zero. With length 6 only "SELECT"
  // is read, so no escape clause is left to rewrite.
  const Case cases[] = {
      {escape, SQL_NTS, 64, SQL_SUCCESS, "", 38, native + '\0'},
      {call, SQL_NTS, 64, SQL_SUCCESS, "", 17, "CALL sales.ping()" + std::string(1, '\0')},
      {return_value, SQL_NTS, 64, SQL_ERROR, "HYC00", -1, ""},
      {escape, 6, 64, SQL_SUCCESS, "", 6, std::string("SELECT\0", 7)},
      {escape, SQL_NTS, 7, SQL_SUCCESS_WITH_INFO, "01004", 38,
       std::string("SELECT\0", 7)},
      {escape, SQL_NTS, 0, SQL_SUCCESS_WITH_INFO, "01004", 38, ""},
      {escape, 0, 64, SQL_ERROR, "HY090", -1, ""},
      {escape, -5, 64, SQL_ERROR, "HY090", -1, ""},
  };
  for (const Case& c : cases) {
    // The buffer really has 64 bytes in every case, whatever size the driver is told, so a write
    // past the stated size is caught here instead of damaging memory.
    GuardedBuffer out(64);
    SQLINTEGER out_length = -1;
    std::string input = c.text + '\0';
    EXPECT_EQ(SQLNativeSqlInternal(
                  connection_handle(),
                  reinterpret_cast<SQLCHAR*>(&input[0]), c.length,
                  static_cast<SQLCHAR*>(out.data()), c.buffer, &out_length),
              c.code)
        << c.length << " " << c.buffer;
    EXPECT_EQ(StateOf(1, true), c.sql_state);
    EXPECT_EQ(out_length, c.out_length);
    EXPECT_EQ(out.Prefix(c.written.size()), c.written);
    // Bytes after the expected ones must be unchanged: the truncated case may touch 7 bytes, and
    // the refused ones none.
    EXPECT_TRUE(out.UntouchedFrom(c.written.size()));
    EXPECT_TRUE(out.GuardsIntact());
  }
  SQLINTEGER out_length = -1;
  // The buffer length is 0 too, but the null text is checked first, so the state is HY009 and not
  // 01004.
  EXPECT_EQ(SQLNativeSqlInternal(connection_handle(), nullptr, SQL_NTS,
                                 nullptr, 0, &out_length),
            SQL_ERROR);
  EXPECT_EQ(StateOf(1, true), "HY009");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
