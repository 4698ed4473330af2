/*
 * Calls the two cursor name workers directly on a fixture's statement and checks the return code,
 * the SQLSTATE and the name left behind. Setting is driven by a table of names, lengths and
 * statement states; reading is tried with a buffer that fits and one that is too short.
 */
#include <sql.h>
#include <sqlext.h>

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

class CursorNameTest : public StatementFixture {
 protected:
  // The block has no terminator of its own, so a row that passes SQL_NTS must carry a NUL inside
  // its bytes.
  SQLRETURN SetName(const std::string& bytes, SQLSMALLINT length) {
    // An exact block: a read past `bytes` is seen by AddressSanitizer.
    std::unique_ptr<SQLCHAR[]> block(new SQLCHAR[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return SQLSetCursorNameInternal(statement_handle(), block.get(), length);
  }
};

TEST_F(CursorNameTest, SetNameCases) {
  struct Case {
    std::string bytes;
    SQLSMALLINT length;
    StatementState state;
    SQLRETURN code;
    const char* sql_state;
    std::string stored;  // the name afterwards
  };
  // Saved before the loop overwrites the name the statement was created with.
  const std::string initial = statement().cursor_name;
  // Lengths count bytes, so the name with an accented letter has length 5 for four characters. The
  // "SQLCURSOR" row breaks two rules at once, prefix and state, and expects 34000 because the
  // prefix is checked first.
  const Case cases[] = {
      // An unterminated name: only its length is read.
      {"orders", 6, STMT_ALLOCATED, SQL_SUCCESS, "", "orders"},
      {"sql_cur_lower", 13, STMT_PREPARED, SQL_SUCCESS, "", "sql_cur_lower"},
      {std::string("ab\0", 3), SQL_NTS, STMT_ALLOCATED, SQL_SUCCESS, "", "ab"},
      {"caf\xC3\xA9", 5, STMT_ALLOCATED, SQL_SUCCESS, "", "caf\xC3\xA9"},
      {"", 0, STMT_ALLOCATED, SQL_SUCCESS, "", ""},
      {"SQL_CUR9", 8, STMT_ALLOCATED, SQL_ERROR, "34000", "keep"},
      {"SQLCURSOR", 9, STMT_CURSOR_OPEN, SQL_ERROR, "34000", "keep"},
      {"x", -5, STMT_ALLOCATED, SQL_ERROR, "HY090", "keep"},
      {"later", 5, STMT_CURSOR_OPEN, SQL_ERROR, "24000", "keep"},
      {"later", 5, STMT_EXECUTED, SQL_ERROR, "24000", "keep"},
  };
  for (const Case& c : cases) {
    // A known name to start from, so a refused call can be seen to have left it alone.
    statement().cursor_name = "keep";
    SetState(c.state);
    EXPECT_EQ(SetName(c.bytes, c.length), c.code) << c.bytes;
    EXPECT_EQ(StateOf(), c.sql_state) << c.bytes;
    EXPECT_EQ(statement().cursor_name, c.stored) << c.bytes;
  }
  // The initial name starts with a prefix that applications may not use, so a name they set cannot
  // equal it.
  EXPECT_EQ(initial.rfind("SQL_CUR", 0), 0u);
}

TEST_F(CursorNameTest, GetNameWholeAndTruncated) {
  statement().cursor_name = "orders_cursor";
  GuardedBuffer whole(32);
  SQLSMALLINT length = -1;
  EXPECT_EQ(SQLGetCursorNameInternal(statement_handle(),
                                     static_cast<SQLCHAR*>(whole.data()), 32,
                                     &length),
            SQL_SUCCESS);
  EXPECT_EQ(whole.Prefix(14), std::string("orders_cursor\0", 14));
  EXPECT_EQ(length, 13);
  // Five bytes hold four characters and the NUL. The length still reports all 13, which tells the
  // application how large a buffer to bring.
  GuardedBuffer cut(5);
  EXPECT_EQ(SQLGetCursorNameInternal(statement_handle(),
                                     static_cast<SQLCHAR*>(cut.data()), 5,
                                     &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(StateOf(), "01004");
  EXPECT_EQ(cut.Prefix(5), std::string("orde\0", 5));
  EXPECT_EQ(length, 13);
  EXPECT_TRUE(whole.GuardsIntact());
  EXPECT_TRUE(cut.GuardsIntact());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
