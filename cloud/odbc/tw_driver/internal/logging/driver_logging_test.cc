/*
 * Checks how a driver section becomes options, and how those options steer what reaches the log
 * file. The CreateTraceOptions tests pass configurations in directly and look only at the
 * resulting record. The DriverLoggingTest tests go through an in-memory registry and a temporary
 * directory, log real messages and read the file back. The minimum level and standard error
 * threshold are shared by the whole process, so tests that log set up their own state and the
 * fixture resets the level afterwards.
 */
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "testing/driver/in_memory_registry.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::InMemoryRegistry;

// The full state of the record after one load. Where a case sets nothing, the defaults show
// through: level 0, empty path, 50 files, size 2000 and 8 threads.
struct Expected {
  std::int32_t level;
  std::string path;
  std::int32_t file_count;
  std::int32_t file_size;
  std::size_t max_threads;
};

TEST(CreateTraceOptionsTest, AppliesTheDriverSection) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> section;
    Expected expected;
  };
  // Several rows need LogLevel 1 to prove anything: with the level off nothing is stored, and a
  // rejected value would look the same as an ignored one. In "bad sizes", 3000000000 does not fit
  // in 32 signed bits, so the count stays at 50.
  const Case kCases[] = {
      {"empty", {}, {0, "", 50, 2000, 8}},
      {"all", {{"LogLevel", "3"}, {"LogPath", "/l"}, {"LogFileCount", "5"},
               {"LogFileSize", "10"}, {"MaxThreads", "16"}},
       {3, "/l", 5, 10, 16}},
      {"level off stores nothing", {{"LogLevel", "0"}, {"MaxThreads", "16"}},
       {0, "", 50, 2000, 8}},
      {"empty level ignored", {{"LogLevel", ""}, {"LogPath", "/l"}},
       {0, "", 50, 2000, 8}},
      {"keys in any case", {{"loglevel", "2"}, {"MAXTHREADS", "4"}},
       {2, "", 50, 2000, 4}},
      {"trailing junk level keeps off", {{"LogLevel", "2abc"}},
       {0, "", 50, 2000, 8}},
      {"zero threads keep default", {{"LogLevel", "1"}, {"MaxThreads", "0"}},
       {1, "", 50, 2000, 8}},
      {"bad threads keep default", {{"LogLevel", "1"}, {"MaxThreads", "many"}},
       {1, "", 50, 2000, 8}},
      {"huge threads keep default",
       {{"LogLevel", "1"}, {"MaxThreads", "99999999999"}},
       {1, "", 50, 2000, 8}},
      {"bad sizes keep current",
       {{"LogLevel", "1"}, {"LogFileSize", "-1"}, {"LogFileCount", "3000000000"}},
       {1, "", 50, 2000, 8}},
      {"zero count keeps all", {{"LogLevel", "1"}, {"LogFileCount", "0"}},
       {1, "", 0, 2000, 8}},
  };
  InMemoryRegistry registry;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new instance for each case, since a record keeps its values from one load to the next.
    DriverLogging logging(&registry);
    auto configuration = std::make_shared<RegistryConfiguration>();
    (*configuration)["Driver"] =
        RegistrySection(c.section.begin(), c.section.end());
    auto result = logging.CreateTraceOptions(configuration);
    ASSERT_TRUE(result.ok());
    const TraceOptions& options = **result;
    EXPECT_EQ(options.log_level(), c.expected.level);
    EXPECT_EQ(options.log_path(), c.expected.path);
    EXPECT_EQ(options.log_file_count(), c.expected.file_count);
    EXPECT_EQ(options.log_file_size(), c.expected.file_size);
    EXPECT_EQ(options.max_threads(), c.expected.max_threads);
    // Compares pointers: the load must hand out the shared record, not a copy.
    EXPECT_EQ(logging.GetTraceOptions(), *result);
  }
}

TEST(CreateTraceOptionsTest, NullConfigurationFails) {
  InMemoryRegistry registry;
  DriverLogging logging(&registry);
  auto result = logging.CreateTraceOptions(nullptr);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.record()->message, "Invalid ODBC Driver Config");
}

// Loads twice on one instance, first with logging on and then with it off, and expects the same
// pointer both times.
TEST(CreateTraceOptionsTest, LaterLoadsChangeTheSameRecord) {
  InMemoryRegistry registry;
  DriverLogging logging(&registry);
  auto on = std::make_shared<RegistryConfiguration>();
  (*on)["Driver"] = {{"LogLevel", "3"}, {"MaxThreads", "12"}};
  auto off = std::make_shared<RegistryConfiguration>();
  (*off)["Driver"] = {{"LogLevel", "0"}};
  auto first = logging.CreateTraceOptions(on);
  auto second = logging.CreateTraceOptions(off);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, *second);
  // A level turned off in the section leaves the earlier positive one.
  EXPECT_EQ((*second)->log_level(), 3);
  // The second load works out the default of 8 threads, but with level 0 it stores none of its
  // values, so 12 remains.
  EXPECT_EQ((*second)->max_threads(), 12u);
}

// Gives each test its own registry, directory and, on first use, its own DriverLogging. Tests fill
// the registry before calling Logging().Initialize, because the options are loaded only once per
// instance.
class DriverLoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_key_ = GetDriverRegistryPath() + "\\Driver";
  }
  // The sink is destroyed before the members are, while its directory still exists. The level is
  // then lowered again because a test may have left the whole process silent.
  void TearDown() override {
    logging_.reset();
    twlog::SetMinLogLevel(0);
  }
  void Configure(const std::string& level) {
    registry_.SetValue(driver_key_, "LogLevel", level);
    registry_.SetValue(driver_key_, "LogPath", dir_);
  }
  // Created late, so a test can drop logging_ and get a fresh instance that loads the registry
  // again.
  DriverLogging& Logging() {
    if (!logging_) logging_ = std::make_unique<DriverLogging>(&registry_);
    return *logging_;
  }
  std::string FileName(int index) const {
    return FileLogSink::MakeLogFileName(dir_, index);
  }
  bool Exists(int index) const {
    struct stat info;
    return ::stat(FileName(index).c_str(), &info) == 0;
  }
  // A missing file gives an empty string, so a test that needs the file must check Exists as well.
  std::string Contents(int index) const {
    std::ifstream in(FileName(index));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void LogOneOfEach() {
    TW_LOG(INFO) << "info line";
    TW_LOG(WARNING) << "warning line";
    TW_LOG(ERROR) << "error line";
    TW_LOG(FATAL) << "fatal line";  // logged only; the process goes on
  }

  // Declared first because dir_ is initialised from it, and destroyed last, after everything that
  // uses the directory.
  testing::ScopedTempDir temp_dir_{"driver_logging_test_"};
  const std::string dir_ = temp_dir_.path();
  std::string driver_key_;
  InMemoryRegistry registry_;
  std::unique_ptr<DriverLogging> logging_;
};

// Level 4 is the special row: Initialize returns true and the file is created, but no severity
// passes, so it stays empty. Level 0 must not even create the file.
TEST_F(DriverLoggingTest, LevelSelectsTheSeverities) {
  struct Case {
    std::string level;
    bool info, warning, error;
    bool file;
  };
  const Case kCases[] = {
      {"1", false, false, true, true},
      {"2", false, true, true, true},
      {"3", true, true, true, true},
      {"4", false, false, false, true},
      {"0", false, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("LogLevel " + c.level);
    ::unlink(FileName(0).c_str());
    Configure(c.level);
    // Dropping the instance is what makes the new level count; the old one would go on using the
    // options it had loaded.
    logging_.reset();
    EXPECT_EQ(Logging().Initialize(false), c.level != "0");
    LogOneOfEach();
    ASSERT_EQ(Exists(0), c.file);
    std::string text = Contents(0);
    EXPECT_EQ(text.find("] [INFO] ") != std::string::npos, c.info);
    EXPECT_EQ(text.find("] [WARNING] ") != std::string::npos, c.warning);
    EXPECT_EQ(text.find("] [ERROR] ") != std::string::npos, c.error);
    // FATAL has no column of its own: it is expected exactly where ERROR is.
    EXPECT_EQ(text.find("] [FATAL] ") != std::string::npos, c.error);
    if (c.info) {
      EXPECT_THAT(text, HasSubstr("] [driver_logging_test.cc:"));
    }
  }
}

// A missing key is not a failure. The load succeeds with an empty section, so callers still get a
// record from which to read max_threads.
TEST_F(DriverLoggingTest, WithoutDriverKeyLoggingStaysOffWithDefaults) {
  EXPECT_FALSE(Logging().Initialize(false));
  auto options = Logging().GetTraceOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->max_threads(), 8u);
  EXPECT_EQ(options->log_level(), 0);
  LogOneOfEach();
  EXPECT_FALSE(Exists(0));
}

// The error from the first load is stored, so each later call meets it again: the update returns
// before it changes anything, and the second Initialize does not read the registry anew.
TEST_F(DriverLoggingTest, FailedLoadKeepsLoggingOffForGood) {
  registry_.FailListing(GetDriverRegistryPath(), 5);
  EXPECT_FALSE(Logging().Initialize(false));
  EXPECT_FALSE(Logging().GetDriverTraceOptions().ok());
  Logging().UpdateTraceOptions({3, dir_, {}, {}, {}});
  EXPECT_FALSE(Logging().Initialize(false));
  LogOneOfEach();
  EXPECT_FALSE(Exists(0));
}

TEST_F(DriverLoggingTest, UpdatesTurnLoggingOnAndOff) {
  EXPECT_FALSE(Logging().Initialize(false));
  // Held across the updates below; it shows their effect because they change this same record.
  auto options = Logging().GetTraceOptions();

  // Values other than the level are ignored while logging is off.
  Logging().UpdateTraceOptions({{}, dir_, {}, {}, 32});
  EXPECT_EQ(options->max_threads(), 8u);
  EXPECT_EQ(options->log_path(), "");

  // The level in the same change activates the record first, so the path and the 16 threads are
  // now accepted.
  Logging().UpdateTraceOptions({3, dir_, {}, {}, 16});
  EXPECT_TRUE(options->active());
  EXPECT_EQ(options->max_threads(), 16u);
  TW_LOG(INFO) << "while on";
  // Logging was turned on by the update alone, and Initialize must respect that although the
  // registry has no level.
  EXPECT_TRUE(Logging().Initialize(false));

  Logging().UpdateTraceOptions({0, {}, {}, {}, {}});
  EXPECT_FALSE(options->active());
  TW_LOG(ERROR) << "while off";
  EXPECT_FALSE(Logging().Initialize(false));

  std::string text = Contents(0);
  EXPECT_THAT(text, HasSubstr("while on"));
  EXPECT_THAT(text, Not(HasSubstr("while off")));
}

TEST_F(DriverLoggingTest, ZeroThreadsFromAConnectionAreIgnored) {
  Configure("3");
  ASSERT_TRUE(Logging().Initialize(false));
  // The change is not empty, so it passes the early return and is refused only at the check for a
  // positive thread count.
  Logging().UpdateTraceOptions({{}, {}, {}, {}, 0});
  EXPECT_EQ(Logging().GetTraceOptions()->max_threads(), 8u);
}

// Reapplying replaces the sink, but the file index stays at 0. The new sink must add to the
// existing file, or "first" would be lost.
TEST_F(DriverLoggingTest, ReapplyOpensTheCurrentFileAgain) {
  Configure("3");
  ASSERT_TRUE(Logging().Initialize(false));
  TW_LOG(INFO) << "first";
  ASSERT_TRUE(Logging().Initialize(true));
  TW_LOG(INFO) << "second";
  EXPECT_EQ(Logging().CurrentLogFileName(), FileName(0));
  EXPECT_EQ(Logging().MakeLogFileName(dir_), FileName(0));
  std::string text = Contents(0);
  EXPECT_THAT(text, HasSubstr("first"));
  EXPECT_THAT(text, HasSubstr("second"));
}

TEST_F(DriverLoggingTest, SecretsNeverReachTheLogFile) {
  Configure("3");
  ASSERT_TRUE(Logging().Initialize(false));
  // The rows cover different shapes: a plain value, a braced value with semicolons inside, two
  // similar keys, a JSON value, a piece with no key at all and a brace that is not closed. The
  // marker s3cr3t in each lets one search cover them all.
  const char* kStrings[] = {
      "DSN=d;PWD=s3cr3t-one;UID=me",
      "Driver=x;RefreshToken={s3cr3t-two;with;semicolons}",
      "ProxyPwd=s3cr3t-three;ProxyPwd_Enc=s3cr3t-four",
      "BYOID_CredentialSource={\"token\":\"s3cr3t-five\"}",
      "DSN=d;s3cr3t-six",
      "DSN=d;ClientSecret={s3cr3t-seven",
  };
  for (const char* text : kStrings) (void)ParseConnectionString(text);
  std::string log = Contents(0);
  // This guards the test itself: without it, a parser that logged nothing would also pass the
  // check below.
  EXPECT_THAT(log, HasSubstr("Received connection string: DSN=d;PWD=****;UID=me"));
  EXPECT_THAT(log, Not(HasSubstr("s3cr3t")));
}

TEST_F(DriverLoggingTest, NothingGoesToStandardError) {
  Configure("3");
  std::string capture = dir_ + "/stderr.txt";
  // Redirects the file descriptor and not a C++ stream, so output written by any route is caught.
  // The original is kept so that later test output appears again.
  int saved = ::dup(STDERR_FILENO);
  int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  twlog::SetStderrThreshold(0);  // a host setting that Initialize overrides
  Logging().Initialize(false);
  LogOneOfEach();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // The size is checked only after standard error has been restored, so a failure message is not
  // swallowed by the capture file.
  struct stat info;
  ASSERT_EQ(::stat(capture.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
