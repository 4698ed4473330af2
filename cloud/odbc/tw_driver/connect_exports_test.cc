// Connecting through the exported frames with the driver's own workers and
// a fake service client: the connect steps, the completed connection
// string, failed token fetches, reconnects and the data source's section.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/driver_workers.h"
#include "cloud/odbc/tw_driver/export_frames.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/client/scoped_environment.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/fake_tw_client.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using Frames = ExportFrames<DriverWorkers>;
using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace ci = ::korvel::cloud::odbc_tarnwell_client_interface;

// The one non-ASCII letter takes two bytes in UTF-8 and one unit in UTF-16, so a length reported
// in the wrong unit shows up. With the closing semicolon the string counts 60 bytes in the narrow
// form and 59 units in the wide one.
constexpr char kFullString[] =
    "Catalog=pr\xc3\xb8ject;OAuthMechanism=0;KeyFilePath=/keys/sa.json";

// The narrow or wide SQLDriverConnect with texts in UTF-8. `room` is the
// output buffer in the form's characters (-1: a null buffer); the length
// comes back in the form's characters.
struct Form {
  // Goes into the SCOPED_TRACE text, so a failure inside a loop over both forms tells which export
  // it came from.
  const char* name;
  bool wide;

  // Passes the input with SQL_NTS and no window, so the mode, the text and the buffer are what
  // varies between calls. `out` and `length` may be null when a test has no use for them.
  SQLRETURN DriverConnect(SQLHDBC h, const std::string& in,
                          SQLUSMALLINT completion, int room, std::string* out,
                          SQLSMALLINT* length) const {
    if (!wide) {
      // At least one zeroed element exists even for a null-buffer call. Reading it back into `out`
      // then gives an empty string instead of reading past the vector.
      std::vector<SQLCHAR> buffer(room > 0 ? room : 1, 0);
      SQLRETURN rc = Frames::SQLDriverConnect(
          h, nullptr,
          reinterpret_cast<SQLCHAR*>(const_cast<char*>(in.c_str())), SQL_NTS,
          room < 0 ? nullptr : buffer.data(),
          static_cast<SQLSMALLINT>(room < 0 ? 0 : room), length, completion);
      if (out != nullptr) *out = reinterpret_cast<char*>(buffer.data());
      return rc;
    }
    // The converted text lives in a local variable because the export receives a pointer into it,
    // which has to stay valid until the call returns.
    std::u16string in16 = TranscodeUtf8ToUtf16(in);
    std::vector<char16_t> buffer(room > 0 ? room : 1, 0);
    SQLRETURN rc = Frames::SQLDriverConnectW(
        h, nullptr, reinterpret_cast<SQLWCHAR*>(&in16[0]), SQL_NTS,
        room < 0 ? nullptr : reinterpret_cast<SQLWCHAR*>(buffer.data()),
        static_cast<SQLSMALLINT>(room < 0 ? 0 : room), length, completion);
    // Reads up to the first zero unit, so a truncated result must have been terminated inside
    // `room` for the comparison to hold.
    if (out != nullptr) *out = TranscodeUtf16ToUtf8(buffer.data());
    return rc;
  }
  // The length of `text` in the form's characters.
  SQLSMALLINT Length(const std::string& text) const {
    // The wide form counts UTF-16 units, not bytes: "pr\xc3\xb8" is 4 for the narrow form and 3
    // for the wide one.
    return static_cast<SQLSMALLINT>(wide ? TranscodeUtf8ToUtf16(text).size()
                                         : text.size());
  }
};

const Form kForms[] = {{"narrow", false}, {"wide", true}};

// Shared by the plain, data source and browse tests. The calls go through the exports, while the
// checks look straight into the ConnectionHandle. No service is contacted: the connection's client
// factory hands out queued fakes and notes the settings it was called with.
class ConnectExportsTest : public ::testing::Test {
 protected:
  // ODBC wants the version set on the environment before a connection is allocated from it, which
  // fixes the order of these steps.
  void SetUp() override {
    ASSERT_EQ(Frames::SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment_),
              SQL_SUCCESS);
    ASSERT_EQ(Frames::SQLSetEnvAttr(
                  environment_, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
              SQL_SUCCESS);
    Fresh();
  }
  void TearDown() override {
    // The connection goes first, because ODBC does not let an environment be freed while it still
    // has connections.
    Release();
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_ENV, environment_),
              SQL_SUCCESS);
  }
  // Does nothing without a connection, which lets Fresh() call it on the very first setup. Setting
  // the handle back to null at the end makes a second call harmless.
  void Release() {
    if (connection_ == nullptr) return;
    // ODBC refuses to free a connection that is still open. Clearing the flag by hand spares the
    // tests a disconnect and works whatever state they left behind.
    connection()->connected = false;
    EXPECT_EQ(Frames::SQLFreeHandle(SQL_HANDLE_DBC, connection_), SQL_SUCCESS);
    connection_ = nullptr;
  }
  // A new connection whose clients come from `next_clients_` in turn; each
  // creation records the settings it was given.
  void Fresh() {
    Release();
    ASSERT_EQ(
        Frames::SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_),
        SQL_SUCCESS);
    // The lambda reads the fixture's vectors through `this`, so the connection must not outlive
    // the fixture; TearDown() frees it while the fixture is still there.
    connection()->SetClientFactory(
        [this](const ci::AuthenticationSettings& settings)
            -> odbc_internal::StatusRecordOr<std::shared_ptr<ci::ODBCTWClient>> {
          // Recorded before the queue is looked at, so an attempt that ends in "no client
          // scripted" counts in `created_with_` too.
          created_with_.push_back(settings);
          // An empty queue is how a test makes client creation itself fail: the connect then
          // reports HY000 instead of a token error.
          if (next_clients_.empty()) {
            return odbc_internal::StatusRecord("HY000", "no client scripted");
          }
          auto next = next_clients_.front();
          next_clients_.erase(next_clients_.begin());
          return std::shared_ptr<ci::ODBCTWClient>(next);
        });
    // Both vectors are emptied here, so a client has to be queued after Fresh(); one queued before
    // it would be dropped.
    created_with_.clear();
    next_clients_.clear();
  }
  // Queues a client with one scripted token answer. The caller gets the same shared object the
  // connection will hold, so it can compare pointers or read what the driver set on the client.
  std::shared_ptr<testing::FakeTWClient> QueueClient(bool token_ok) {
    auto fake = std::make_shared<testing::FakeTWClient>();
    if (token_ok) {
      fake->get_oauth2_token().Queue(AccessToken{"ya29.fake", {}});
    } else {
      // The third argument comes back as the native error of the diagnostic record, and the first
      // as its SQLSTATE.
      fake->get_oauth2_token().Queue(odbc_internal::StatusRecord(
          "42000", "[Tarnwell] invalid_grant", 400));
    }
    next_clients_.push_back(fake);
    return fake;
  }

  ConnectionHandle* connection() {
    return static_cast<ConnectionHandle*>(connection_);
  }
  // Lists the SQLSTATEs in the order they were recorded, so a comparison with a whole list also
  // catches surplus records.
  std::vector<std::string> States() {
    std::vector<std::string> states;
    for (const auto& record : connection()->diagnostics.records) {
      states.push_back(record.sql_state);
    }
    return states;
  }

  SQLHANDLE environment_ = nullptr;
  SQLHANDLE connection_ = nullptr;
  // Taken from the front, so the first client queued serves the first connect.
  std::vector<std::shared_ptr<testing::FakeTWClient>> next_clients_;
  // Holds one entry per call of the factory. An empty vector proves that a connect failed or
  // paused before it got as far as making a client.
  std::vector<ci::AuthenticationSettings> created_with_;
};

TEST_F(ConnectExportsTest, ConnectsAndEchoesTheString) {
  struct Case {
    const char* name;
    std::string in;
    SQLUSMALLINT completion;
    int room;  // -1: null buffer
    SQLRETURN rc;
    std::vector<std::string> states;
    std::string echoed;  // what the buffer holds
  };
  // The driver returns the string with a closing semicolon whether or not the caller wrote one, so
  // both spellings of the input share this expectation.
  const std::string full = std::string(kFullString) + ";";
  // A mode number outside the ODBC list (9) connects like the no-prompt mode. In the short-buffer
  // row, room for 10 characters holds the nine of "Catalog=p" and the terminator, in both forms
  // alike.
  const Case cases[] = {
      {"no prompt", kFullString, SQL_DRIVER_NOPROMPT, 100, SQL_SUCCESS, {},
       full},
      {"ends in ;", full, SQL_DRIVER_NOPROMPT, 100, SQL_SUCCESS, {}, full},
      {"complete, full string", kFullString, SQL_DRIVER_COMPLETE, 100,
       SQL_SUCCESS, {}, full},
      {"unlisted mode", kFullString, 9, 100, SQL_SUCCESS, {}, full},
      {"short buffer", kFullString, SQL_DRIVER_NOPROMPT, 10,
       SQL_SUCCESS_WITH_INFO, {"01004"}, "Catalog=p"},
      {"length query", kFullString, SQL_DRIVER_NOPROMPT, -1, SQL_SUCCESS, {},
       ""},
  };
  for (const Form& form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + ": " + c.name);
      Fresh();
      QueueClient(true);
      std::string out;
      // A start value no call would report, so a length left unwritten fails the check below.
      SQLSMALLINT length = -1;
      EXPECT_EQ(form.DriverConnect(connection_, c.in, c.completion, c.room,
                                   &out, &length),
                c.rc);
      EXPECT_EQ(States(), c.states);
      // Truncating the returned string is a warning about the buffer only; the connection is open
      // in that row as well.
      EXPECT_TRUE(connection()->connected);
      // The length is that of the whole string in every row, also when the buffer was short or
      // null. That lets a caller ask for the size first and allocate afterwards.
      EXPECT_EQ(length, form.Length(full));
      if (c.room >= 0) {
        EXPECT_EQ(out, c.echoed);
      }
      // Stops the test here if no client was made, since the next lines index the first entry.
      ASSERT_EQ(created_with_.size(), 1u);
      EXPECT_EQ(created_with_[0].OAuthMechanism, 0);
      EXPECT_EQ(created_with_[0].KeyFilePath, "/keys/sa.json");
      EXPECT_EQ(connection()->authentication_settings.KeyFilePath,
                "/keys/sa.json");
      // The stored catalog is UTF-8 after the wide call too, so code behind the exports sees one
      // encoding.
      EXPECT_EQ(connection()->dsn_configuration.Catalog, "pr\xc3\xb8ject");
      // The Catalog key also fills the current-catalog attribute when the application has not set
      // one.
      EXPECT_EQ(connection()->string_attributes.at(SQL_ATTR_CURRENT_CATALOG),
                "pr\xc3\xb8ject");
    }
  }
}

// Two failures leave different traces. When the token fetch fails, the new client is already
// stored but its settings are not; when creation fails, the connection keeps the client it had.
TEST_F(ConnectExportsTest, AFailedTokenFetchKeepsTheNewClientUnconnected) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    auto fake = QueueClient(false);
    EXPECT_EQ(form.DriverConnect(connection_, kFullString,
                                 SQL_DRIVER_NOPROMPT, 100, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("42000"));
    EXPECT_EQ(connection()->diagnostics.records.back().native_error, 400);
    EXPECT_FALSE(connection()->connected);
    EXPECT_EQ(connection()->client, fake);
    // The settings are taken over once the token has been fetched, so after this failure the path
    // is still empty.
    EXPECT_EQ(connection()->authentication_settings.KeyFilePath, "");
    // Drops the token error so that the next check sees the disconnect's record alone.
    connection()->diagnostics.Clear();
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("08003"));

    // A failed creation keeps the client there is.
    connection()->diagnostics.Clear();
    // The single queued client is used up, so this second connect runs into the empty queue and
    // fails in the factory.
    EXPECT_EQ(form.DriverConnect(connection_, kFullString,
                                 SQL_DRIVER_NOPROMPT, 100, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_THAT(States(), ElementsAre("HY000"));
    EXPECT_EQ(connection()->client, fake);
  }
}

// Runs on two separate connections, so the value seen in the second half can come from nothing but
// its own connection string.
TEST_F(ConnectExportsTest, TheListProjectsParentReachesTheClient) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    auto without = QueueClient(true);
    ASSERT_EQ(form.DriverConnect(connection_, kFullString, SQL_DRIVER_NOPROMPT,
                                 -1, nullptr, nullptr),
              SQL_SUCCESS);
    // Left out of the string, the parent reaches the client as an empty text.
    EXPECT_EQ(without->ListProjectsParent(), "");
    Fresh();
    auto with = QueueClient(true);
    ASSERT_EQ(form.DriverConnect(
                  connection_,
                  std::string(kFullString) + ";ListProjectsParent=folders/42",
                  SQL_DRIVER_NOPROMPT, -1, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(with->ListProjectsParent(), "folders/42");
  }
}

// The second connect runs on a handle that is still connected. Its string is laid over the
// existing configuration, not over a blank one: what it names changes and the rest stays.
TEST_F(ConnectExportsTest, AReconnectReplacesTheClientAndKeepsTheCatalog) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    QueueClient(true);
    // Kept in a variable because the test has to tell the second client from the first by its
    // pointer.
    auto second = QueueClient(true);
    ASSERT_EQ(form.DriverConnect(connection_,
                                 "Catalog=one;RowsFetchedPerBlock=7",
                                 SQL_DRIVER_NOPROMPT, -1, nullptr, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(form.DriverConnect(connection_, "Catalog=two",
                                 SQL_DRIVER_NOPROMPT, -1, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(connection()->client, second);
    EXPECT_EQ(connection()->dsn_configuration.Catalog, "two");
    // The second string does not mention the key, so the 7 from the first one is still in force.
    EXPECT_EQ(connection()->dsn_configuration.RowsFetchedPerBlock, 7u);
    // The attribute already held "one" when the second string arrived, and a connect does not
    // overwrite a catalog that is set. Configuration and attribute therefore differ from here on.
    EXPECT_EQ(connection()->string_attributes.at(SQL_ATTR_CURRENT_CATALOG),
              "one");
    EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_SUCCESS);
    // Settings and client outlive the disconnect.
    EXPECT_EQ(connection()->client, second);
    EXPECT_EQ(connection()->dsn_configuration.Catalog, "two");
  }
}

TEST_F(ConnectExportsTest, ACatalogSetBeforeTheConnectStays) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Fresh();
    QueueClient(true);
    // Sets the attribute on an unconnected handle. A value put there by the application ranks
    // above the Catalog key of the string that follows.
    ASSERT_EQ(Frames::SQLSetConnectAttr(connection_, SQL_ATTR_CURRENT_CATALOG,
                                        const_cast<char*>("mine"), SQL_NTS),
              SQL_SUCCESS);
    ASSERT_EQ(form.DriverConnect(connection_, kFullString,
                                 SQL_DRIVER_NOPROMPT, -1, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(connection()->string_attributes.at(SQL_ATTR_CURRENT_CATALOG),
              "mine");
  }
}

// With an empty server name no section is read: the user is an email address, the third text is
// taken as the path of the key file, and the mechanism becomes 0.
TEST_F(ConnectExportsTest, DsnLessConnectUsesTheKeyFile) {
  QueueClient(true);
  auto text = [](const char* s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s));
  };
  ASSERT_EQ(Frames::SQLConnect(connection_, text(""), SQL_NTS,
                               text("me@korvel.test"), SQL_NTS,
                               text("/keys/sa.json"), SQL_NTS),
            SQL_SUCCESS);
  ASSERT_EQ(created_with_.size(), 1u);
  EXPECT_EQ(created_with_[0].OAuthMechanism, 0);
  EXPECT_EQ(created_with_[0].KeyFilePath, "/keys/sa.json");
  EXPECT_TRUE(connection()->connected);
}

// Points the ODBC configuration variables at a private directory, so the sections come from the
// file written here and not from the machine running the test.
class DsnConnectTest : public ConnectExportsTest {
 protected:
  // Runs before SetUp(), so file and variables are in place before the first handle is allocated.
  // The stream closes at the end of the constructor, which flushes the file.
  DsnConnectTest()
      : dir_("conn-dsn"),
        odbcini_("ODBCINI", dir_.path() + "/odbc.ini"),
        odbcsysini_("ODBCSYSINI", dir_.path()) {
    std::ofstream out(dir_.path() + "/odbc.ini");
    out << "[Lager]\nCatalog=from-section\nOAuthMechanism=0\n"
           "KeyFilePath=/keys/section.json\nEmail=\n"
           "[Bare]\nDescription=no catalog, no mechanism\n"
           "[Half]\nOAuthMechanism=0\nKeyFilePath=/keys/half.json\n";
  }
  // Puts a directory where the file was. Opening it as a text file fails even for the superuser,
  // whom permission bits would not stop.
  void MakeUnreadable() {
    std::string path = dir_.path() + "/odbc.ini";
    // mkdir fails on a name that exists, so the file has to go first.
    std::remove(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }

  // Must stay the first member: the two variables below are initialised from its path, and members
  // are initialised in the order they are declared.
  testing::ScopedTempDir dir_;
  ScopedEnvironment odbcini_;
  ScopedEnvironment odbcsysini_;
};

// Keys in the string win over the section, and the section fills the gaps.
// "DSN=Lager;Catalog=from-string" thus takes its catalog from the string and its key file from the
// section. A name without a section is no error; the string then has to do alone.
TEST_F(DsnConnectTest, TheSectionFillsWhatTheStringLeavesOut) {
  auto text = [](const char* s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s));
  };
  struct Case {
    const char* name;
    bool driver_connect;
    const char* in;
    const char* catalog;
    const char* key_file;
  };
  const Case cases[] = {
      {"driver connect, section only", true, "DSN=Lager", "from-section",
       "/keys/section.json"},
      {"driver connect, string wins", true, "DSN=Lager;Catalog=from-string",
       "from-string", "/keys/section.json"},
      {"connect, stray user and password", false, "Lager", "from-section",
       "/keys/section.json"},
      {"driver connect, no section", true,
       "DSN=Nowhere;KeyFilePath=/keys/own.json", "", "/keys/own.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QueueClient(true);
    // The SQLConnect branch also passes a user and a password. Since the section supplies the key
    // file, they must not replace it, and they cause no warning.
    SQLRETURN rc =
        c.driver_connect
            ? Frames::SQLDriverConnect(connection_, nullptr, text(c.in),
                                       SQL_NTS, nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT)
            : Frames::SQLConnect(connection_, text(c.in), SQL_NTS,
                                 text("someone"), SQL_NTS, text("secret"),
                                 SQL_NTS);
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_THAT(States(), IsEmpty());
    EXPECT_EQ(connection()->dsn_configuration.Catalog, c.catalog);
    ASSERT_EQ(created_with_.size(), 1u);
    EXPECT_EQ(created_with_[0].KeyFilePath, c.key_file);
  }
}

// SQLConnect depends on the section and fails without the file. SQLDriverConnect can go by its own
// string and carries on.
TEST_F(DsnConnectTest, AnUnreadableFileFailsConnectOnly) {
  MakeUnreadable();
  auto text = [](const char* s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s));
  };
  EXPECT_EQ(Frames::SQLConnect(connection_, text("Lager"), SQL_NTS, nullptr, 0,
                               nullptr, 0),
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("HY000"));
  // The message has to name the file, because HY000 alone would not tell a user where to look.
  EXPECT_NE(connection()->diagnostics.records.back().message.find("odbc.ini"),
            std::string::npos);
  // The failure comes before the factory is called, so no client is made from half-known settings.
  EXPECT_THAT(created_with_, IsEmpty());

  Fresh();
  QueueClient(true);
  EXPECT_EQ(Frames::SQLDriverConnect(
                connection_, nullptr,
                text("DSN=Lager;KeyFilePath=/keys/own.json"), SQL_NTS, nullptr,
                0, nullptr, SQL_DRIVER_NOPROMPT),
            SQL_SUCCESS);
  ASSERT_EQ(created_with_.size(), 1u);
  // Comes from the string; the key file in the Lager section was out of reach.
  EXPECT_EQ(created_with_[0].KeyFilePath, "/keys/own.json");
}

// One SQLBrowseConnect call with a 200-byte result buffer.
struct BrowseAnswer {
  SQLRETURN rc;
  // What the buffer holds after the call: the prompt for missing keys on SQL_NEED_DATA, the
  // completed connection string on success.
  std::string text;
};

// A browse sequence spans several calls on one connection, which remembers the keys gathered so
// far. The tests play the application's part, answering each prompt with the next string.
class BrowseConnectTest : public DsnConnectTest {
 protected:
  BrowseAnswer Browse(const char* in, SQLSMALLINT room = 200) {
    std::vector<SQLCHAR> out(room > 0 ? room : 1, 0);
    SQLSMALLINT length = -1;
    SQLRETURN rc = Frames::SQLBrowseConnect(
        connection_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)),
        SQL_NTS, out.data(), room, &length);
    // The text is copied into a std::string here, since the buffer goes away on return.
    return {rc, reinterpret_cast<char*>(out.data())};
  }
};

// The Bare section gives neither catalog nor mechanism, so both are asked for first. The key file
// is asked for in a second round, once mechanism 0 makes it necessary.
TEST_F(BrowseConnectTest, ThreeCallsFinishTheConnection) {
  auto first = Browse("DSN=Bare");
  EXPECT_EQ(first.rc, SQL_NEED_DATA);
  EXPECT_EQ(first.text, "Catalog:Catalog=?;OAuthMechanism:OAuthMechanism=?;");
  auto second = Browse("Catalog=proj;OAuthMechanism=0");
  EXPECT_EQ(second.rc, SQL_NEED_DATA);
  EXPECT_EQ(second.text, "KeyFilePath:KeyFilePath=?;");
  // Two rounds have passed and still no client was created: connecting waits until the last
  // required key is in.
  EXPECT_THAT(created_with_, IsEmpty());
  QueueClient(true);
  // The braces keep the semicolon inside the value from ending it. They come back in the completed
  // string, while the client receives the bare path.
  auto third = Browse("KeyFilePath={/keys/a;b.json}");
  EXPECT_EQ(third.rc, SQL_SUCCESS);
  // The order is the driver's own, not that of the answers: KeyFilePath precedes OAuthMechanism
  // although it was given last.
  EXPECT_EQ(third.text,
            "DSN=Bare;Catalog=proj;KeyFilePath={/keys/a;b.json};"
            "OAuthMechanism=0;");
  EXPECT_TRUE(connection()->connected);
  ASSERT_EQ(created_with_.size(), 1u);
  EXPECT_EQ(created_with_[0].KeyFilePath, "/keys/a;b.json");
  // The remembered keys are dropped on success, so a later browse starts from nothing.
  EXPECT_THAT(connection()->browse_connect_keys, IsEmpty());
}

// A key may be given once per sequence, and one supplied by the section counts as given. A refusal
// throws away the whole sequence, not just the offending string.
TEST_F(BrowseConnectTest, RefusalsEndTheSequence) {
  struct Case {
    const char* name;
    std::vector<const char*> calls;  // all but the last answer NEED_DATA
    std::string message;
  };
  const Case cases[] = {
      {"a repeated DSN", {"DSN=Bare", "DSN=Bare"},
       "Connection Error: Connection Attribute 'DSN' already found!"},
      {"a key the section gave", {"DSN=Half", "KeyFilePath=/k"},
       "Connection Error: Connection Attribute 'KEYFILEPATH' already found!"},
      {"a key outside the eight", {"PROXYPWD=hunter2-secret"},
       "Connection Error: Non Requested connection attribute 'PROXYPWD' in "
       "ConnectionString"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Starts after Fresh(), so it captures the browse calls of this row alone.
    testing::DriverLogCapture log;
    // Runs through the calls before the last one; a row with a single call skips the loop.
    for (std::size_t i = 0; i + 1 < c.calls.size(); ++i) {
      EXPECT_EQ(Browse(c.calls[i]).rc, SQL_NEED_DATA);
    }
    EXPECT_EQ(Browse(c.calls.back()).rc, SQL_ERROR);
    ASSERT_FALSE(connection()->diagnostics.records.empty());
    EXPECT_EQ(connection()->diagnostics.records.back().message, c.message);
    // The refused key carries a password. The exact message above shows that the diagnostic names
    // the key without its value, and this line checks the same for the log.
    EXPECT_EQ(log.AllText().find("hunter2"), std::string::npos);
    // The sequence is over: the next call starts a new one.
    EXPECT_EQ(Browse("Catalog=again").rc, SQL_NEED_DATA);
  }
}

// A string that has everything finishes in one call. Without a DSN the completed string opens with
// DRIVER, so it can be used for a later connect as it stands.
TEST_F(BrowseConnectTest, WithoutDsnTheResultNamesTheDriver) {
  QueueClient(true);
  auto answer = Browse(
      "DRIVER={Tarnwell};Catalog=proj;OAuthMechanism=0;KeyFilePath=/k.json");
  EXPECT_EQ(answer.rc, SQL_SUCCESS);
  EXPECT_EQ(answer.text,
            "DRIVER={Tarnwell};Catalog=proj;KeyFilePath=/k.json;"
            "OAuthMechanism=0;");
}

TEST_F(BrowseConnectTest, AFailedConnectIsTheAnswerAndEndsTheSequence) {
  QueueClient(false);
  EXPECT_EQ(Browse("Catalog=proj;OAuthMechanism=0;KeyFilePath=/k.json").rc,
            SQL_ERROR);
  EXPECT_THAT(States(), ElementsAre("42000"));
  EXPECT_FALSE(connection()->connected);
  // The catalog is accepted again instead of being refused as already found, and the mechanism
  // counts as missing once more: nothing of the failed sequence is left.
  EXPECT_EQ(Browse("Catalog=proj").rc, SQL_NEED_DATA);
}

// During a sequence SQLDisconnect succeeds although no connection was made; what it ends is the
// sequence.
TEST_F(BrowseConnectTest, ADisconnectEndsAnUnfinishedSequence) {
  EXPECT_EQ(Browse("Catalog=proj").rc, SQL_NEED_DATA);
  EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_SUCCESS);
  EXPECT_THAT(connection()->browse_connect_keys, IsEmpty());
  // A second Catalog would be a duplicate had the old keys survived. Mechanism 3 asks for the key
  // file just as 0 does.
  auto again = Browse("Catalog=other;OAuthMechanism=3");
  EXPECT_EQ(again.rc, SQL_NEED_DATA);
  EXPECT_EQ(again.text, "KeyFilePath:KeyFilePath=?;");
  // Outside a sequence an unconnected handle still cannot disconnect.
  Fresh();
  EXPECT_EQ(Frames::SQLDisconnect(connection_), SQL_ERROR);
}

// Nine characters and the terminator fit into 10. The cut is reported neither by the return code
// nor by a 01004 record, because SQL_NEED_DATA has to reach the application.
TEST_F(BrowseConnectTest, ATruncatedPromptIsStillNeedData) {
  auto answer = Browse("DSN=Bare", 10);
  EXPECT_EQ(answer.rc, SQL_NEED_DATA);
  EXPECT_EQ(answer.text, "Catalog:C");
  EXPECT_THAT(States(), IsEmpty());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
