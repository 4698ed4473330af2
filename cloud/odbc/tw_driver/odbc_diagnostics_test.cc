/*
 * Checks the diagnostics read-out against a statement whose records and counts are set by hand,
 * with no driver call before it. The fixture builds an environment, a connection and a statement,
 * and puts two records on the statement. The tests then call the two workers directly and compare
 * return codes, written values and lengths. Some also confirm that reading, whether it succeeds or
 * fails, leaves the number of records unchanged.
 */
#include "cloud/odbc/tw_driver/odbc_diagnostics.h"

#include <sqlext.h>

#include <cstring>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using odbc_internal::StatusRecord;

// The first record has its numbers and names filled in, and the second has just a state and a
// message. The connection is left without records, which gives the tests a valid handle with
// nothing to read.
class DiagnosticsReadOutTest : public ::testing::Test {
 protected:
  DiagnosticsReadOutTest() : connection_(&environment_), statement_(&connection_) {
    // 404 is read back as the native error and 7 as the row number.
    StatusRecord record("42S02", "abc", 404, 3, 7);
    record.connection_name = "conn";
    record.server_name = "srv";
    statement_.diagnostics.AddStatusRecord(record);
    statement_.diagnostics.AddStatusRecord(StatusRecord("IM002", "second"));
    // Both counts need more than 32 bits, so a write at the width of SQLINTEGER would show. The
    // low 32 bits of 1 << 40 are all zero, for example, and could not pass for the full value.
    statement_.diagnostics.row_count = (SQLLEN{1} << 40);
    statement_.diagnostics.cursor_row_count = -(SQLLEN{1} << 35);
  }

  // The order of these members matters: each handle receives a pointer to the one above it, and
  // destruction runs in reverse, so a parent outlives its child.
  EnvironmentHandle environment_;
  ConnectionHandle connection_;
  StatementHandle statement_;
};

// The state, native error and full length are expected to be the same in all three cases,
// including the one that returns SQL_ERROR. Just the message text and the return code depend on
// the buffer.
TEST_F(DiagnosticsReadOutTest, RecordWithPrefixAndTruncation) {
  struct Case {
    SQLSMALLINT buffer_length;
    const char* expected_text;
    SQLRETURN expected;
  };
  // The prefix with its trailing space takes 31 characters and "abc" 3, hence the length of 34. A
  // buffer of 10 leaves room for nine characters and the zero byte.
  const Case cases[] = {
      {100, "[Korvel][ODBC Tarnwell Driver] abc", SQL_SUCCESS},
      {10, "[Korvel][", SQL_SUCCESS_WITH_INFO},
      {-1, "", SQL_ERROR},
  };
  for (const auto& c : cases) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    // Zeroed for each case, so the empty text expected for the length -1 means that nothing was
    // written.
    SQLCHAR message[128] = {0};
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetDiagRecInternal(SQL_HANDLE_STMT, &statement_, 1, state,
                                    &native, message, c.buffer_length, &length),
              c.expected)
        << c.buffer_length;
    EXPECT_STREQ(reinterpret_cast<char*>(state), "42S02");
    EXPECT_STREQ(reinterpret_cast<char*>(message), c.expected_text);
    EXPECT_EQ(length, 34);
    EXPECT_EQ(native, 404);
  }
  // Reading leaves the records in place.
  EXPECT_EQ(statement_.diagnostics.records.size(), 2u);
}

// The statement holds two records, so 3 is the first number past the end. The cases also keep two
// failures apart: a known type that doesn't fit the handle is SQL_INVALID_HANDLE, while the
// unknown type 7 is SQL_ERROR.
TEST_F(DiagnosticsReadOutTest, RecordNumbersAndHandles) {
  SQLCHAR state[6] = {0};
  struct Case {
    const char* name;
    SQLSMALLINT type;
    SQLHANDLE handle;
    SQLSMALLINT record;
    SQLRETURN expected;
  };
  const Case cases[] = {
      {"first", SQL_HANDLE_STMT, &statement_, 1, SQL_SUCCESS},
      {"zero", SQL_HANDLE_STMT, &statement_, 0, SQL_ERROR},
      {"past the end", SQL_HANDLE_STMT, &statement_, 3, SQL_NO_DATA},
      {"null", SQL_HANDLE_STMT, nullptr, 1, SQL_INVALID_HANDLE},
      {"statement as connection", SQL_HANDLE_DBC, &statement_, 1,
       SQL_INVALID_HANDLE},
      {"unknown type", 7, &statement_, 1, SQL_ERROR},
      {"empty connection", SQL_HANDLE_DBC, &connection_, 1, SQL_NO_DATA},
  };
  for (const auto& c : cases) {
    // The native error, message and length pointers are null throughout, so the "first" case also
    // shows that leaving them out still gives SQL_SUCCESS.
    EXPECT_EQ(SQLGetDiagRecInternal(c.type, c.handle, c.record, state, nullptr,
                                    nullptr, 0, nullptr),
              c.expected)
        << c.name;
  }
}

// Header fields are asked for with record number 0, which a record field would refuse. The buffer
// length is 0 in the integer calls because integers are written without consulting it.
TEST_F(DiagnosticsReadOutTest, FieldsAtTheirWidths) {
  SQLLEN wide = 0;
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 0,
                                    SQL_DIAG_ROW_COUNT, &wide, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(wide, SQLLEN{1} << 40);
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(sizeof(SQLLEN)));
  ASSERT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 0,
                                    SQL_DIAG_CURSOR_ROW_COUNT, &wide, 0,
                                    &length),
            SQL_SUCCESS);
  EXPECT_EQ(wide, -(SQLLEN{1} << 35));
  ASSERT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 1,
                                    SQL_DIAG_ROW_NUMBER, &wide, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(wide, 7);

  SQLINTEGER number = 0;
  ASSERT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 0,
                                    SQL_DIAG_NUMBER, &number, 0, &length),
            SQL_SUCCESS);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(length, 4);

  struct TextCase {
    SQLSMALLINT record;
    SQLSMALLINT identifier;
    const char* expected;
  };
  // The origins differ by state: "42S02" has an ISO class with an ODBC subclass, while the class
  // of "IM002" is itself ODBC's.
  const TextCase texts[] = {
      {1, SQL_DIAG_SQLSTATE, "42S02"},
      {1, SQL_DIAG_MESSAGE_TEXT, "[Korvel][ODBC Tarnwell Driver] abc"},
      {1, SQL_DIAG_CLASS_ORIGIN, "ISO 9075"},
      {1, SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},
      {2, SQL_DIAG_CLASS_ORIGIN, "ODBC 3.0"},
      {1, SQL_DIAG_CONNECTION_NAME, "conn"},
      {1, SQL_DIAG_SERVER_NAME, "srv"},
      {0, SQL_DIAG_DYNAMIC_FUNCTION, ""},
  };
  for (const auto& c : texts) {
    // Filled beforehand so that the empty dynamic function passes only if a zero byte is really
    // written.
    char text[64] = "junk";
    EXPECT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, c.record,
                                      c.identifier, text, sizeof(text),
                                      &length),
              SQL_SUCCESS)
        << c.identifier;
    EXPECT_STREQ(text, c.expected) << c.identifier;
  }
}

// Covers, in turn, a record field with record number 0, an identifier without a case on an
// existing record, and a record number beyond the two stored.
TEST_F(DiagnosticsReadOutTest, FieldFailures) {
  SQLINTEGER number = 0;
  EXPECT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 0,
                                    SQL_DIAG_SQLSTATE, &number, 4, nullptr),
            SQL_ERROR);
  EXPECT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 1,
                                    SQL_DIAG_RETURNCODE, &number, 4, nullptr),
            SQL_ERROR);
  EXPECT_EQ(SQLGetDiagFieldInternal(SQL_HANDLE_STMT, &statement_, 9,
                                    SQL_DIAG_NATIVE, &number, 4, nullptr),
            SQL_NO_DATA);
  EXPECT_EQ(statement_.diagnostics.records.size(), 2u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
