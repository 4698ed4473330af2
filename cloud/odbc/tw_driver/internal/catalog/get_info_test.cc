/*
 * Runs SQLGetInfoInternal against a connection whose flag and settings are assigned directly, so
 * no data source is needed. The tests cover one or more types from each lookup, the checks on
 * handle, length and type, and the cutting of text that does not fit. Buffer and length start from
 * marker values, which lets a test see how many bytes were written and that nothing after them
 * changed.
 */
#include "cloud/odbc/tw_driver/internal/catalog/get_info.h"

#include <cstring>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A non-zero byte that occurs in none of the expected texts, so it cannot be mistaken for a
// terminator or for part of an answer.
constexpr unsigned char kFill = 0xAB;

// Keeps the order and number of the records, so comparing the result with a list also rules out
// additional diagnostics.
std::vector<std::string> States(const ConnectionHandle& connection) {
  std::vector<std::string> states;
  for (const auto& record : connection.diagnostics.records) {
    states.push_back(record.sql_state);
  }
  return states;
}

class GetInfoTest : public ::testing::Test {
 protected:
  // Both settings get recognisable, different texts, so mixing up the data source name and the
  // catalog would show.
  GetInfoTest() : connection_(&environment_) {
    connection_.connected = true;
    connection_.dsn_configuration.DsnName = "warehouse-dsn";
    connection_.dsn_configuration.Catalog = "sales-project";
    std::memset(buffer_, kFill, sizeof(buffer_));
  }

  // A null value stands for buffer_, so this helper cannot express a null output; tests that need
  // one call SQLGetInfoInternal themselves.
  SQLRETURN Get(SQLUSMALLINT type, SQLSMALLINT buffer_length = 64,
                SQLPOINTER value = nullptr) {
    return SQLGetInfoInternal(&connection_, type,
                              value != nullptr ? value : buffer_,
                              buffer_length, &length_);
  }
  // Reads up to the first zero byte, so it may be called only after an answer that was written
  // with its terminator.
  std::string Text() const { return reinterpret_cast<const char*>(buffer_); }
  // True when each byte from index `from` to the end still holds the marker; Untouched(0) means
  // that nothing was written at all.
  bool Untouched(std::size_t from) const {
    for (std::size_t i = from; i < sizeof(buffer_); ++i) {
      if (buffer_[i] != kFill) return false;
    }
    return true;
  }

  EnvironmentHandle environment_;
  ConnectionHandle connection_;
  unsigned char buffer_[64];
  // A length that no answer has, so a call that fails to store the length is noticed.
  SQLSMALLINT length_ = -7;
};

enum class Kind { kText, kSmall, kInteger };

// Kind decides whether text or number is compared; the other one is just a filler. The source
// serves only to label a failure.
struct AnswerCase {
  const char* source;  // the lookup or step that answers
  SQLUSMALLINT type;
  Kind kind;
  std::string text;
  SQLUINTEGER number;
};

TEST_F(GetInfoTest, EachLookupAnswersInItsKind) {
  const AnswerCase cases[] = {
      {"char", SQL_DRIVER_VER, Kind::kText, "1.4.1", 0},
      {"char", SQL_IDENTIFIER_QUOTE_CHAR, Kind::kText, "`", 0},
      {"char", SQL_DRIVER_NAME, Kind::kText, "ODBC Driver For Tarnwell", 0},
      {"char", SQL_COLLATION_SEQ, Kind::kText, "UTF-16LE_BINARY", 0},
      {"no or empty", SQL_MULT_RESULT_SETS, Kind::kText, "N", 0},
      {"no or empty", SQL_KEYWORDS, Kind::kText, "", 0},
      {"uinteger", SQL_ASYNC_MODE, Kind::kInteger, "", SQL_AM_STATEMENT},
      {"uinteger", SQL_DEFAULT_TXN_ISOLATION, Kind::kInteger, "", 8},
      {"uinteger", SQL_PARAM_ARRAY_ROW_COUNTS, Kind::kInteger, "",
       SQL_PARC_NO_BATCH},
      {"uinteger", SQL_PARAM_ARRAY_SELECTS, Kind::kInteger, "",
       SQL_PAS_NO_SELECT},
      {"zero uinteger", SQL_MAX_STATEMENT_LEN, Kind::kInteger, "", 0},
      {"zero uinteger", SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, Kind::kInteger,
       "", 0},
      {"usmallint", SQL_MAX_IDENTIFIER_LEN, Kind::kSmall, "", 255},
      {"usmallint", SQL_MAX_COLUMNS_IN_TABLE, Kind::kSmall, "", 10000},
      {"zero usmallint", SQL_MAX_CONCURRENT_ACTIVITIES, Kind::kSmall, "", 0},
      {"bitmask", SQL_STRING_FUNCTIONS, Kind::kInteger, "", 0xF16DB9},
      {"bitmask", SQL_SQL92_PREDICATES, Kind::kInteger, "", 0x3F07},
      {"zero bitmask", SQL_CREATE_VIEW, Kind::kInteger, "", 0},
      {"zero bitmask", SQL_KEYSET_CURSOR_ATTRIBUTES2, Kind::kInteger, "", 0},
      {"connection", SQL_DATA_SOURCE_NAME, Kind::kText, "warehouse-dsn", 0},
      {"connection", SQL_DATABASE_NAME, Kind::kText, "sales-project", 0},
      {"connection", SQL_DRIVER_ODBC_VER, Kind::kText, "03.80", 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " " << c.type);
    // Buffer and length are reset for each case, or the previous answer could hide a missing
    // write.
    std::memset(buffer_, kFill, sizeof(buffer_));
    length_ = -7;
    ASSERT_EQ(Get(c.type), SQL_SUCCESS);
    EXPECT_THAT(States(connection_), IsEmpty());
    switch (c.kind) {
      case Kind::kText:
        EXPECT_EQ(Text(), c.text);
        // The length leaves out the terminator: "1.4.1" reports 5, occupies bytes 0 to 5, and the
        // marker must begin again at byte 6.
        EXPECT_EQ(length_, static_cast<SQLSMALLINT>(c.text.size()));
        EXPECT_TRUE(Untouched(c.text.size() + 1));
        break;
      case Kind::kSmall: {
        SQLUSMALLINT value;
        // Copied out because a byte array need not be aligned for the integer type.
        std::memcpy(&value, buffer_, sizeof(value));
        EXPECT_EQ(value, c.number);
        EXPECT_EQ(length_, 2);
        // Together with the length of 2 this pins the width: a 32-bit write of the same number
        // would also change bytes 2 and 3.
        EXPECT_TRUE(Untouched(2));
        break;
      }
      case Kind::kInteger: {
        SQLUINTEGER value;
        std::memcpy(&value, buffer_, sizeof(value));
        EXPECT_EQ(value, c.number);
        EXPECT_EQ(length_, 4);
        EXPECT_TRUE(Untouched(4));
        break;
      }
    }
  }
}

// An empty message means that no message is compared, as in the row that succeeds.
struct FailureCase {
  const char* name;
  bool connected;
  SQLUSMALLINT type;
  SQLSMALLINT buffer_length;
  SQLRETURN rc;
  std::vector<std::string> states;
  std::string message;
};

TEST_F(GetInfoTest, HandleLengthAndTypeChecks) {
  const FailureCase cases[] = {
      {"odbc version needs no connection", false, SQL_DRIVER_ODBC_VER, 64,
       SQL_SUCCESS, {}, ""},
      {"driver name needs one", false, SQL_DRIVER_NAME, 64, SQL_ERROR,
       {"08003"}, "Connection handle not connected to data source"},
      {"catalog needs one", false, SQL_DATABASE_NAME, 64, SQL_ERROR,
       {"08003"}, "Connection handle not connected to data source"},
      {"negative length on a 32-bit type", true, SQL_ASYNC_MODE, -1,
       SQL_ERROR, {"HY090"}, "Invalid Input BufferLength"},
      {"negative length on a text type", true, SQL_DRIVER_VER, -5, SQL_ERROR,
       {"HY090"}, "Invalid Input BufferLength"},
      {"unknown 10000", true, SQL_XOPEN_CLI_YEAR, 64, SQL_ERROR, {"HY096"},
       "SQLGetInfoInternal - Invalid infoType: 10000"},
      {"unknown 3", true, 3, 64, SQL_ERROR, {"HY096"},
       "SQLGetInfoInternal - Invalid infoType: 3"},
      {"unknown 65535", true, 65535, 64, SQL_ERROR, {"HY096"},
       "SQLGetInfoInternal - Invalid infoType: 65535"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    connection_.connected = c.connected;
    EXPECT_EQ(Get(c.type, c.buffer_length), c.rc);
    // The connection is shared by the rows, so a single expected state also shows that records do
    // not pile up from call to call.
    EXPECT_EQ(States(connection_), c.states);
    if (!c.message.empty()) {
      // A mismatch in the states above does not stop the test, so this guards the access to the
      // first record.
      ASSERT_FALSE(connection_.diagnostics.records.empty());
      EXPECT_EQ(connection_.diagnostics.records[0].message, c.message);
    }
  }
}

// Asks for the one type that needs no connection, so a missing connection cannot be the reason for
// the failure.
TEST_F(GetInfoTest, BadHandlesAreInvalid) {
  EXPECT_EQ(SQLGetInfoInternal(nullptr, SQL_DRIVER_ODBC_VER, buffer_, 64,
                               &length_),
            SQL_INVALID_HANDLE);
  // Any object pointer converts to SQLHDBC, so the compiler accepts an environment here and the
  // kind must be recognised at run time.
  EnvironmentHandle* wrong_kind = &environment_;
  EXPECT_EQ(SQLGetInfoInternal(wrong_kind, SQL_DRIVER_ODBC_VER, buffer_, 64,
                               &length_),
            SQL_INVALID_HANDLE);
}

// The length is that of the full text in bytes, even when less of it was written.
struct TextOutputCase {
  const char* name;
  std::string catalog;
  SQLSMALLINT buffer_length;
  bool null_buffer;
  SQLRETURN rc;
  std::string written;  // what the buffer holds, when non-null
  SQLSMALLINT length;
};

TEST_F(GetInfoTest, TextIsCutWithTheFullLength) {
  // With "abcd" and 4 bytes, one goes to the terminator, so "abc" is stored and 4 reported. The
  // six-byte text of two-byte characters has room for 3 bytes in the same buffer; the third would
  // be half a character, so only the first 2 are kept.
  const TextOutputCase cases[] = {
      {"fits", "sales-project", 64, false, SQL_SUCCESS, "sales-project", 13},
      {"exactly one short", "abcd", 5, false, SQL_SUCCESS, "abcd", 4},
      {"as long as the buffer", "abcd", 4, false, SQL_SUCCESS_WITH_INFO,
       "abc", 4},
      {"four bytes", "1.4.1", 4, false, SQL_SUCCESS_WITH_INFO, "1.4", 5},
      {"never inside a character", "\xc3\xa4\xc3\xb6\xc3\xbc", 4, false,
       SQL_SUCCESS_WITH_INFO, "\xc3\xa4", 6},
      {"zero buffer", "1.4.1", 0, false, SQL_SUCCESS_WITH_INFO, "", 5},
      {"null buffer is a length query", "1.4.1", 64, true, SQL_SUCCESS, "",
       5},
      {"null buffer and zero length", "1.4.1", 0, true, SQL_SUCCESS, "", 5},
  };
  for (const TextOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(buffer_, kFill, sizeof(buffer_));
    // The catalog is returned as it is set, which makes SQL_DATABASE_NAME a way to send any text
    // through the writer.
    connection_.dsn_configuration.Catalog = c.catalog;
    length_ = -7;
    const SQLRETURN rc =
        SQLGetInfoInternal(&connection_, SQL_DATABASE_NAME,
                           c.null_buffer ? nullptr : buffer_, c.buffer_length,
                           &length_);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(length_, c.length);
    if (rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_THAT(States(connection_), ElementsAre("01004"));
    } else {
      EXPECT_THAT(States(connection_), IsEmpty());
    }
    // In these cases not even a terminator is stored, so Text() would find no end in the buffer;
    // the check is that no byte changed.
    if (c.null_buffer || c.buffer_length == 0) {
      EXPECT_TRUE(Untouched(0));
    } else {
      EXPECT_EQ(Text(), c.written);
      // After a cut between characters this also proves that no stray half of the next character
      // was stored.
      EXPECT_TRUE(Untouched(c.written.size() + 1));
    }
  }
}

TEST_F(GetInfoTest, NumbersIgnoreTheBufferLengthAndNullOutputs) {
  // A numeric answer is stored whole whatever the length says.
  ASSERT_EQ(Get(SQL_MAX_IDENTIFIER_LEN, 1), SQL_SUCCESS);
  // The length given was 1, yet both bytes of the value must arrive.
  SQLUSMALLINT small;
  std::memcpy(&small, buffer_, sizeof(small));
  EXPECT_EQ(small, 255);
  EXPECT_EQ(length_, 2);
  EXPECT_EQ(SQLGetInfoInternal(&connection_, SQL_ASYNC_MODE, nullptr, 0,
                               nullptr),
            SQL_SUCCESS);
  // A null value pointer does not suppress the length: the size of the answer is still reported.
  EXPECT_EQ(SQLGetInfoInternal(&connection_, SQL_ASYNC_MODE, nullptr, 0,
                               &length_),
            SQL_SUCCESS);
  EXPECT_EQ(length_, 4);
}

TEST_F(GetInfoTest, DirectCallOfTheConnectionStepChecksItsType) {
  // SQL_DRIVER_VER is a constant answer and not one of the connection's, so the switch falls to
  // its default.
  EXPECT_EQ(HandleConnectionInformationTypes(&connection_, SQL_DRIVER_VER,
                                             buffer_, 64, &length_, true),
            SQL_ERROR);
  EXPECT_THAT(States(connection_), ElementsAre("HY096"));
  // The handle is no longer connected, but passing false for must_be_connected lets the driver's
  // ODBC version through.
  connection_.connected = false;
  EXPECT_EQ(HandleConnectionInformationTypes(&connection_, SQL_DRIVER_ODBC_VER,
                                             buffer_, 64, &length_, false),
            SQL_SUCCESS);
  EXPECT_EQ(Text(), "03.80");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
