/*
 * Runs the ini-backed registry against real files in a private directory tree. Each test writes
 * the files it needs, then looks either through ParseConfig and GetSectionWin, which take the
 * registry as their reader, or at the environment lookup directly. Files that a test does not
 * write are missing, and several expectations rest on that.
 */
#include "cloud/odbc/tw_driver/internal/platform/ini_registry.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// A private set of ini files: user odbc.ini, a system directory with
// odbc.ini and odbcinst.ini, and a stand-in for the driver library reached
// through a symbolic link.
class IniRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir((dir_ + "/sys").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir_ + "/lib").c_str(), 0700), 0);
    library_ = dir_ + "/lib/libtarnwellodbc.so";
    // The file must exist, even if empty, because canonical paths are resolved with realpath();
    // link.so then resolves to this same file.
    std::ofstream(library_) << "";
    ASSERT_EQ(::symlink(library_.c_str(), (dir_ + "/lib/link.so").c_str()), 0);
    locations_.user_odbc_ini = dir_ + "/user.ini";
    locations_.system_odbc_ini = dir_ + "/sys/odbc.ini";
    locations_.odbcinst_ini = dir_ + "/sys/odbcinst.ini";
    locations_.library_path = library_;
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
  IniRegistry Registry() const { return IniRegistry(locations_); }
  std::string Dsn(const std::string& name) const {
    return GetOdbcIniRegistryPath() + "\\" + name;
  }

  testing::ScopedTempDir temp_dir_{"ini_registry_test_"};
  // Initialized from temp_dir_, so it must stay declared after that member.
  const std::string dir_ = temp_dir_.path();
  std::string library_;
  IniFileLocations locations_;
};

TEST_F(IniRegistryTest, ReadsADataSourceWithAllItsKeys) {
  Write(locations_.system_odbc_ini,
        "[Sales]\n"
        "Driver=Tarnwell\n"
        "Catalog=my-project\n"
        "DefaultDataset=ds\n"
        "OAuthMechanism=0\n"
        "KeyFilePath=/keys/key.json\n"
        "QueryProperties=a=1, b=2\n"
        "MaxThreads=4\n"
        "Description=\n");
  // The lower-case name finds "[Sales]". The result is in key order, not file order: Description
  // is last in the file but third here. QueryProperties keeps its inner equals signs because the
  // line is split at the first one.
  auto section = GetSectionWin(Registry(), Dsn("sales"));
  ASSERT_TRUE(section.ok()) << section.record()->message;
  EXPECT_THAT(**section,
              ElementsAre(Pair("Catalog", "my-project"),
                          Pair("DefaultDataset", "ds"), Pair("Description", ""),
                          Pair("Driver", "Tarnwell"),
                          Pair("KeyFilePath", "/keys/key.json"),
                          Pair("MaxThreads", "4"), Pair("OAuthMechanism", "0"),
                          Pair("QueryProperties", "a=1, b=2")));
}

TEST_F(IniRegistryTest, UserDataSourcesComeBeforeSystemOnes) {
  Write(locations_.user_odbc_ini, "[Sales]\nCatalog=user\n[Mine]\nA=1\n");
  Write(locations_.system_odbc_ini, "[SALES]\nCatalog=system\n[Shared]\nB=2\n");
  auto config = ParseConfig(Registry(), GetOdbcIniRegistryPath());
  ASSERT_TRUE(config.ok());
  // Sales appears once, with the user's spelling and value, because the system's "[SALES]" differs
  // just in case. Shared comes from the system file, since the user's has no such section.
  EXPECT_THAT(**config,
              ElementsAre(Pair("Mine", ElementsAre(Pair("A", "1"))),
                          Pair("Sales", ElementsAre(Pair("Catalog", "user"))),
                          Pair("Shared", ElementsAre(Pair("B", "2")))));
  auto shared = GetSectionWin(Registry(), Dsn("Shared"));
  ASSERT_TRUE(shared.ok());
  EXPECT_THAT(**shared, ElementsAre(Pair("B", "2")));
}

TEST_F(IniRegistryTest, MissingFilesMeanNoDataSources) {
  auto config = ParseConfig(Registry(), GetOdbcIniRegistryPath());
  ASSERT_TRUE(config.ok());
  EXPECT_THAT(**config, IsEmpty());
  EXPECT_FALSE(GetSectionWin(Registry(), Dsn("Sales")).ok());
  // odbcinst.ini is missing as well, which yields an empty configuration rather than the error
  // that an unreadable file gives.
  auto driver = ParseConfig(Registry(), GetDriverRegistryPath());
  ASSERT_TRUE(driver.ok());
  EXPECT_THAT(**driver, IsEmpty());
}

TEST_F(IniRegistryTest, FindsTheDriverSectionByCanonicalLibraryPath) {
  Write(locations_.odbcinst_ini,
        "[Other]\nDriver=/usr/lib/other.so\nLogLevel=1\n"
        "[Tarnwell]\nDriver=" + dir_ + "/lib/link.so\n"
        "LogLevel=3\nLogPath=/var/log/tw\n");
  auto config = ParseConfig(Registry(), GetDriverRegistryPath());
  ASSERT_TRUE(config.ok());
  // link.so and the library differ as text but share a canonical path, so this section is chosen
  // over "[Other]". The value itself is returned as written, and the section appears under
  // "Driver" instead of "Tarnwell".
  EXPECT_THAT(**config,
              ElementsAre(Pair("Driver", ElementsAre(Pair("Driver", dir_ + "/lib/link.so"),
                                                     Pair("LogLevel", "3"),
                                                     Pair("LogPath", "/var/log/tw")))));
}

TEST_F(IniRegistryTest, FallsBackToTheSectionADataSourceNames) {
  Write(locations_.odbcinst_ini,
        "[Other]\nDriver=libother.so\nLogLevel=1\n"
        "[Tarnwell]\nDriver=libtarnwellodbc.so\nLogLevel=2\n");
  // The bare file name does not resolve to the library, so the path comparison fails, and with no
  // odbc.ini there is no data source to follow.
  auto before = ParseConfig(Registry(), GetDriverRegistryPath());
  ASSERT_TRUE(before.ok());
  EXPECT_THAT(**before, IsEmpty());

  // A data source of another driver does not lead to that driver's section.
  Write(locations_.system_odbc_ini,
        "[Foreign]\nDriver=Other\n[Sales]\nDriver=Tarnwell\n");
  auto after = ParseConfig(Registry(), GetDriverRegistryPath());
  ASSERT_TRUE(after.ok());
  ASSERT_EQ((*after)->count("Driver"), 1u);
  // Foreign leads to Other, whose libother.so is not our file name, so the search goes on to Sales
  // and from there to Tarnwell, which has LogLevel 2.
  EXPECT_EQ((*after)->at("Driver").at("LogLevel"), "2");
}

TEST_F(IniRegistryTest, UnreadableOdbcinstFailsTheLoad) {
  // A directory at this path can be opened but is not a regular file, so the reader reports
  // EISDIR, which is 21 on Linux.
  ASSERT_EQ(::mkdir(locations_.odbcinst_ini.c_str(), 0700), 0);
  auto config = ParseConfig(Registry(), GetDriverRegistryPath());
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.record()->message,
            "RegQueryInfoKey failed with error code: 21");
}

TEST_F(IniRegistryTest, LocatesFilesFromTheEnvironment) {
  ::setenv("ODBCINI", "/x/user.ini", 1);
  ::setenv("ODBCSYSINI", "/y/sys", 1);
  ::setenv("ODBCINSTINI", "inst.ini", 1);
  // The relative ODBCINSTINI value is joined to the system directory.
  IniFileLocations located = LocateIniFilesFromEnvironment();
  EXPECT_EQ(located.user_odbc_ini, "/x/user.ini");
  EXPECT_EQ(located.system_odbc_ini, "/y/sys/odbc.ini");
  EXPECT_EQ(located.odbcinst_ini, "/y/sys/inst.ini");
  EXPECT_FALSE(located.library_path.empty());

  ::unsetenv("ODBCINI");
  ::unsetenv("ODBCSYSINI");
  ::unsetenv("ODBCINSTINI");
  ::setenv("HOME", "/home/someone", 1);
  // HOME is set, so the password database is not consulted.
  located = LocateIniFilesFromEnvironment();
  EXPECT_EQ(located.user_odbc_ini, "/home/someone/.odbc.ini");
  EXPECT_EQ(located.system_odbc_ini, "/etc/odbc.ini");
  EXPECT_EQ(located.odbcinst_ini, "/etc/odbcinst.ini");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
