// The connection functions through the exported frames with the driver's
// own workers: attributes, SQLDriverConnect's completion modes, SQLConnect's
// argument checks and SQLDisconnect. Every row runs through the narrow and
// the wide export by one adapter.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/connection/connection_workers.h"
#include "cloud/odbc/tw_driver/internal/handles/descriptor_handle.h"
#include "cloud/odbc/tw_driver/internal/handles/statement_handle.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/driver_log_capture.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// "prøject-" and U+1F600 (a surrogate pair in UTF-16).
constexpr char kCatalogUtf8[] = "pr\xc3\xb8ject-\xf0\x9f\x98\x80";

// ODBC passes integer attributes in the pointer argument itself. On a 64-bit platform all 64 bits
// survive the cast, which the 2^32+1 row of the integer test relies on.
SQLPOINTER AsPointer(std::uint64_t value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

// The narrow or wide form of each connection call, with texts in UTF-8.
struct Form {
  // Appears in the trace text, so a failing row tells which of the two exports was called.
  const char* name;
  bool wide;

  // The length argument is 0 since it has no meaning for an integer value.
  SQLRETURN SetInteger(SQLHDBC h, SQLINTEGER attribute,
                       std::uint64_t value) const {
    return wide ? Frames::SQLSetConnectAttrW(h, attribute, AsPointer(value), 0)
                : Frames::SQLSetConnectAttr(h, attribute, AsPointer(value), 0);
  }
  // Sends the text with SQL_NTS; the checks of explicit lengths have a test of their own that
  // calls the narrow export directly.
  SQLRETURN SetText(SQLHDBC h, SQLINTEGER attribute,
                    const std::string& text) const {
    if (!wide) {
      return Frames::SQLSetConnectAttr(
          h, attribute, const_cast<char*>(text.c_str()), SQL_NTS);
    }
    // Held in a local variable so that the pointer handed to the export stays valid for the whole
    // call.
    std::u16string text16 = TranscodeUtf8ToUtf16(text);
    return Frames::SQLSetConnectAttrW(h, attribute, &text16[0], SQL_NTS);
  }
  // `characters` is the buffer's room in characters of the form (bytes for
  // the narrow form, UTF-16 units for the wide one); the text comes back in
  // UTF-8 and the length in the form's bytes.
  SQLRETURN GetText(SQLHDBC h, SQLINTEGER attribute, SQLINTEGER characters,
                    std::string* text, SQLINTEGER* length) const {
    if (!wide) {
      // One element more than the export is told about, filled with a visible character. A text
      // that was not terminated within its room would show 0x7f at its end instead of passing as
      // correct.
      std::vector<char> buffer(characters + 1, '\x7f');
      // Ends the buffer in any case, so the read below cannot run past it.
      buffer.back() = '\0';
      SQLRETURN rc = Frames::SQLGetConnectAttr(h, attribute, buffer.data(),
                                               characters, length);
      *text = buffer.data();
      return rc;
    }
    // Same scheme as above in UTF-16 units. The room is converted to bytes for the call, since
    // SQLGetConnectAttrW counts bytes: 10 units are passed as 20.
    std::vector<char16_t> buffer(characters + 1, u'\x7f');
    buffer.back() = u'\0';
    SQLRETURN rc = Frames::SQLGetConnectAttrW(
        h, attribute, buffer.data(),
        static_cast<SQLINTEGER>(characters * sizeof(SQLWCHAR)), length);
    *text = TranscodeUtf16ToUtf8(std::u16string(buffer.data()));
    return rc;
  }
  // Takes a void pointer because the width depends on the attribute: most callers here pass a
  // 4-byte SQLUINTEGER, the async test an 8-byte SQLULEN. The caller has to bring a variable of
  // the right size.
  SQLRETURN GetInteger(SQLHDBC h, SQLINTEGER attribute, void* value,
                       SQLINTEGER* length) const {
    return wide ? Frames::SQLGetConnectAttrW(h, attribute, value, 0, length)
                : Frames::SQLGetConnectAttr(h, attribute, value, 0, length);
  }
  // Asks for no completed string, so output buffer and length are null. What can vary is the
  // window, the text and the mode.
  SQLRETURN DriverConnect(SQLHDBC h, SQLHWND window, const std::string& in,
                          SQLSMALLINT completion) const {
    if (!wide) {
      return Frames::SQLDriverConnect(
          h, window, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.c_str())),
          SQL_NTS, nullptr, 0, nullptr, completion);
    }
    std::u16string in16 = TranscodeUtf8ToUtf16(in);
    return Frames::SQLDriverConnectW(
        h, window, reinterpret_cast<SQLWCHAR*>(&in16[0]), SQL_NTS, nullptr, 0,
        nullptr, completion);
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

// No client or service takes part. Tests that need an open connection set `connected` on the
// handle themselves, which makes the state before and after a connect equally easy to reach.
class ConnectionExportsTest : public ::testing::Test {
 protected:
  // The version has to be set before NewConnection(), as ODBC expects it on the environment before
  // connections are allocated.
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                                    AsPointer(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    NewConnection();
  }
  // Connection before environment: ODBC will not free an environment that still owns one.
  void TearDown() override {
    FreeConnection();
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }
  void NewConnection() {
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
  }
  void FreeConnection() {
    if (connection_ == nullptr) return;
    // An open connection or a running transaction would stand in the way of freeing the handle.
    // Tests switch both on by hand, so both are switched off here whatever the test did.
    connection()->connected = false;
    connection()->session.set_transaction_open(false);
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    connection_ = nullptr;
  }
  // Gives a row a handle with default attributes and no diagnostics, so that rows do not depend on
  // their order.
  void Fresh() {
    FreeConnection();
    NewConnection();
  }

  ConnectionHandle* connection() {
    return static_cast<ConnectionHandle*>(connection_);
  }
  // Returns the states in the order of the records; an exact list match therefore also rules out
  // extra ones.
  std::vector<std::string> States() {
    std::vector<std::string> states;
    for (const auto& record : connection()->diagnostics.records) {
      states.push_back(record.sql_state);
    }
    return states;
  }
  // Empty when there is no record, so a missing diagnostic fails as a plain text mismatch.
  std::string LastMessage() {
    const auto& records = connection()->diagnostics.records;
    return records.empty() ? std::string() : records.back().message;
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
};

struct IntegerCase {
  const char* name;
  // Written straight into the handle before the call; no connect takes place.
  bool connected;
  SQLINTEGER attribute;
  bool set;                 // set `value` first, then (on success) get
  // Wider than the 32-bit attributes on purpose, so that a row can hold a value that does not fit
  // them.
  std::uint64_t value;
  SQLRETURN rc;             // of the set, or of the get when !set
  const char* state;        // "" for none
  const char* message;      // bare, as recorded
  // For a refused set this is the value the attribute must still have: a packet size of 4096 set
  // too late reads 1024.
  std::uint32_t read_back;  // the get's value (when it succeeds)
};

// Covers defaults, refused values, and attributes tied to the connection's state. Isolation shows
// three outcomes: 8 is taken, 2 is a valid level replaced by 8 with warning 01S02, and 3 is no
// level at all and fails with HY024. A login timeout of 2^32+1 must fail, not shrink to 1 by
// losing its upper half.
TEST_F(ConnectionExportsTest, IntegerAttributes) {
  const IntegerCase cases[] = {
      {"autocommit default", false, SQL_ATTR_AUTOCOMMIT, false, 0,
       SQL_SUCCESS, "", "", 1},
      {"packet size default", false, SQL_ATTR_PACKET_SIZE, false, 0,
       SQL_SUCCESS, "", "", 1024},
      {"isolation default", false, SQL_ATTR_TXN_ISOLATION, false, 0,
       SQL_SUCCESS, "", "", 8},
      {"auto ipd", false, SQL_ATTR_AUTO_IPD, false, 0, SQL_SUCCESS, "", "",
       1},
      {"isolation 2 reads 8", false, SQL_ATTR_TXN_ISOLATION, true, 2,
       SQL_SUCCESS_WITH_INFO, "01S02",
       "Option value changed - SQL_ATTR_TXN_ISOLATION is SQL_TXN_SERIALIZABLE",
       8},
      {"isolation 8", false, SQL_ATTR_TXN_ISOLATION, true, 8, SQL_SUCCESS, "",
       "", 8},
      {"isolation 3", false, SQL_ATTR_TXN_ISOLATION, true, 3, SQL_ERROR,
       "HY024", "Failed to set attribute [SQL_ATTR_TXN_ISOLATION]: Invalid "
       "attribute value.", 8},
      {"access mode 2", false, SQL_ATTR_ACCESS_MODE, true, 2, SQL_ERROR,
       "HY024", "Failed to set attribute [SQL_ATTR_ACCESS_MODE]: Invalid "
       "attribute value.", 0},
      {"autocommit off", false, SQL_ATTR_AUTOCOMMIT, true, 0, SQL_SUCCESS, "",
       "", 0},
      {"login timeout before", false, SQL_ATTR_LOGIN_TIMEOUT, true, 30,
       SQL_SUCCESS, "", "", 30},
      {"login timeout 2^32+1", false, SQL_ATTR_LOGIN_TIMEOUT, true,
       (std::uint64_t{1} << 32) + 1, SQL_ERROR, "HY024",
       "Failed to set attribute [SQL_ATTR_LOGIN_TIMEOUT]: Invalid attribute "
       "value.", 0},
      {"login timeout after", true, SQL_ATTR_LOGIN_TIMEOUT, true, 30,
       SQL_ERROR, "HY000",
       "Failed to set attribute [SQL_ATTR_LOGIN_TIMEOUT]: Attribute cannot be "
       "set after connection is made", 0},
      {"login timeout read after", true, SQL_ATTR_LOGIN_TIMEOUT, false, 0,
       SQL_SUCCESS, "", "", 0},
      {"packet size after", true, SQL_ATTR_PACKET_SIZE, true, 4096, SQL_ERROR,
       "HY000",
       "Failed to set attribute [SQL_ATTR_PACKET_SIZE]: Attribute cannot be "
       "set after connection is made", 1024},
      {"connection dead before", false, SQL_ATTR_CONNECTION_DEAD, false, 0,
       SQL_ERROR, "08003",
       "Failed to get attribute [SQL_ATTR_CONNECTION_DEAD]: Connection not "
       "open", 0},
      {"connection dead after", true, SQL_ATTR_CONNECTION_DEAD, false, 0,
       SQL_SUCCESS, "", "", 0},
      {"set auto ipd", false, SQL_ATTR_AUTO_IPD, true, 0, SQL_ERROR, "HY092",
       "Failed to set attribute [SQL_ATTR_AUTO_IPD]: Attribute not supported "
       "by the driver", 1},
      // Attributes the driver does not know are named by their number, or
      // by their ODBC name when it is one the Driver Manager sets.
      {"get unknown", false, 9999, false, 0, SQL_ERROR, "HY092",
       "Failed to get attribute [9999]: Attribute not supported by the "
       "driver", 0},
      {"set unknown", false, 9999, true, 1, SQL_ERROR, "HY092",
       "Failed to set attribute [9999]: Attribute not supported by the "
       "driver", 0},
      {"set ansi app", false, SQL_ATTR_ANSI_APP, true, SQL_AA_TRUE, SQL_ERROR,
       "HY092",
       "Failed to set attribute [SQL_ATTR_ANSI_APP]: Attribute not supported "
       "by the driver", 0},
      {"translate option before", false, SQL_ATTR_TRANSLATE_OPTION, false, 0,
       SQL_ERROR, "08003",
       "Failed to get attribute [SQL_ATTR_TRANSLATE_OPTION]: Connection not "
       "open", 0},
  };
  for (const Form& form : kForms) {
    for (const IntegerCase& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      Fresh();
      // Comes after Fresh(), which has just allocated an unconnected handle.
      connection()->connected = c.connected;
      SQLRETURN rc;
      if (c.set) {
        rc = form.SetInteger(connection_, c.attribute, c.value);
      } else {
        // A start value no row expects, so a get that reports success without writing anything is
        // caught.
        SQLUINTEGER value = 0xdeadbeef;
        SQLINTEGER length = -1;
        rc = form.GetInteger(connection_, c.attribute, &value, &length);
        // The output is compared only after SQL_SUCCESS; a failed get promises nothing about it.
        if (rc == SQL_SUCCESS) {
          EXPECT_EQ(value, c.read_back);
          // The size of an SQLUINTEGER in bytes, in the wide form as well, since the length of an
          // integer does not depend on the character type.
          EXPECT_EQ(length, 4);
        }
      }
      EXPECT_EQ(rc, c.rc);
      if (*c.state == '\0') {
        EXPECT_THAT(States(), IsEmpty());
      } else {
        // Exactly one record is expected, so a single failure may not be reported twice.
        EXPECT_THAT(States(), ElementsAre(c.state));
        EXPECT_EQ(LastMessage(), c.message);
      }
      // Reads the attribute back after refused sets too, to show that they changed nothing. The
      // two left out are unknown to the driver and cannot be read.
      if (c.set && c.attribute != 9999 && c.attribute != SQL_ATTR_ANSI_APP) {
        connection()->connected = true;
        SQLUINTEGER value = 0xdeadbeef;
        // The length pointer is null here: for an integer attribute the caller may leave it out.
        EXPECT_EQ(form.GetInteger(connection_, c.attribute, &value, nullptr),
                  SQL_SUCCESS);
        EXPECT_EQ(value, c.read_back);
      }
    }
  }
}

// The Driver Manager sets SQL_ATTR_ANSI_APP on every connect: declining it
// is no warning, while other unknown attributes are logged by name.
TEST_F(ConnectionExportsTest, DecliningAnsiAppIsNoWarning) {
  Fresh();
  // Created after Fresh(), so lines logged while the handle is allocated are not captured.
  testing::DriverLogCapture log;
  // Calls the worker and not the export, because each export applies the logging options and the
  // capture would then see nothing.
  EXPECT_EQ(SQLSetConnectAttrInternal(connection_, SQL_ATTR_ANSI_APP,
                                      reinterpret_cast<SQLPOINTER>(SQL_AA_TRUE),
                                      0),
            SQL_ERROR);
  // The call still fails with HY092 for the caller; it is only the log that stays below warning
  // level, since this happens on each connect.
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning), IsEmpty());
  EXPECT_THAT(log.AllText(), HasSubstr("SQL_ATTR_ANSI_APP declined"));
  EXPECT_EQ(SQLSetConnectAttrInternal(connection_, 9999,
                                      reinterpret_cast<SQLPOINTER>(1), 0),
            SQL_ERROR);
  // The list has this one entry after both calls, which shows again that the first call added
  // none.
  EXPECT_THAT(log.Texts(twlog::LogSeverity::kWarning),
              ElementsAre(HasSubstr("Failed to set attribute [9999]")));
}

TEST_F(ConnectionExportsTest, AsyncEnableIsPointerSized) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    SQLULEN value;
    // Fills all eight bytes with ones. If the driver wrote just four, the upper half would stay
    // set and the value would not be 0.
    std::memset(&value, 0xff, sizeof value);
    SQLINTEGER length = -1;
    ASSERT_EQ(form.GetInteger(connection_, SQL_ATTR_ASYNC_ENABLE, &value,
                              &length),
              SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    // Pointer-sized, so 8 where the other integer attributes report 4; this expects a 64-bit
    // build.
    EXPECT_EQ(length, 8);
    ASSERT_EQ(form.SetInteger(connection_, SQL_ATTR_ASYNC_ENABLE,
                              SQL_ASYNC_ENABLE_ON),
              SQL_SUCCESS);
    // Filled again so that the second read also has to write the full width, not leave zeros from
    // the first.
    std::memset(&value, 0xff, sizeof value);
    ASSERT_EQ(form.GetInteger(connection_, SQL_ATTR_ASYNC_ENABLE, &value,
                              &length),
              SQL_SUCCESS);
    EXPECT_EQ(value, 1u);
    // Just 0 and 1 are values of this attribute. The refusal is also the single record on the
    // handle, as the calls before it left none.
    EXPECT_EQ(form.SetInteger(connection_, SQL_ATTR_ASYNC_ENABLE, 2),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("HY024"));
  }
}

TEST_F(ConnectionExportsTest, TextAttributes) {
  // The catalog's length in the form's units: 13 UTF-8 bytes, 10 UTF-16
  // units.
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    // Room is counted in units and the reported length in bytes. The two agree for the narrow form
    // (13 and 13) and differ for the wide one (10 and 20).
    const SQLINTEGER units = form.wide ? 10 : 13;
    const SQLINTEGER bytes = form.wide ? 20 : 13;
    std::string text;
    SQLINTEGER length = -1;
    // An attribute that was never set reads as an empty text with length 0, not as an error.
    EXPECT_EQ(form.GetText(connection_, SQL_ATTR_TRACEFILE, 8, &text,
                           &length),
              SQL_SUCCESS);
    EXPECT_EQ(text, "");
    EXPECT_EQ(length, 0);

    ASSERT_EQ(form.SetText(connection_, SQL_ATTR_CURRENT_CATALOG,
                           kCatalogUtf8),
              SQL_SUCCESS);
    // One unit more than the text, for the terminator: the smallest room in which it fits whole.
    EXPECT_EQ(form.GetText(connection_, SQL_ATTR_CURRENT_CATALOG, units + 1,
                           &text, &length),
              SQL_SUCCESS);
    EXPECT_EQ(text, kCatalogUtf8);
    EXPECT_EQ(length, bytes);
    // One unit short. The narrow form could still fit 12 bytes, which would split the last
    // character after three of its four; the wide form could fit 9 units, leaving half a surrogate
    // pair. Both therefore stop before that character, at 9 bytes or 8 units.
    EXPECT_EQ(form.GetText(connection_, SQL_ATTR_CURRENT_CATALOG, units,
                           &text, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_THAT(States(), ElementsAre("01004"));
    // Still the length of the full text, so the caller learns how much room a second attempt
    // needs.
    EXPECT_EQ(length, bytes);
    // Never half a character.
    EXPECT_EQ(text, "pr\xc3\xb8ject-");

    // Removes the truncation record so that the next list holds the result of the following call
    // alone.
    connection()->diagnostics.Clear();
    // The translation library belongs to an open connection. Reading it earlier gives 08003,
    // whereas the trace file above can be read at any time.
    EXPECT_EQ(form.GetText(connection_, SQL_ATTR_TRANSLATE_LIB, 8, &text,
                           &length),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("08003"));
  }
}

// A length of 0 is an error and does not mean an empty catalog. An explicit length is taken
// literally: 5 for "ab\0cd" includes the zero byte in the middle, which is refused instead of
// cutting the value to "ab".
TEST_F(ConnectionExportsTest, NarrowTextSetChecksPointerAndLength) {
  struct Case {
    const char* name;
    const char* value;
    SQLINTEGER length;
    const char* state;
    const char* message;
  };
  const Case cases[] = {
      {"null", nullptr, SQL_NTS, "HY009",
       "Failed to set attribute [SQL_ATTR_CURRENT_CATALOG]: Invalid attribute "
       "value pointer."},
      {"zero length", "abc", 0, "HY090",
       "Failed to set attribute [SQL_ATTR_CURRENT_CATALOG]: Invalid attribute "
       "length."},
      {"nul inside", "ab\0cd", 5, "HY090",
       "Failed to set attribute [SQL_ATTR_CURRENT_CATALOG]: Invalid attribute "
       "length."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    EXPECT_EQ(Frames::SQLSetConnectAttr(connection_, SQL_ATTR_CURRENT_CATALOG,
                                        const_cast<char*>(c.value), c.length),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre(c.state));
    EXPECT_EQ(LastMessage(), c.message);
    // A refused value must leave no entry behind, not even an empty one, because a stored catalog
    // takes precedence over the one in a connection string.
    EXPECT_EQ(connection()->string_attributes.count(SQL_ATTR_CURRENT_CATALOG),
              0u);
  }
  Fresh();
  // Three of six characters are taken and the rest is ignored, so the driver must copy by length
  // and not look for the terminator.
  EXPECT_EQ(Frames::SQLSetConnectAttr(connection_, SQL_ATTR_CURRENT_CATALOG,
                                      const_cast<char*>("abcdef"), 3),
            SQL_SUCCESS);
  EXPECT_EQ(connection()->string_attributes.at(SQL_ATTR_CURRENT_CATALOG),
            "abc");
}

// The statements exist before the attributes are set. The connection has to pass the values on to
// them, as copying defaults at allocation would come too late.
TEST_F(ConnectionExportsTest, MetadataIdAndAsyncReachEveryStatement) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    // Statements can be allocated only on an open connection.
    connection()->connected = true;
    SQLHANDLE first = nullptr, second = nullptr;
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &first),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &second),
              SQL_SUCCESS);
    ASSERT_EQ(form.SetInteger(connection_, SQL_ATTR_METADATA_ID, SQL_TRUE),
              SQL_SUCCESS);
    ASSERT_EQ(form.SetInteger(connection_, SQL_ATTR_ASYNC_ENABLE,
                              SQL_ASYNC_ENABLE_ON),
              SQL_SUCCESS);
    for (SQLHANDLE h : {first, second}) {
      auto* statement = static_cast<StatementHandle*>(h);
      EXPECT_EQ(*statement->GetAttribute(SQL_ATTR_METADATA_ID), SQL_TRUE);
      EXPECT_EQ(*statement->GetAttribute(SQL_ATTR_ASYNC_ENABLE),
                SQL_ASYNC_ENABLE_ON);
    }
    // Disconnecting frees them.
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_SUCCESS);
  }
}

// The prompt mode fails with IM008 before it looks at the text, so a malformed string makes no
// difference there. The two complete modes need a dialog only when the string is empty. In the
// remaining rows the string is parsed, and its own error is reported.
TEST_F(ConnectionExportsTest, CompletionModes) {
  struct Case {
    const char* name;
    std::string text;
    // Whether a parent window is passed. The dialog fails with and without one.
    bool window;
    SQLUSMALLINT completion;
    const char* state;
    const char* message;
    // The prefix shows which path gave up: HandleDriverPrompt for the prompt mode,
    // SQLDriverConnect for a complete mode with an empty string.
    const char* logged;  // an ERROR line, or nullptr
  };
  // Just a variable whose address serves as a non-null window handle.
  int parent = 0;
  const Case cases[] = {
      {"prompt", "DSN=x;", true, SQL_DRIVER_PROMPT, "IM008", "Dialog failed",
       "HandleDriverPrompt:: Dialog failed"},
      {"prompt, bad string", "DSN={", false, SQL_DRIVER_PROMPT, "IM008",
       "Dialog failed", "HandleDriverPrompt:: Dialog failed"},
      {"complete, empty, no window", "", false, SQL_DRIVER_COMPLETE, "IM008",
       "Dialog failed", "SQLDriverConnect:: Dialog failed"},
      {"complete required, empty, window", "", true,
       SQL_DRIVER_COMPLETE_REQUIRED, "IM008", "Dialog failed",
       "SQLDriverConnect:: Dialog failed"},
      {"complete, bad string", "DSN={", true, SQL_DRIVER_COMPLETE, "HY000",
       "Invalid Connection String", nullptr},
      {"no prompt, bad string", "DSN={", false, SQL_DRIVER_NOPROMPT, "HY000",
       "Invalid Connection String", nullptr},
      {"unlisted mode, bad string", "DSN={", false, 7, "HY000",
       "Invalid Connection String", nullptr},
      {"external account without its fields",
       "OAuthMechanism=4;Catalog=p", false, SQL_DRIVER_NOPROMPT, "HY024",
       "KeyFilePath is empty, but OAuthMechanism=4 (external account) needs "
       "it; it takes the path of an external account configuration file (or "
       "give BYOID_AUDIENCEURL and BYOID_CREDENTIALSOURCE instead)",
       nullptr},
      {"external account, unknown token type",
       "OAuthMechanism=4;BYOID_AudienceUrl=a;BYOID_CredentialSource=src;"
       "BYOID_SubjectTokenType=x",
       false, SQL_DRIVER_COMPLETE, "HY024",
       "Invalid value \"x\" for BYOID_SubjectTokenType; it takes "
       "urn:ietf:params:oauth:token-type:jwt, "
       "urn:ietf:params:oauth:token-type:id_token, "
       "urn:ietf:params:oauth:token-type:saml2, "
       "urn:ietf:params:aws:token-type:aws4_request",
       nullptr},
  };
  for (const Form& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      Fresh();
      EXPECT_EQ(form.DriverConnect(connection_,
                                   c.window ? &parent : nullptr, c.text,
                                   c.completion),
                SQL_ERROR);
      EXPECT_THAT(States(), ElementsAre(c.state));
      EXPECT_EQ(LastMessage(), c.message);
      // No refused mode may leave the connection marked as open.
      EXPECT_FALSE(connection()->connected);
      if (c.logged != nullptr) {
        // Each export applies the logging options (off here), so the log
        // line is read from the worker called directly.
        Fresh();
        // Set up after the second Fresh(), so the captured lines belong to the direct call below.
        testing::DriverLogCapture log;
        // A private copy, because the worker takes a pointer to non-const text and the row is used
        // again for the other form.
        std::string in = c.text;
        EXPECT_EQ(SQLDriverConnectInternal(
                      connection_, c.window ? &parent : nullptr,
                      reinterpret_cast<SQLCHAR*>(&in[0]), SQL_NTS, nullptr, 0,
                      nullptr, c.completion),
                  SQL_ERROR);
        // Looks for the line among others, as the worker may log more than this one error.
        EXPECT_THAT(log.Texts(twlog::LogSeverity::kError), Contains(c.logged));
      }
      // A parsed string could have set the current catalog; its absence is taken as the sign that
      // the prompt mode stopped earlier.
      if (c.completion == SQL_DRIVER_PROMPT) {
        // Nothing was parsed or set up.
        EXPECT_EQ(connection()->string_attributes.count(
                      SQL_ATTR_CURRENT_CATALOG),
                  0u);
      }
    }
  }
}

TEST_F(ConnectionExportsTest, ConnectChecksLengthsAndDsnLessArguments) {
  struct Case {
    const char* name;
    const char* server;
    SQLSMALLINT server_length;
    const char* user;
    SQLSMALLINT user_length;
    const char* auth;
    SQLSMALLINT auth_length;
    const char* message;  // HY090
  };
  const Case cases[] = {
      {"server length", "dsn", -5, "", SQL_NTS, "", SQL_NTS,
       "Invalid server name length"},
      {"user length", "dsn", SQL_NTS, "u", -2, "", SQL_NTS,
       "Invalid user name length"},
      {"auth length", "dsn", SQL_NTS, "u", SQL_NTS, "a", -100,
       "Invalid auth string length"},
      {"no user", "", SQL_NTS, nullptr, SQL_NTS, "/k.json", SQL_NTS,
       "Username cannot be empty for DSN-less usecase"},
      {"no auth", nullptr, 0, "me@korvel.test", SQL_NTS, "", SQL_NTS,
       "Auth String cannot be empty for DSN-less usecase"},
      {"user without a dot", "", 0, "me@korvel", SQL_NTS, "/k.json", SQL_NTS,
       "Username needs to be an email address"},
      {"user without an at sign", "", 0, "me.korvel.test", SQL_NTS, "/k.json",
       SQL_NTS, "Username needs to be an email address"},
      {"user cut by its length", "", 0, "me@korvel.test", 9, "/k.json",
       SQL_NTS, "Username needs to be an email address"},
  };
  // The wide export refuses an empty server name itself, before the worker:
  // the DSN-less rows are narrow only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // ODBC declares its input texts as non-const, so the literals need the cast; a null pointer
    // passes through unchanged.
    auto text = [](const char* s) {
      return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s));
    };
    EXPECT_EQ(Frames::SQLConnect(connection_, text(c.server), c.server_length,
                                 text(c.user), c.user_length, text(c.auth),
                                 c.auth_length),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("HY090"));
    EXPECT_EQ(LastMessage(), c.message);
  }
}

// Goes through the three answers of SQLDisconnect on one handle: not connected, transaction still
// open, and success. After the last it separates what a disconnect discards (statements,
// descriptors, session) from what it keeps (configuration and attributes).
TEST_F(ConnectionExportsTest, DisconnectFreesHandlesAndForgetsTheSession) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("08003"));

    // Configuration and session are filled by hand as a connect and earlier queries would have
    // done, so there is something to be kept or forgotten.
    connection()->connected = true;
    connection()->dsn_configuration.Catalog = "p";
    connection()->session.Adopt("session-1");
    ASSERT_EQ(form.SetText(connection_, SQL_ATTR_CURRENT_CATALOG, "p"),
              SQL_SUCCESS);
    // One descriptor will be attached to the statement and the other stays unattached, so both
    // kinds have to be cleaned up.
    SQLHANDLE statement = nullptr, descriptor = nullptr, spare = nullptr;
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_,
                                     &descriptor),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_DESC, connection_, &spare),
              SQL_SUCCESS);
    // The explicit descriptor serves as the statement's row descriptor.
    ASSERT_TRUE(static_cast<StatementHandle*>(statement)
                    ->SetDescriptorHandle(
                        3, static_cast<DescriptorHandle*>(descriptor))
                    .IsEmpty());

    // A running transaction blocks the disconnect with 25000; the driver neither commits nor rolls
    // back by itself.
    connection()->session.set_transaction_open(true);
    // Drops the 08003 from the first attempt, so the next list shows the transaction error alone.
    connection()->diagnostics.Clear();
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("25000"));
    EXPECT_EQ(LastMessage(), "Outstanding transactions during disconnect");
    EXPECT_TRUE(connection()->connected);
    // The refusal comes before any freeing: the statement is still registered and the application
    // can finish its transaction.
    EXPECT_EQ(connection()->statements.size(), 1u);

    connection()->session.set_transaction_open(false);
    // Frees the statement although an explicit descriptor is attached to it. None of the three
    // local handles may be used after this.
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_SUCCESS);
    EXPECT_FALSE(connection()->connected);
    EXPECT_THAT(connection()->statements, IsEmpty());
    // Covers the attached and the spare descriptor alike.
    EXPECT_THAT(connection()->descriptors, IsEmpty());
    // The configuration survives, so a reconnect on this handle starts from it.
    EXPECT_EQ(connection()->dsn_configuration.Catalog, "p");
    // The session is forgotten: a later connect starts without one.
    EXPECT_EQ(connection()->session.id(), "");
    std::string text;
    SQLINTEGER length = 0;
    // The read works on a handle that is no longer connected, and the catalog set earlier is still
    // there for the next connect.
    EXPECT_EQ(form.GetText(connection_, SQL_ATTR_CURRENT_CATALOG, 8, &text,
                           &length),
              SQL_SUCCESS);
    EXPECT_EQ(text, "p");
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
