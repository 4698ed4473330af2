// The process-wide logging set-up reading a private odbcinst.ini, and a data
// source read from a private odbc.ini, through the environment variables
// unixODBC uses. The variables are set before the first logging call of
// this test program.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ContainsRegex;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Prepares the files and environment once for the whole suite, because the process-wide instance
// loads its options a single time and would not notice files written later.
class DriverLoggingIniTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_dir_ = new testing::ScopedTempDir("driver_logging_ini_test_");
    dir_ = &temp_dir_->path();
    ASSERT_EQ(::mkdir((*dir_ + "/logs").c_str(), 0700), 0);
    // This test program stands in for the driver library.
    char self[PATH_MAX];
    ASSERT_NE(::realpath("/proc/self/exe", self), nullptr);
    std::ofstream(*dir_ + "/odbcinst.ini")
        << "[ODBC]\nTrace=No\n\n"
        << "[Tarnwell]\nDescription=test\nDriver=" << self << "\n"
        << "LogLevel=3\nLogPath=" << *dir_ << "/logs/\nLogFileSize=4\n";
    // The same data source is defined here and in user.ini with different catalogs, so the value
    // read back shows which file was used.
    std::ofstream(*dir_ + "/odbc.ini")
        << "[Sales]\nDriver=Tarnwell\nCatalog=system-project\n";
    std::ofstream(*dir_ + "/user.ini")
        << "[Sales]\nDriver=Tarnwell\nCatalog=user-project\n"
        << "DefaultDataset=ds\nQueryProperties=a=1, b=2\n";
    ::setenv("ODBCSYSINI", dir_->c_str(), 1);
    ::setenv("ODBCINI", (*dir_ + "/user.ini").c_str(), 1);
    ::unsetenv("ODBCINSTINI");
  }
  // dir_ points into temp_dir_ and must not be used after this.
  static void TearDownTestSuite() { delete temp_dir_; }
  static testing::ScopedTempDir* temp_dir_;
  static const std::string* dir_;
};
testing::ScopedTempDir* DriverLoggingIniTest::temp_dir_ = nullptr;
const std::string* DriverLoggingIniTest::dir_ = nullptr;

// Follows one message from the ini file to the disk: the section sets the level and path, the
// first call installs the sink, and the line is read back while the sink is still open.
TEST_F(DriverLoggingIniTest, DriverSectionTurnsOnTheLogFile) {
  EXPECT_TRUE(InitializeDriverLogging(false));
  TW_LOG(WARNING) << "hello from the driver";
  auto options = GetTraceOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->log_level(), 3);
  EXPECT_EQ(options->log_file_size(), 4);

  std::string name = *dir_ + "/logs/odbcdriverfortarnwell_0.log";
  // LogPath was configured with a trailing slash and is passed here without one; both must lead to
  // the same file name.
  EXPECT_EQ(MakeLogFileName(*dir_ + "/logs"), name);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(),
              ContainsRegex("\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:"
                            "[0-9]{2}\\] \\[WARNING\\] "
                            "\\[driver_logging_ini_test\\.cc:[0-9]+\\] hello "
                            "from the driver\n"));
  struct stat info;
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  // Only the owner may read or write the log file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The match is exact, so a key merged in from the system file would fail it. "user-project" shows
// that the file named by ODBCINI wins over odbc.ini in the ODBCSYSINI directory. The
// QueryProperties value contains "=" and a comma of its own and must come back whole, not cut at
// the second "=".
TEST_F(DriverLoggingIniTest, DataSourceIsReadWithAllItsKeys) {
  auto section = GetSectionWin(GetOdbcIniRegistryPath() + "\\Sales");
  ASSERT_TRUE(section.ok());
  EXPECT_THAT(**section,
              UnorderedElementsAre(Pair("Driver", "Tarnwell"),
                                   Pair("Catalog", "user-project"),
                                   Pair("DefaultDataset", "ds"),
                                   Pair("QueryProperties", "a=1, b=2")));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
