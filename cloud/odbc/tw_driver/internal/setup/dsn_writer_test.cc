#include "cloud/odbc/tw_driver/internal/setup/dsn_writer.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "testing/driver/fake_odbc_installer.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeOdbcInstaller;

DsnKeyMap FullKeyMap() {
  DsnKeyMap map;
  for (const std::string& key : DsnKeyNames()) map[key] = "value of " + key;
  return map;
}

TEST(WriteDsnKeysTest, WritesEveryKeyInOrderAndNamesTheRefused) {
  FakeOdbcInstaller installer;
  installer.RefuseEntry("MaxThreads");
  auto refused = WriteDsnKeys(installer, "Sales", FullKeyMap());
  ASSERT_TRUE(refused.ok());
  EXPECT_THAT(*refused, ElementsAre("MaxThreads"));
  EXPECT_THAT(installer.WrittenEntries(), ElementsAreArray(DsnKeyNames()));
  for (const auto& call : installer.calls()) {
    EXPECT_EQ(call.section, "Sales");
    EXPECT_EQ(call.file_name, "ODBC.INI");
  }
  EXPECT_EQ(installer.Section("ODBC.INI", "Sales").size(), 36u);
}

struct IniTextCase {
  const char* name;
  std::string section;
  std::string key;
  std::string value;
  const char* message;  // empty: accepted
};

class CheckIniTextTest : public ::testing::TestWithParam<IniTextCase> {};

TEST_P(CheckIniTextTest, RefusesTextThatWouldAddLines) {
  FakeOdbcInstaller installer;
  DsnKeyMap map{{"Catalog", "p"}, {GetParam().key, GetParam().value}};
  auto refused = WriteDsnKeys(installer, GetParam().section, map);
  if (std::string(GetParam().message).empty()) {
    EXPECT_TRUE(refused.ok());
    EXPECT_EQ(installer.calls().size(), 2u);
    return;
  }
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.record_or_success().sql_state, "HY000");
  EXPECT_EQ(refused.record_or_success().message, GetParam().message);
  EXPECT_TRUE(installer.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckIniTextTest,
    ::testing::Values(
        IniTextCase{"Plain", "Sales EU", "Description", "a = b ; [c]", ""},
        IniTextCase{"NewlineInValue", "Sales", "Description",
                    "x\nDriver=/tmp/evil.so",
                    "The value of Description cannot hold a line break"},
        IniTextCase{"CarriageReturnInValue", "Sales", "LogPath", "x\ry",
                    "The value of LogPath cannot hold a line break"},
        IniTextCase{"BracketInName", "Sales]", "Description", "x",
                    "The data source name cannot hold \"[\", \"]\" or a line "
                    "break"},
        IniTextCase{"OpenBracketInName", "[Sales", "Description", "x",
                    "The data source name cannot hold \"[\", \"]\" or a line "
                    "break"},
        IniTextCase{"NewlineInName", "Sales\n", "Description", "x",
                    "The data source name cannot hold \"[\", \"]\" or a line "
                    "break"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files under a private directory, unixODBC pointed at them, and this test
// program registered as the driver.
class IniFilesTest : public ::testing::Test {
 protected:
  IniFilesTest() : temp_("dsn_writer_test_") {}

  void SetUp() override {
    dir_ = temp_.path();
    char self[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
    self_ = self;
    Save("ODBCINI", dir_ + "/user.ini");
    Save("ODBCSYSINI", dir_);
    Save("ODBCINSTINI", "odbcinst.ini");
    Save("HOME", dir_);
    std::ofstream(dir_ + "/user.ini") << "";
    std::ofstream(dir_ + "/odbc.ini") << "";
  }
  void TearDown() override {
    for (const auto& saved : saved_) {
      if (saved.second) {
        ::setenv(saved.first.c_str(), saved.second->c_str(), 1);
      } else {
        ::unsetenv(saved.first.c_str());
      }
    }
  }

  void Save(const std::string& name, const std::string& value) {
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old)
                                             : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void RegisterDriver() {
    std::ofstream(dir_ + "/odbcinst.ini")
        << "[ODBC]\nTrace=No\n\n[Tarnwell Test]\nDriver=" << self_ << "\n";
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::ScopedTempDir temp_;
  std::string dir_;
  std::string self_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(IniFilesTest, DataSourceKeysReadBackThroughTheRegistryReader) {
  RegisterDriver();
  DsnKeyMap map = FullKeyMap();
  // The longest value the installer keeps whole for this key.
  map["Description"] = std::string(kMaxIniLineLength - 12, 'd');
  map["ProxyPwd"] = "";
  auto refused = WriteDsnKeys(SystemOdbcInstaller(), "Sales", map);
  ASSERT_TRUE(refused.ok()) << refused.record_or_success().message;
  EXPECT_TRUE(refused->empty());
  // A further write makes the installer read and rewrite the whole file.
  ASSERT_TRUE(WriteDsnKeys(SystemOdbcInstaller(), "Sales",
                           {{"Catalog", "value of Catalog"}})
                  .ok());
  auto section = GetSectionWin(GetOdbcIniRegistryPath() + "\\Sales");
  ASSERT_TRUE(section.ok()) << section.record_or_success().message;
  DsnKeyMap read_back((*section)->begin(), (*section)->end());
  if (read_back.count("ProxyPwd") == 0) read_back["ProxyPwd"] = "";
  EXPECT_EQ(read_back, map);
}

TEST_F(IniFilesTest, DriverSectionReadBackByTheTraceOptionLoader) {
  RegisterDriver();
  ASSERT_EQ(::mkdir((dir_ + "/logs").c_str(), 0700), 0);
  DsnKeyMap logging{{"LogFileCount", "7"},
                    {"LogFileSize", "30"},
                    {"LogLevel", "2"},
                    {"LogPath", dir_ + "/logs"}};
  auto record = SaveDriverSection(logging);
  EXPECT_TRUE(record.IsEmpty()) << record.message;
  EXPECT_THAT(Read("odbcinst.ini"),
              ::testing::HasSubstr("Driver=" + self_));
  DriverLogging driver_logging(&DefaultRegistryReader());
  auto options = driver_logging.LoadTraceOptions(GetDriverRegistryPath());
  ASSERT_TRUE(options.ok()) << options.record_or_success().message;
  EXPECT_EQ((*options)->log_level(), 2);
  EXPECT_EQ((*options)->log_file_count(), 7);
  EXPECT_EQ((*options)->log_file_size(), 30);
}

struct UnwritableCase {
  const char* name;
  bool register_driver;
  std::string dsn;
  DsnKeyMap map;
  const char* message;
};

class UnwritableTest : public IniFilesTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTest, RecordAndFilesUnchanged) {
  if (GetParam().register_driver) RegisterDriver();
  const std::string odbcinst_before = Read("odbcinst.ini");
  const std::string user_before = Read("user.ini");
  odbc_internal::StatusRecord record;
  if (GetParam().dsn.empty()) {
    record = SaveDriverSection(GetParam().map);
  } else {
    auto refused =
        WriteDsnKeys(SystemOdbcInstaller(), GetParam().dsn, GetParam().map);
    ASSERT_FALSE(refused.ok());
    record = refused.record_or_success();
  }
  EXPECT_EQ(record.sql_state, "HY000");
  EXPECT_EQ(record.message, GetParam().message);
  EXPECT_EQ(Read("odbcinst.ini"), odbcinst_before);
  EXPECT_EQ(Read("user.ini"), user_before);
  EXPECT_EQ(Read("odbc.ini"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTest,
    ::testing::Values(
        UnwritableCase{"NoDriverSection", false, "", {{"LogLevel", "1"}},
                       "Failed to create or open registry key for DSN"},
        UnwritableCase{"LineBreakInLogPath", true, "",
                       {{"LogLevel", "1"}, {"LogPath", "/x\r\nDriver=/e.so"}},
                       "The value of LogPath cannot hold a line break"},
        UnwritableCase{"LineBreakInDsnValue", true, "Sales",
                       {{"Catalog", "p\nDriver=/e.so"}},
                       "The value of Catalog cannot hold a line break"},
        UnwritableCase{"ValueTooLongToKeepWhole", true, "Sales",
                       {{"Catalog", "p"}, {"Description", std::string(3000, 'd')}},
                       "The value of Description is too long: at most 987 "
                       "characters can be stored"},
        UnwritableCase{"BracketInDsnName", true, "Sales]\n[Other",
                       {{"Catalog", "p"}},
                       "The data source name cannot hold \"[\", \"]\" or a "
                       "line break"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteRegistrySectionTest, ARefusedValueStopsAfterTheKeysBeforeIt) {
  testing::ScopedTempDir temp("dsn_writer_fake_");
  char self[PATH_MAX];
  ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
  std::ofstream(temp.path() + "/odbcinst.ini")
      << "[Tarnwell Test]\nDriver=" << self << "\n";
  IniFileLocations locations;
  locations.odbcinst_ini = temp.path() + "/odbcinst.ini";
  locations.user_odbc_ini = temp.path() + "/user.ini";
  locations.system_odbc_ini = temp.path() + "/odbc.ini";
  locations.library_path = self;
  FakeOdbcInstaller installer;
  installer.RefuseEntry("LogLevel");
  auto record = SaveDriverSection(installer, locations,
                                  {{"LogFileCount", "50"},
                                   {"LogFileSize", "2000"},
                                   {"LogLevel", "0"},
                                   {"LogPath", ""}});
  EXPECT_EQ(record.sql_state, "HY000");
  EXPECT_EQ(record.message, "Failed to set LogLevel value");
  EXPECT_THAT(installer.WrittenEntries(),
              ElementsAre("LogFileCount", "LogFileSize", "LogLevel"));
  EXPECT_EQ(installer.calls().front().section, "Tarnwell Test");
  EXPECT_EQ(installer.calls().front().file_name, "ODBCINST.INI");
  EXPECT_EQ(installer.Section("ODBCINST.INI", "Tarnwell Test").size(), 2u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
