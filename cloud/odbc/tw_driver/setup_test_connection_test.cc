// The setup window's connection test: the settings check, the connection
// string, the number reader, the logging options it applies, and real
// connects through the driver's own frames to the local service fake.
#include "cloud/odbc/tw_driver/setup_test_connection.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "cloud/odbc/tw_driver/internal/logging/driver_logging.h"
#include "cloud/odbc/tw_driver/internal/setup/project_dataset_lists.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/e2e/odbc_e2e_harness.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::HasSubstr;

// Each row runs one mechanism and file path through the check and compares the message, the
// resulting number and the path left in the map.
TEST(ValidateAuthenticationSettings, Table) {
  struct Case {
    std::string mechanism;  // "<absent>" leaves the key out
    std::string key_file;
    std::string message;    // empty: accepted
    std::string number;
    std::string key_file_after;
  };
  // The "0" row shows that the number the check itself writes is not accepted as input; only the
  // three display names are.
  const Case cases[] = {
      {"<absent>", "/k", "OAuthMechanism is missing or empty.", "", "/k"},
      {"", "/k", "OAuthMechanism is missing or empty.", "", "/k"},
      {"Service Authentication", "", "KeyFilePath is missing or empty.", "", ""},
      {"Service Authentication", "/k", "", "0", "/k"},
      {"Application Default Credentials", "/k", "", "3", ""},
      {"External Account Authentication", "",
       "Config File Path is missing or empty.", "", ""},
      {"External Account Authentication", "/cfg", "", "4", "/cfg"},
      {"0", "/k",
       "OAuthMechanism must be 'Service Authentication', 'Application Default "
       "Credentials', or 'External Account Authentication'.",
       "", "/k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mechanism);
    DsnKeyMap map;
    if (c.mechanism != "<absent>") map["OAuthMechanism"] = c.mechanism;
    // An empty path leaves the key out altogether, so these rows cover the missing key and not
    // just an empty value.
    if (!c.key_file.empty()) map["KeyFilePath"] = c.key_file;
    auto record = ValidateAuthenticationSettings(map);
    EXPECT_EQ(record.message, c.message);
    // at() throws for a missing key, so this also proves that the check added `KeyFilePath` where
    // the row left it out.
    EXPECT_EQ(map.at("KeyFilePath"), c.key_file_after);
    if (c.message.empty()) {
      EXPECT_EQ(map.at("OAuthMechanism"), c.number);
    } else {
      EXPECT_EQ(record.sql_state, "HY000");
      EXPECT_EQ(record.row_number, -2);
    }
  }
}

// The password value contains ";KeyFilePath=", which would read back as a setting of its own if it
// were not braced. The certificate path covers a leading space and braces inside a value.
TEST(BuildConnectionString, ValuesReadBackWhole) {
  EXPECT_EQ(BuildConnectionString({}), "");
  const DsnKeyMap map = {{"Catalog", "proj"},
                         {"Description", ""},
                         {"ProxyPwd", "x;KeyFilePath=evil.json"},
                         {"TrustedCerts", " /certs/{a}.pem"}};
  const std::string text = BuildConnectionString(map);
  EXPECT_EQ(text.find("Description"), std::string::npos);
  auto parsed = ParseConnectionString(text);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->at("ProxyPwd"), "x;KeyFilePath=evil.json");
  EXPECT_EQ(parsed->at("TrustedCerts"), " /certs/{a}.pem");
  // Zero shows that the text after the semicolon stayed part of the password.
  EXPECT_EQ(parsed->count("KeyFilePath"), 0u);
  EXPECT_EQ(parsed->at("Catalog"), "proj");
}

TEST(ParseOptionalInt, Table) {
  // 7 is the fallback, so a row expecting 7 means the text was refused. "12ab" keeps its leading
  // 12, while "-" has no digit after the sign. The smallest value is written as -2147483647 - 1
  // because the literal 2147483648 does not fit a 32-bit int.
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  } const cases[] = {
      {"", 7},          {"12", 12},          {"  12", 12},
      {"-5", -5},       {"+8", 8},           {"12ab", 12},
      {"abc", 7},       {"-", 7},            {"2147483647", 2147483647},
      {"2147483648", 7}, {"-2147483648", -2147483647 - 1},
      {"99999999999999999999", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseOptionalInt(c.text, 7), c.expected);
  }
  // With no fallback value, unreadable text gives an empty optional, which is how the log file
  // count and size are read.
  EXPECT_EQ(ParseOptionalInt("x", std::nullopt), std::nullopt);
}

// Both calls end before any handle is allocated, so this test needs no service.
TEST(TestDsnConnection, NoMapAndInvalidSettings) {
  EXPECT_EQ(TestDsnConnection(nullptr, {}).message,
            "The provided section is null.");
  DsnKeyMap map = {{"OAuthMechanism", "Service Authentication"}};
  EXPECT_EQ(TestDsnConnection(&map, {}).message,
            "KeyFilePath is missing or empty.");
}

// Real connects against `tarnwell_fake`.
class TestConnectionOverFakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As ConfigDSN's export does before the window opens.
    InitializeDriverLogging(false);
    // The fake is started once and shared by the whole suite. The text from `Start` is kept so
    // that `SetUp` can fail each test with the reason when it is not empty.
    setup_ = new odbc_e2e::FakeSetup;
    failure_ = new std::string(
        setup_->Start("/tmp/tw_setup_test_XXXXXX", "project-demo"));
  }
  static void TearDownTestSuite() {
    EXPECT_TRUE(setup_->Stop());
    delete setup_;
    delete failure_;
  }
  void SetUp() override { ASSERT_EQ(*failure_, ""); }

  DsnKeyMap Settings() const {
    const auto& fake = setup_->endpoints;
    // Each call returns a new map, so a test can change entries without affecting the others. The
    // thread count of 12 differs from the default of 8, which lets a test tell an applied value
    // from the fallback.
    return DsnKeyMap{{"OAuthMechanism", "Service Authentication"},
                     {"KeyFilePath", fake.sa_key},
                     {"Catalog", "project-demo"},
                     {"TrustedCerts", fake.ca},
                     {"PrivateEndpointLinkUris", "TARNWELL=" + fake.https},
                     {"ProxyPwd", "typed-proxy-secret"},
                     {"MaxThreads", "12"}};
  }

  static odbc_e2e::FakeSetup* setup_;
  static std::string* failure_;
};

odbc_e2e::FakeSetup* TestConnectionOverFakeTest::setup_ = nullptr;
std::string* TestConnectionOverFakeTest::failure_ = nullptr;

TEST_F(TestConnectionOverFakeTest, ConnectsAndAppliesTheLoggingOptions) {
  // Starts before the first connect, so the password search at the end covers the log text of all
  // three attempts.
  testing::DriverLogCapture log;
  const std::string log_dir = setup_->dir + "/test-logs";
  // The log directory has to exist before the options name it, and ASSERT stops the test here if
  // it cannot be made.
  ASSERT_EQ(mkdir(log_dir.c_str(), 0700), 0);
  const DsnKeyMap logging_on = {{"LogLevel", "2"}, {"LogPath", log_dir}};
  DsnKeyMap settings = Settings();
  // One call covers the whole path: validation, logging options, connect, both version queries and
  // the freeing of the handles.
  auto record = TestDsnConnection(&settings, logging_on);
  EXPECT_TRUE(record.IsEmpty()) << record.sql_state << " " << record.message;
  auto options = GetTraceOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->log_level(), 2);
  // The options outlive the call that set them, so they can be read here after its handles are
  // gone.
  EXPECT_EQ(options->max_threads(), 12u);

  // A word is no thread count: the connect is refused, naming the key; the
  // logging options still count it as absent.
  settings["MaxThreads"] = "abc";
  auto refused = TestDsnConnection(&settings, logging_on);
  EXPECT_EQ(refused.sql_state, "HY024");
  EXPECT_NE(refused.message.find("Invalid value \"abc\" for MaxThreads"),
            std::string::npos)
      << refused.message;
  // The refused attempt still changed the options, because they are applied before the connect.
  // "abc" has no leading digit and so counts as 8, not as the 12 set earlier.
  EXPECT_EQ(GetTraceOptions()->max_threads(), 8u);
  // Back to a number, otherwise the next connect would be refused for this key and the log level
  // would not be what is tested.
  settings["MaxThreads"] = "8";

  // "x" as the level switches logging off.
  EXPECT_TRUE(
      TestDsnConnection(&settings, {{"LogLevel", "x"}, {"LogFileCount", "x"}})
          .IsEmpty());
  // "x" has no number to read, so the level falls back to 0 in place of the 2 applied before; the
  // unreadable file count does not fail the test either.
  EXPECT_EQ(GetTraceOptions()->log_level(), 0);
  EXPECT_EQ(log.AllText().find("typed-proxy-secret"), std::string::npos);
}

TEST_F(TestConnectionOverFakeTest, ARefusedKeyFileShowsTheDriversDiagnostic) {
  DsnKeyMap settings = Settings();
  // The settings check only asks that the path is not empty, so this one passes it and the failure
  // comes from the connect.
  settings["KeyFilePath"] = setup_->dir + "/no-such-key.json";
  auto record = TestDsnConnection(&settings, {});
  EXPECT_FALSE(record.IsEmpty());
  EXPECT_FALSE(record.sql_state.empty());
  // The prefix shows that the text came from the connection's diagnostic record, not from the
  // fixed message used when there is none.
  EXPECT_THAT(record.message, HasSubstr("[Korvel]"));
}

// The setup window's lists through the real service client.
TEST_F(TestConnectionOverFakeTest, ProjectAndDatasetListsFromTheFake) {
  // The setup values are shared by the whole process. Clearing them before and after keeps this
  // test independent of others and leaves no endpoint behind for them.
  ResetSetupValues();
  const auto& fake = setup_->endpoints;
  // Set before the fetches, which are not given the endpoint as an argument.
  SetupValues().advanced.PrivateEndpointLinkUris = "TARNWELL=" + fake.https;
  const ListContext context{fake.ca, false};
  auto projects = FetchProjectOrDatasetNames(
      "Catalog", fake.sa_key, "Service Authentication", "", context);
  ASSERT_TRUE(projects.ok()) << projects.record()->message;
  EXPECT_THAT(*projects, HasSubstr("demo-project;"));
  // The second fetch asks for the datasets of one project that the first list contained.
  auto datasets = FetchProjectOrDatasetNames(
      "DefaultDataset", fake.sa_key, "Service Authentication", "demo-project",
      context);
  ASSERT_TRUE(datasets.ok()) << datasets.record()->message;
  EXPECT_THAT(*datasets, HasSubstr("shop;"));
  // The project's name must not appear, so a project list returned by mistake would fail here.
  EXPECT_THAT(*datasets, ::testing::Not(HasSubstr("demo-project")));
  ResetSetupValues();
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
