// Statement handles through the unixODBC Driver Manager against the local
// service fake, narrow and wide: attributes at full width between guard
// words, the type-information result described column by column, cursor
// names and native SQL, parameter bindings read back through the
// descriptors the Driver Manager hands out, freeing, and ending a
// transaction that was never opened (no query sent).
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace {

using ::korvel::cloud::odbc_e2e::FakeSetup;
using ::korvel::cloud::odbc_e2e::RequestRecord;
using ::korvel::cloud::odbc_e2e::ToUtf16;
using ::korvel::cloud::odbc_e2e::ToUtf8;

// Drives the same ODBC calls twice, through the narrow entry points and then the wide ones, and
// expects the same answers from both. A Form picks the entry point and converts text to and from
// UTF-8, so the test bodies compare plain strings. The four tests loop over kForms and take a
// fresh statement per pass, so bindings, attributes and cursors of one pass don't reach the next.
// Results whose width matters are read into a Guarded value. No SQL text is executed: the tests
// set, bind, describe and read back.
constexpr std::uint64_t kGuard = 0xA5A5A5A5A5A5A5A5ULL;

using ::korvel::cloud::odbc_e2e::ConnectedTest;
using ::korvel::cloud::odbc_e2e::FakeEnvironment;

// Registered during static initialization because GoogleTest needs its environments before the
// tests run; GoogleTest takes ownership of the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new FakeEnvironment("/tmp/tw_statement_e2e_XXXXXX", "demo-project"));

// A value with a guard word on each side.
template <typename T>
struct Guarded {
  // Member order matters: the guards must stay directly around the value, so that a write too wide
  // for T changes one of them. The value itself has no initializer, so a test sets it before
  // handing out its address.
  std::uint64_t before = kGuard;
  T value;
  std::uint64_t after = kGuard;
  bool Intact() const { return before == kGuard && after == kGuard; }
};

// The narrow or the wide form of the calls whose form matters here.
struct Form {
  const char* name;
  bool wide;

  SQLRETURN TypeInfo(SQLHSTMT s, SQLSMALLINT type) const {
    return wide ? SQLGetTypeInfoW(s, type) : SQLGetTypeInfo(s, type);
  }
  // Column name, type, size, digits and nullable of `column`.
  SQLRETURN DescribeCol(SQLHSTMT s, SQLUSMALLINT column, std::string* name,
                        SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                        SQLSMALLINT* nullable) const {
    // Required by the call but not passed on; the name is taken up to its terminator instead.
    SQLSMALLINT length = 0;
    if (!wide) {
      SQLCHAR buffer[128] = {};
      SQLRETURN rc = SQLDescribeCol(s, column, buffer, sizeof buffer, &length,
                                    type, size, digits, nullable);
      *name = reinterpret_cast<char*>(buffer);
      return rc;
    }
    SQLWCHAR buffer[128] = {};
    // The wide call counts its buffer in characters, not bytes: 128 here, where sizeof would claim
    // 256 and allow a write past the end.
    SQLRETURN rc = SQLDescribeColW(s, column, buffer, 128, &length, type, size,
                                   digits, nullable);
    *name = ToUtf8(buffer, 128);
    return rc;
  }
  // Serves numeric fields alone: the character buffer is null, so a text field would have nowhere
  // to go.
  SQLRETURN ColAttributeNumber(SQLHSTMT s, SQLUSMALLINT column,
                               SQLUSMALLINT field, SQLLEN* number) const {
    return wide
               ? SQLColAttributeW(s, column, field, nullptr, 0, nullptr, number)
               : SQLColAttribute(s, column, field, nullptr, 0, nullptr, number);
  }
  SQLRETURN SetCursorName(SQLHSTMT s, const std::string& name) const {
    if (!wide) {
      // The ODBC signature takes a non-const pointer, hence the copy. SQL_NTS relies on the
      // terminator that std::string keeps after its last character.
      std::string copy = name;
      return SQLSetCursorName(s, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS);
    }
    // Passes an explicit length in UTF-16 units, where the narrow branch uses SQL_NTS, so a
    // counted string is covered too. The name used below is 12 bytes in UTF-8 but 8 units here.
    std::u16string text = ToUtf16(name);
    return SQLSetCursorNameW(s, reinterpret_cast<SQLWCHAR*>(&text[0]),
                             static_cast<SQLSMALLINT>(text.size()));
  }
  std::string CursorName(SQLHSTMT s) const {
    SQLSMALLINT length = 0;
    if (!wide) {
      // Zeroed first and the return code dropped: a call that writes nothing gives an empty
      // string, which then fails the caller's comparison.
      SQLCHAR buffer[128] = {};
      SQLGetCursorName(s, buffer, sizeof buffer, &length);
      return reinterpret_cast<char*>(buffer);
    }
    SQLWCHAR buffer[128] = {};
    SQLGetCursorNameW(s, buffer, 128, &length);
    return ToUtf8(buffer, 128);
  }
  std::string NativeSql(SQLHDBC c, const std::string& in) const {
    SQLINTEGER length = 0;
    if (!wide) {
      std::string copy = in;
      SQLCHAR buffer[256] = {};
      SQLNativeSql(c, reinterpret_cast<SQLCHAR*>(&copy[0]), SQL_NTS, buffer,
                   sizeof buffer, &length);
      return reinterpret_cast<char*>(buffer);
    }
    std::u16string text = ToUtf16(in);
    SQLWCHAR buffer[256] = {};
    // Both lengths are in characters: SQL_NTS for the terminated input and 256 for the output
    // buffer.
    SQLNativeSqlW(c, reinterpret_cast<SQLWCHAR*>(&text[0]), SQL_NTS, buffer,
                  256, &length);
    return ToUtf8(buffer, 256);
  }
  SQLRETURN SetAttr(SQLHSTMT s, SQLINTEGER attribute, SQLPOINTER value) const {
    return wide ? SQLSetStmtAttrW(s, attribute, value, 0)
                : SQLSetStmtAttr(s, attribute, value, 0);
  }
  // The buffer length is 0 because the attributes read here are integers, pointers or handles of
  // fixed size; `value` must have room for the full width of the attribute.
  SQLRETURN GetAttr(SQLHSTMT s, SQLINTEGER attribute, void* value,
                    SQLINTEGER* length) const {
    return wide ? SQLGetStmtAttrW(s, attribute, value, 0, length)
                : SQLGetStmtAttr(s, attribute, value, 0, length);
  }
  std::string FirstState(SQLSMALLINT type, SQLHANDLE h) const {
    // The qualified name is needed: unqualified, it would find this member and recurse without
    // end.
    return ::korvel::cloud::odbc_e2e::FirstState(type, h);
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

class StatementE2eTest : public ConnectedTest<> {};

TEST_F(StatementE2eTest, AttributesRoundTripAtFullWidth) {
  // Pointers above 4 GiB are stored and handed back, never dereferenced.
  const auto high = [](std::uint64_t v) {
    // Integer attributes travel in the pointer argument itself, so numbers and made-up addresses
    // go through the same cast.
    return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v));
  };
  struct Case {
    const char* name;
    SQLINTEGER attribute;
    SQLPOINTER value;
  };
  // A value cut to 32 bits can't pass: MAX_ROWS would come back as 5 and PARAMSET_SIZE as 7. The
  // six addresses share the low half 0x456789A0 and differ in the high half (0x123, 0x223 and so
  // on), so they are told apart by their upper bits alone.
  const Case cases[] = {
      {"MAX_ROWS", SQL_ATTR_MAX_ROWS, high((1ULL << 32) + 5)},
      {"PARAMSET_SIZE", SQL_ATTR_PARAMSET_SIZE, high((1ULL << 32) + 7)},
      {"PARAM_BIND_OFFSET_PTR", SQL_ATTR_PARAM_BIND_OFFSET_PTR,
       high(0x123456789A0ULL)},
      {"ROW_BIND_OFFSET_PTR", SQL_ATTR_ROW_BIND_OFFSET_PTR,
       high(0x223456789A0ULL)},
      {"ROW_STATUS_PTR", SQL_ATTR_ROW_STATUS_PTR, high(0x323456789A0ULL)},
      {"PARAM_STATUS_PTR", SQL_ATTR_PARAM_STATUS_PTR, high(0x423456789A0ULL)},
      {"ROWS_FETCHED_PTR", SQL_ATTR_ROWS_FETCHED_PTR, high(0x523456789A0ULL)},
      {"PARAMS_PROCESSED_PTR", SQL_ATTR_PARAMS_PROCESSED_PTR,
       high(0x623456789A0ULL)},
  };
  for (const Form& form : kForms) {
    // One handle collects all eight settings. It must not be executed or fetched from afterwards,
    // since the driver could then write through the made-up addresses.
    SQLHSTMT statement = NewStatement();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + " " + c.name);
      ASSERT_EQ(form.SetAttr(statement, c.attribute, c.value), SQL_SUCCESS)
          << form.FirstState(SQL_HANDLE_STMT, statement);
      Guarded<SQLULEN> read;
      // Starts at zero so that a write of the low half alone leaves the upper half empty:
      // 4294967301 would read as 5.
      read.value = 0;
      SQLINTEGER length = -1;
      ASSERT_EQ(form.GetAttr(statement, c.attribute, &read.value, &length),
                SQL_SUCCESS);
      EXPECT_EQ(read.value, static_cast<SQLULEN>(
                                reinterpret_cast<std::uintptr_t>(c.value)));
      EXPECT_TRUE(read.Intact());
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

TEST_F(StatementE2eTest, TypeInformationIsDescribedColumnByColumn) {
  struct Column {
    const char* name;
    SQLSMALLINT type;  // SQL_VARCHAR or SQL_BIGINT as described
  };
  // Listed in result order: column i, counted from 1, is checked against entry i - 1.
  const Column kColumns[] = {
      {"TYPE_NAME", 0},          {"DATA_TYPE", 0},
      {"COLUMN_SIZE", 0},        {"LITERAL_PREFIX", 0},
      {"LITERAL_SUFFIX", 0},     {"CREATE_PARAMS", 0},
      {"NULLABLE", 0},           {"CASE_SENSITIVE", 0},
      {"SEARCHABLE", 0},         {"UNSIGNED_ATTRIBUTE", 0},
      {"FIXED_PREC_SCALE", 0},   {"AUTO_UNIQUE_VALUE", 0},
      {"LOCAL_TYPE_NAME", 0},    {"MINIMUM_SCALE", 0},
      {"MAXIMUM_SCALE", 0},      {"SQL_DATA_TYPE", 0},
      {"SQL_DATETIME_SUB", 0},   {"NUM_PREC_RADIX", 0},
      {"INTERVAL_PRECISION", 0},
  };
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SQLHSTMT statement = NewStatement();
    // The call opens a result set by itself, with no execute step, which is why there is a cursor
    // to close further down.
    ASSERT_EQ(form.TypeInfo(statement, SQL_ALL_TYPES), SQL_SUCCESS);
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumResultCols(statement, &count), SQL_SUCCESS);
    // Stops the test on another count, so the loop below neither describes missing columns nor
    // passes over extra ones.
    ASSERT_EQ(count, 19);
    for (SQLUSMALLINT i = 1; i <= 19; ++i) {
      SCOPED_TRACE(kColumns[i - 1].name);
      std::string name;
      SQLSMALLINT type = 0, digits = -1, nullable = -1;
      SQLULEN size = 0;
      ASSERT_TRUE(SQL_SUCCEEDED(form.DescribeCol(statement, i, &name, &type,
                                                 &size, &digits, &nullable)));
      EXPECT_EQ(name, kColumns[i - 1].name);
      EXPECT_NE(type, 0);
      Guarded<SQLLEN> number;
      // A preset that shows a partial write: on a 64-bit little-endian machine, 32 bits of value
      // 12 written over -77 leave the upper half all ones and read as -4294967284.
      number.value = -77;
      ASSERT_TRUE(SQL_SUCCEEDED(form.ColAttributeNumber(
          statement, i, SQL_DESC_CONCISE_TYPE, &number.value)));
      // Both calls must agree on the type, so the expected value comes from DescribeCol rather
      // than from a table.
      EXPECT_EQ(number.value, type);
      EXPECT_TRUE(number.Intact());
    }
    SQLLEN rows = 0;
    ASSERT_EQ(SQLRowCount(statement, &rows), SQL_SUCCESS);
    // -1 is how ODBC says that the row count is not available.
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(SQLCloseCursor(statement), SQL_SUCCESS);
    // The first close ended the cursor, so a second one is an invalid cursor state. The SQLSTATE
    // has to be read before another call on this handle replaces its diagnostics.
    EXPECT_EQ(SQLCloseCursor(statement), SQL_ERROR);
    EXPECT_EQ(form.FirstState(SQL_HANDLE_STMT, statement), "24000");
    // SQL_DROP frees the handle itself, not just the cursor, so the statement must not be used
    // after it.
    EXPECT_EQ(SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
  }
}

TEST_F(StatementE2eTest, WideParameterSizeThroughTheDescriptors) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SQLHSTMT statement = NewStatement();
    // Binding stores the addresses of `value` and `indicator`, which live for one pass of the
    // loop; the statement is freed before they go out of scope.
    char value[8] = "abc";
    SQLLEN indicator = SQL_NTS;
    // 8589934592 has a low half of zero, so a size cut to 32 bits would read back as 0.
    const SQLULEN size = SQLULEN{1} << 33;
    ASSERT_EQ(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR,
                               SQL_WVARCHAR, size, 0, value, sizeof value,
                               &indicator),
              SQL_SUCCESS);
    Guarded<SQLHDESC> ipd;
    ipd.value = SQL_NULL_HDESC;
    SQLINTEGER length = 0;
    // The column size given at binding belongs to the implementation descriptor, where parameter 1
    // is record 1 and the size of a character type is its SQL_DESC_LENGTH.
    ASSERT_EQ(
        form.GetAttr(statement, SQL_ATTR_IMP_PARAM_DESC, &ipd.value, &length),
        SQL_SUCCESS);
    EXPECT_TRUE(ipd.Intact());
    Guarded<SQLULEN> read;
    read.value = 0;
    ASSERT_EQ(form.wide ? SQLGetDescFieldW(ipd.value, 1, SQL_DESC_LENGTH,
                                           &read.value, 0, nullptr)
                        : SQLGetDescField(ipd.value, 1, SQL_DESC_LENGTH,
                                          &read.value, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(read.value, size);
    EXPECT_TRUE(read.Intact());
    Guarded<SQLHDESC> apd;
    apd.value = SQL_NULL_HDESC;
    ASSERT_EQ(
        form.GetAttr(statement, SQL_ATTR_APP_PARAM_DESC, &apd.value, &length),
        SQL_SUCCESS);
    Guarded<SQLPOINTER> pointer;
    pointer.value = nullptr;
    // The buffer address belongs to the application descriptor instead. Getting the same pointer
    // back shows that the binding refers to the caller's memory.
    ASSERT_EQ(SQLGetDescField(apd.value, 1, SQL_DESC_DATA_PTR, &pointer.value,
                              0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(pointer.value, static_cast<SQLPOINTER>(value));
    EXPECT_TRUE(pointer.Intact());
    // Frees the statement's own descriptors with it, so `ipd` and `apd` are not valid past this
    // point.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
}

TEST_F(StatementE2eTest, CursorNamesNativeSqlAndEndTran) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    SQLHSTMT statement = NewStatement();
    // "cürsör_名" in UTF-8.
    const std::string name = "c\xc3\xbcrs\xc3\xb6r_\xe5\x90\x8d";
    ASSERT_EQ(form.SetCursorName(statement, name), SQL_SUCCESS);
    EXPECT_EQ(form.CursorName(statement), name);
    // The text has no ODBC escape sequence to translate, so it must come back unchanged, with its
    // two-byte character intact.
    EXPECT_EQ(form.NativeSql(dbc_, "SELECT 'h\xc3\xa9' FROM t"),
              "SELECT 'h\xc3\xa9' FROM t");
    EXPECT_EQ(SQLFreeStmt(statement, SQL_DROP), SQL_SUCCESS);
  }
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, env_, SQL_ROLLBACK), SQL_SUCCESS);
  // Fetched after both SQLEndTran calls, so that a query sent by either one would be in the
  // record.
  nlohmann::json record = RequestRecord(FakeEnvironment::setup_.endpoints.http);
  ASSERT_TRUE(record.is_object());
  for (const auto& request : record["requests"]) {
    // Searches the whole serialized request rather than one field, so the path matches wherever
    // the record holds it.
    EXPECT_EQ(request.dump().find("/queries"), std::string::npos)
        << request.dump();
  }
}

}  // namespace
