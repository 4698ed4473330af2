// ConfigDSN's requests over a recording installer and an in-memory registry:
// adding with defaults, configuring over the stored values, removing, and
// the refusals that leave the store as it was.
#include "cloud/odbc/tw_driver/internal/setup/config_dsn.h"

#include <limits.h>
#include <odbcinst.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/fake_odbc_installer.h"
#include "testing/driver/in_memory_registry.h"
#include "testing/driver/scoped_temp_dir.h"
#include "testing/driver/widgets/headless_display.h"
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using testing::FakeOdbcInstaller;
using testing::InMemoryRegistry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Names both the section the fixture writes to odbcinst.ini and the driver description that
// requests pass by default, so the two have to match.
constexpr char kDriver[] = "Tarnwell Test";

// "k=v" items, each ended by a zero, and the empty item that ends the list.
std::string Attributes(const std::vector<std::string>& items) {
  // The zeros are real characters of the string: {"DSN=Sales", "Catalog=p"} becomes
  // "DSN=Sales\0Catalog=p\0\0". No items give one lone zero, which is an empty list and not a null
  // pointer.
  std::string list;
  for (const std::string& item : items) list += item + '\0';
  return list + '\0';
}

// Gives each test a fresh key folder, installer and registry. Requests write to installer_ but
// configuring reads the stored values from registry_, and nothing links the two: a value written
// by one Run is not seen by the next unless the test puts it into the registry with
// StoreInRegistry.
class ConfigDsnTest : public ::testing::Test {
 protected:
  ConfigDsnTest() : temp_("config_dsn_test_"), protector_(temp_.path() + "/keys") {
    char self[PATH_MAX];
    EXPECT_NE(::realpath("/proc/self/exe", self), nullptr);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a request can read it. Its Driver entry and library_path name the same file, the running
    // test binary.
    std::ofstream(temp_.path() + "/odbcinst.ini")
        << "[" << kDriver << "]\nDriver=" << self << "\n";
    locations_.odbcinst_ini = temp_.path() + "/odbcinst.ini";
    locations_.user_odbc_ini = temp_.path() + "/user.ini";
    locations_.system_odbc_ini = temp_.path() + "/odbc.ini";
    locations_.library_path = self;
  }

  // Runs one request from a packed attribute list. The services are built anew per call and refer
  // to the fixture's members, so a test may reassign installer_ between calls and the next request
  // uses the new one.
  bool Run(unsigned short request, const std::vector<std::string>& items,
           const char* driver = kDriver, widgets::HWND parent = nullptr) {
    const std::string list = Attributes(items);
    ConfigDsnServices services{installer_, registry_, locations_, protector_};
    return ConfigureDataSource(parent, request, driver, list.c_str(), services);
  }
  // Returns a copy of what the installer recorded. Reading a missing key with [] adds an empty
  // entry to that copy, so a check of the number of keys has to come before the lookups.
  std::map<std::string, std::string> Stored(const std::string& dsn) {
    return installer_.Section("ODBC.INI", dsn);
  }
  std::map<std::string, std::string> DriverSection() {
    return installer_.Section("ODBCINST.INI", kDriver);
  }
  // Plays the part of a value stored earlier, under the path from which a configure request reads
  // the data source.
  void StoreInRegistry(const std::string& dsn, const std::string& key,
                       const std::string& value) {
    registry_.SetValue(GetOdbcIniRegistryPath() + "\\" + dsn, key, value);
  }

  // Has to be declared before protector_: members are built in this order, and the protector's key
  // folder lies inside this directory.
  testing::ScopedTempDir temp_;
  UserDataProtector protector_;
  IniFileLocations locations_;
  FakeOdbcInstaller installer_;
  InMemoryRegistry registry_;
};

// An empty attribute list is a valid request: the data source is then named "Default DSN" and gets
// its values from the defaults.
TEST_F(ConfigDsnTest, AddWithoutNameWritesTheDefaults) {
  EXPECT_TRUE(Run(kAddDsn, {}));
  ASSERT_FALSE(installer_.calls().empty());
  // The registration has to be the first call, before the keys of the section are written.
  EXPECT_EQ(installer_.calls()[0].function, "SQLWriteDSNToIni");
  EXPECT_EQ(installer_.calls()[0].section, "Default DSN");
  EXPECT_EQ(installer_.calls()[0].entry, kDriver);
  auto stored = Stored("Default DSN");
  EXPECT_THAT(stored, SizeIs(37));
  EXPECT_EQ(stored["MaxThreads"], "8");
  EXPECT_EQ(stored["MaxRetries"], "6");
  EXPECT_EQ(stored["RowsFetchedPerBlock"], "100000");
  EXPECT_EQ(stored["DefaultStringColumnLength"], "16384");
  EXPECT_EQ(stored["LargeResultsTempTableExpirationTime"], "3600000");
  EXPECT_EQ(stored["LargeResultsMinRows"], "100000");
  EXPECT_EQ(stored["LargeResultsDatasetId"], "_odbc_temp_tables");
  // The section is a sorted map, so the pairs are listed in key order. The logging values belong
  // to the driver's section and not to the data source's.
  EXPECT_THAT(DriverSection(),
              ElementsAre(::testing::Pair("LogFileCount", "50"),
                          ::testing::Pair("LogFileSize", "2000"),
                          ::testing::Pair("LogLevel", "0"),
                          ::testing::Pair("LogPath", "")));
}

// Follows three attributes to their stored form: the password moves to ProxyPwd_Enc, the
// mechanism's name turns into its number, and the path is stored as given.
TEST_F(ConfigDsnTest, AddProtectsThePasswordAndMapsNames) {
  EXPECT_TRUE(Run(kAddDsn, {"DSN=Sales", "ProxyPwd=hunter2",
                            "OAuthMechanism=Application Default Credentials",
                            "KeyFilePath=/keys/sa.json"}));
  auto stored = Stored("Sales");
  // The plain key stays in the section but is empty; the password itself is found only by opening
  // ProxyPwd_Enc with the same protector.
  EXPECT_EQ(stored["ProxyPwd"], "");
  EXPECT_EQ(stored["OAuthMechanism"], "3");
  EXPECT_EQ(stored["KeyFilePath"], "/keys/sa.json");
  auto opened = DecryptPassword(stored["ProxyPwd_Enc"], protector_);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, "hunter2");
}

// Each refusal has to come before the first installer call and post exactly one error, whose code
// and text name the cause.
TEST_F(ConfigDsnTest, RefusedRequestsWriteNothing) {
  struct Case {
    const char* name;
    unsigned short request;
    std::vector<std::string> items;
    const char* driver;
    // The installer's configuration mode while the request runs; 2 is the system mode, in which
    // even an ordinary add request is refused.
    unsigned short mode;
    unsigned int error;      // the installer error posted
    const char* error_text;  // a part of its text
  };
  // Requests 4, 5 and 6 are the system data source forms of add, configure and remove. The bad
  // values cover both what would break the ini format, such as a line break or a bracket, and what
  // a mapped key does not accept.
  const Case cases[] = {
      {"add a system data source", 4, {"DSN=Sales"}, kDriver, 0,
       ODBC_ERROR_INVALID_REQUEST_TYPE, "user data sources only"},
      {"configure a system data source", 5, {"DSN=Sales"}, kDriver, 0,
       ODBC_ERROR_INVALID_REQUEST_TYPE, "Request 5"},
      {"remove a system data source", 6, {"DSN=Sales"}, kDriver, 0,
       ODBC_ERROR_INVALID_REQUEST_TYPE, "Request 6"},
      {"add while in system mode", kAddDsn, {"DSN=Sales"}, kDriver, 2,
       ODBC_ERROR_REQUEST_FAILED, "System data sources are not supported"},
      {"unknown request", 9, {"DSN=Sales"}, kDriver, 0,
       ODBC_ERROR_INVALID_REQUEST_TYPE, "Request 9"},
      {"no driver description", kAddDsn, {"DSN=Sales"}, nullptr, 0,
       ODBC_ERROR_INVALID_NAME, "driver description"},
      {"an item without =", kAddDsn, {"DSN=Sales", "Catalog"}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "attribute list"},
      {"a line break in a value", kAddDsn,
       {"DSN=Sales", "Description=a\nDriver=/tmp/evil.so"}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "Description"},
      {"a bracket in the name", kAddDsn, {"DSN=Sales]"}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "data source name"},
      {"a value too long to read back", kConfigDsn,
       {"DSN=Sales", "Description=" + std::string(3000, 'd')}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "Description is too long"},
      {"a mechanism out of range", kAddDsn,
       {"DSN=Sales", "OAuthMechanism=2"}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "OAuthMechanism"},
      {"an unknown dialect", kConfigDsn,
       {"DSN=Sales", "SQLDialect=Standard"}, kDriver, 0,
       ODBC_ERROR_INVALID_KEYWORD_VALUE, "SQLDialect"},
      {"a log level out of range", kAddDsn, {"DSN=Sales", "LogLevel=7"},
       kDriver, 0, ODBC_ERROR_INVALID_KEYWORD_VALUE, "LogLevel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new installer per case, so the calls and errors counted below belong to this case alone.
    // The mode is set afterwards because the assignment replaces it too.
    installer_ = FakeOdbcInstaller();
    installer_.SetConfigMode(c.mode);
    EXPECT_FALSE(Run(c.request, c.items, c.driver));
    EXPECT_THAT(installer_.calls(), IsEmpty());
    ASSERT_THAT(installer_.posted(), SizeIs(1));
    EXPECT_EQ(installer_.posted()[0].code, c.error);
    EXPECT_THAT(installer_.posted()[0].message, HasSubstr(c.error_text));
  }
}

// Numbers are stored as themselves, names as their numbers.
TEST_F(ConfigDsnTest, MappedKeysStoreNumbers) {
  // LogLevel travels in the same attribute list but ends up in the driver's section, so it is
  // looked up there.
  EXPECT_TRUE(Run(kAddDsn, {"DSN=x", "Catalog=p", "OAuthMechanism=4",
                            "SQLDialect=1", "LogLevel=3"}));
  auto stored = Stored("x");
  EXPECT_EQ(stored["OAuthMechanism"], "4");
  EXPECT_EQ(stored["SQLDialect"], "1");
  EXPECT_EQ(DriverSection()["LogLevel"], "3");
  // The registry holds no section for "x", and configuring still succeeds: an absent section is
  // not an error, unlike one that cannot be opened.
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=x", "OAuthMechanism=1",
                               "SQLDialect=LegacySQL"}));
  stored = Stored("x");
  EXPECT_EQ(stored["OAuthMechanism"], "1");
  EXPECT_EQ(stored["SQLDialect"], "0");
  EXPECT_THAT(installer_.posted(), IsEmpty());
}

// Three refusals of different weight: a refused registration stops the request, a refused data
// source key fails it but lets the other keys through, and a refused logging key does not count.
TEST_F(ConfigDsnTest, InstallerRefusals) {
  installer_.FailDsnWrites(true);
  EXPECT_FALSE(Run(kAddDsn, {"DSN=Sales"}));
  EXPECT_THAT(installer_.calls(), SizeIs(1));  // no key written after it
  ASSERT_THAT(installer_.posted(), SizeIs(1));
  EXPECT_EQ(installer_.posted()[0].code, ODBC_ERROR_CREATE_DSN_FAILED);

  installer_ = FakeOdbcInstaller();
  // The request reports failure and names the key, yet the section is left with the 36 other
  // values; there is no rollback.
  installer_.RefuseEntry("Catalog");
  EXPECT_FALSE(Run(kAddDsn, {"DSN=Sales", "Catalog=p"}));
  ASSERT_THAT(installer_.posted(), SizeIs(1));
  EXPECT_THAT(installer_.posted()[0].message, HasSubstr("Catalog"));
  // Every key was still tried, and the logging keys were written.
  EXPECT_THAT(Stored("Sales"), SizeIs(36));
  EXPECT_THAT(DriverSection(), SizeIs(4));

  // A driver section the user may not write is no failure.
  installer_ = FakeOdbcInstaller();
  // LogLevel is a key of the driver's section, so its refusal changes neither the result nor the
  // 37 values of the data source.
  installer_.RefuseEntry("LogLevel");
  EXPECT_TRUE(Run(kAddDsn, {"DSN=Sales"}));
  EXPECT_THAT(Stored("Sales"), SizeIs(37));
}

// Covers the order in which a value is chosen without a window: an attribute wins over the stored
// value, and the default is used only where neither has the key.
TEST_F(ConfigDsnTest, ConfigureMergesOverTheStoredSection) {
  // Longer than the 255 characters that the setup window's fields return, so this also shows that
  // the path without a window does not shorten stored text.
  const std::string description(300, 'd');
  StoreInRegistry("Sales", "KeyFilePath", "/keys/kept.json");
  // An already protected value is carried over as it stands, without being opened, so it need not
  // be a real one here.
  StoreInRegistry("Sales", "ProxyPwd_Enc", "0A0B0C");
  StoreInRegistry("Sales", "Catalog", "old-project");
  StoreInRegistry("Sales", "Description", description);
  StoreInRegistry("Sales", "MaxThreads", "");
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales", "Catalog=new-project",
                               "SQLDialect=LegacySQL"}));
  auto stored = Stored("Sales");
  // Five keys were stored and two attributes given, one of them for a stored key; the defaults
  // supply the remaining keys, so the section is written in full.
  EXPECT_THAT(stored, SizeIs(37));
  EXPECT_EQ(stored["Catalog"], "new-project");
  EXPECT_EQ(stored["SQLDialect"], "0");
  EXPECT_EQ(stored["KeyFilePath"], "/keys/kept.json");
  EXPECT_EQ(stored["ProxyPwd_Enc"], "0A0B0C");
  EXPECT_EQ(stored["Description"], description);
  EXPECT_EQ(stored["MaxThreads"], "");      // stored empty stays empty
  EXPECT_EQ(stored["MaxRetries"], "6");     // absent from both: default
  // The data source already exists, so configuring writes its values without registering it again.
  for (const testing::InstallerCall& call : installer_.calls()) {
    EXPECT_NE(call.function, "SQLWriteDSNToIni");
  }
  // Without a window a configure request leaves the driver's logging values alone.
  EXPECT_THAT(DriverSection(), IsEmpty());

  // A new password replaces the stored one.
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales", "ProxyPwd=new-secret"}));
  // The registry still holds "0A0B0C", so opening the written value proves that the new password
  // was sealed and took its place.
  auto opened = DecryptPassword(Stored("Sales")["ProxyPwd_Enc"], protector_);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, "new-secret");
}

// The storage read's fewest rows travels like the other advanced numbers:
// stored as given, kept by a configure that does not name it.
TEST_F(ConfigDsnTest, MinRowsAreStoredAndKept) {
  EXPECT_TRUE(Run(kAddDsn, {"DSN=Sales", "LargeResultsMinRows=250000"}));
  EXPECT_EQ(Stored("Sales")["LargeResultsMinRows"], "250000");
  // Copies the added value into the registry by hand, as the configure request reads there and not
  // from the recording installer.
  StoreInRegistry("Sales", "LargeResultsMinRows", "250000");
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales", "Catalog=p"}));
  EXPECT_EQ(Stored("Sales")["LargeResultsMinRows"], "250000");
  // Keys are matched without regard to case, and the value is written under the usual spelling,
  // not as a second key.
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales", "largeresultsminrows=5000"}));
  EXPECT_EQ(Stored("Sales")["LargeResultsMinRows"], "5000");
  EXPECT_THAT(installer_.posted(), IsEmpty());
}

// A section that cannot be opened has to fail the request before anything is written; going on as
// if it were empty would replace the user's stored values with defaults.
TEST_F(ConfigDsnTest, ConfigureRefusesAnUnreadableSection) {
  registry_.FailOpen(GetOdbcIniRegistryPath() + "\\Sales");
  EXPECT_FALSE(Run(kConfigDsn, {"DSN=Sales", "Catalog=p"}));
  EXPECT_THAT(installer_.calls(), IsEmpty());
}

// Removing without a DSN attribute falls back to the same name as adding does. FailDsnWrites
// covers the removal as well, and its refusal becomes the request's result.
TEST_F(ConfigDsnTest, Remove) {
  EXPECT_TRUE(Run(kRemoveDsn, {}));
  ASSERT_THAT(installer_.calls(), SizeIs(1));
  EXPECT_EQ(installer_.calls()[0].function, "SQLRemoveDSNFromIni");
  EXPECT_EQ(installer_.calls()[0].section, "Default DSN");
  installer_.FailDsnWrites(true);
  EXPECT_FALSE(Run(kRemoveDsn, {"DSN=Sales"}));
}

// Any non-null handle stands for the installer's parent window.
int parent_window_stand_in = 0;
widgets::HWND const kParent =
    reinterpret_cast<widgets::HWND>(&parent_window_stand_in);

// No HeadlessDisplay exists in this test, so the non-null parent alone must not open the window,
// and the attributes are used as in a request without one.
TEST_F(ConfigDsnTest, AParentWithoutADisplayTakesTheNoWindowPath) {
  EXPECT_TRUE(Run(kAddDsn, {"DSN=Sales", "Catalog=p"}, kDriver, kParent));
  EXPECT_EQ(Stored("Sales")["Catalog"], "p");
}

// With a window, an add request takes its values from what the user leaves there; the DSN given in
// the attribute list is not used.
TEST_F(ConfigDsnTest, AddWithTheWindow) {
  namespace w = widgets;
  {
    testing::HeadlessDisplay display;
    // Steps have to be queued before Run, which does not return until the window has closed.
    display.Then([&] {
      // The attribute values are not shown to a new data source.
      EXPECT_EQ(w::GetWindowText(display.Control(DriverForm::kName)), "");
      EXPECT_TRUE(testing::Click(display.Control(DriverForm::kCancel)));
    });
    // Cancelling leaves the name empty, so there is nothing to register and the request reports
    // false.
    EXPECT_FALSE(Run(kAddDsn, {"DSN=FromList"}, kDriver, kParent));
    EXPECT_THAT(installer_.calls(), IsEmpty());
  }
  testing::HeadlessDisplay display;
  // Name, project and key file are what the default mechanism needs before OK is enabled, so they
  // are typed in a step before the click.
  display.Then([&] {
    EXPECT_TRUE(testing::Type(display.Control(DriverForm::kName), "Typed"));
    EXPECT_TRUE(testing::Type(display.Control(DriverForm::kProject), "proj"));
    EXPECT_TRUE(
        testing::Type(display.Control(DriverForm::kKeyFile), "/keys/sa.json"));
  });
  display.Then(
      [&] { EXPECT_TRUE(testing::Click(display.Control(DriverForm::kOk))); });
  EXPECT_TRUE(Run(kAddDsn, {"DSN=FromList"}, kDriver, kParent));
  auto stored = Stored("Typed");
  EXPECT_EQ(stored["Catalog"], "proj");
  // The mechanism was not touched: the window starts with service authentication, which is stored
  // as "0".
  EXPECT_EQ(stored["OAuthMechanism"], "0");
  EXPECT_EQ(stored["KeyFilePath"], "/keys/sa.json");
  EXPECT_THAT(Stored("FromList"), IsEmpty());
  EXPECT_THAT(DriverSection(),
              ElementsAre(::testing::Pair("LogFileCount", "50"),
                          ::testing::Pair("LogFileSize", "2000"),
                          ::testing::Pair("LogLevel", "0"),
                          ::testing::Pair("LogPath", "")));
  // The typed password never outlives the dialog.
  EXPECT_EQ(SetupValues().proxy.proxy_password, "");
}

TEST_F(ConfigDsnTest, ConfigureWithTheWindowShowsTheStoredValues) {
  namespace w = widgets;
  // Long enough to show that loading does not cut the text, and too long to be stored whole, which
  // the first half relies on.
  const std::string long_value(3000, 'k');
  StoreInRegistry("Sales", "KeyFilePath", long_value);
  StoreInRegistry("Sales", "OAuthMechanism", "0");
  StoreInRegistry("Sales", "Catalog", "stored-project");
  testing::HeadlessDisplay display;
  display.Then([&] {
    EXPECT_EQ(w::GetWindowText(display.Control(DriverForm::kKeyFile)),
              long_value);
    EXPECT_EQ(w::GetWindowText(display.Control(DriverForm::kProject)),
              "stored-project");
    EXPECT_TRUE(testing::Click(display.Control(DriverForm::kCancel)));
  });
  // Cancelled: the loaded values are written back; the 3,000-character
  // value cannot be stored whole, so nothing is written.
  EXPECT_FALSE(Run(kConfigDsn, {"DSN=Sales", "Catalog=from-attributes"},
                   kDriver, kParent));
  // The length is checked before the first write, so the other values, which would have fitted,
  // are not written either.
  EXPECT_THAT(installer_.WrittenEntries(), IsEmpty());

  // Only the stored path changes; the same request, cancelled in the same way, now succeeds
  // because each value can be stored whole.
  registry_.SetValue(GetOdbcIniRegistryPath() + "\\Sales", "KeyFilePath",
                     "/keys/short.json");
  display.Then([&] {
    EXPECT_TRUE(testing::Click(display.Control(DriverForm::kCancel)));
  });
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales", "Catalog=from-attributes"},
                  kDriver, kParent));
  auto stored = Stored("Sales");
  // With a window the attributes do not override: the stored project is written back and
  // "from-attributes" is dropped.
  EXPECT_EQ(stored["Catalog"], "stored-project");
  EXPECT_EQ(stored["KeyFilePath"], "/keys/short.json");
}

// The advanced options window opened from the setup window shows the
// stored value; what it leaves is written.
TEST_F(ConfigDsnTest, ConfigureWithTheWindowWritesTheAdvancedMinRows) {
  namespace w = widgets;
  // With these three values and the name, the setup window's OK is enabled from the start, so no
  // step has to type into it.
  StoreInRegistry("Sales", "OAuthMechanism", "0");
  StoreInRegistry("Sales", "KeyFilePath", "/keys/sa.json");
  StoreInRegistry("Sales", "Catalog", "stored-project");
  StoreInRegistry("Sales", "LargeResultsMinRows", "250000");
  testing::HeadlessDisplay display;
  // The click opens the options window from within the setup window, so the next step finds the
  // options window's controls and the last one the setup window's again.
  display.Then([&] {
    EXPECT_TRUE(testing::Click(display.Control(DriverForm::kAdvancedOptions)));
  });
  display.Then([&] {
    w::HWND box = display.Control(AdvanceOptions::kLargeResultsMinRows);
    EXPECT_EQ(w::GetWindowText(box), "250000");
    // Six backspaces remove the six digits of "250000" before the new number is typed.
    EXPECT_TRUE(testing::Type(box, "\b\b\b\b\b\b300000"));
    EXPECT_TRUE(testing::Click(display.Control(AdvanceOptions::kOk)));
  });
  display.Then(
      [&] { EXPECT_TRUE(testing::Click(display.Control(DriverForm::kOk))); });
  EXPECT_TRUE(Run(kConfigDsn, {"DSN=Sales"}, kDriver, kParent));
  auto stored = Stored("Sales");
  EXPECT_EQ(stored["LargeResultsMinRows"], "300000");
  EXPECT_EQ(stored["Catalog"], "stored-project");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
