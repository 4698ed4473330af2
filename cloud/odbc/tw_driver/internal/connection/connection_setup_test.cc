// ConnectionHandle::SetUp: key maps to settings, one table per field kind,
// and what a second set-up of the same handle keeps.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/client/scoped_environment.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::korvel::cloud::testing_util::ScopedEnvironment;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

DsnConfiguration SetUpWith(ConnectionKeyMap keys) {
  ConnectionHandle handle(nullptr);
  handle.SetUp(keys, "dsn");
  return handle.GetDsnConfiguration();
}

TEST(ConnectionSetUpTest, EmptyMapGivesDefaultsAndNamesEveryKey) {
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap keys;
  handle.SetUp(keys, "Lager");
  DsnConfiguration c = handle.GetDsnConfiguration();
  EXPECT_EQ(c.DsnName, "Lager");
  EXPECT_TRUE(c.UseQueryCache);
  EXPECT_TRUE(c.UseDefaultLargeResultsDataset);
  EXPECT_EQ(c.MaxThreads, 8);
  EXPECT_EQ(c.MaxRetries, 6);
  EXPECT_EQ(c.RowsFetchedPerBlock, 100000u);
  EXPECT_EQ(c.DefaultStringColumnLength, 16384u);
  EXPECT_EQ(c.MaximumBytesBilled, 0);
  EXPECT_EQ(c.LargeResultsDatasetId, "_twodbc_temp_tables");
  EXPECT_EQ(c.LargeResultsTempTableExpirationTime, "3600000");
  EXPECT_EQ(c.ByoidSubjectTokenType,
            "urn:ietf:params:oauth:token-type:id_token");
  EXPECT_EQ(c.ByoidTokenUrl, DsnConfiguration().ByoidTokenUrl);
  EXPECT_FALSE(c.ByoidTokenUrl.empty());
  EXPECT_FALSE(c.UseLegacySql || c.EnableSession || c.EnableKIR ||
               c.UseSystemTrustStore || c.FilterTablesOnDefaultDataset ||
               c.IgnoreTransactions || c.JobCreationMode ||
               c.AllowHtapiForLargeResults);
  for (const char* key :
       {"DESCRIPTION", "DRIVER", "CATALOG", "QUOTAPROJECTID", "DEFAULTDATASET",
        "KEYFILEPATH", "OAUTHMECHANISM", "LISTPROJECTSPARENT", "KMSKEYNAME",
        "TRUSTEDCERTS", "EMAIL", "REFRESHTOKEN", "MAXTHREADS", "MAXRETRIES",
        "SQLDIALECT", "JOBCREATIONMODE", "ENABLESESSION", "USEQUERYCACHE",
        "FILTERTABLESONDEFAULTDATASET", "IGNORETRANSACTIONS",
        "SESSIONLOCATION", "QUERYPROPERTIES", "ROWSFETCHEDPERBLOCK",
        "DEFAULTSTRINGCOLUMNLENGTH", "MAXIMUMBYTESBILLED",
        "USEDEFAULTLARGERESULTSDATASET", "LARGERESULTSDATASETID",
        "ALLOWHTAPIFORLARGERESULTS", "LARGERESULTSTEMPTABLEEXPIRATIONTIME",
        "BYOID_AUDIENCEURL", "BYOID_CREDENTIALSOURCE", "BYOID_POOLUSERPROJECT",
        "BYOID_SUBJECTTOKENTYPE", "BYOID_TOKENURL", "PROXYHOST", "PROXYPORT",
        "PROXYUID", "PROXYPWD", "PROXYPWD_ENC", "ADDITIONALPROJECTS",
        "ALLOWEDPROJECTS", "PRIVATEENDPOINTLINKURIS", "ENABLEKIR",
        "UNIVERSEDOMAIN", "SERVICEACCOUNTIMPERSONATIONEMAIL",
        "PARTNERTOKEN"}) {
    ASSERT_EQ(keys.count(key), 1u) << key;
    EXPECT_EQ(keys[key], "") << key;
  }
  EXPECT_EQ(keys.count("USESYSTEMTRUSTSTORE"), 0u);
  EXPECT_EQ(handle.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "");
}

TEST(ConnectionSetUpTest, TextsAreTakenAsTheyStand) {
  DsnConfiguration c = SetUpWith({{"CATALOG", " Pr\xc3\xb8ject "},
                                  {"KEYFILEPATH", "/keys/a b.json"},
                                  {"OAUTHMECHANISM", " 0x"},
                                  {"PROXYHOST", "proxy"},
                                  {"PROXYPORT", "3128"},
                                  {"PROXYUID", "me"},
                                  {"LARGERESULTSDATASETID", "tmp"},
                                  {"BYOID_SUBJECTTOKENTYPE", "t"},
                                  {"BYOID_TOKENURL", "https://sts.test/"}});
  EXPECT_EQ(c.Catalog, " Pr\xc3\xb8ject ");
  EXPECT_EQ(c.KeyFilePath, "/keys/a b.json");
  EXPECT_EQ(c.OAuthMechanism, " 0x");
  EXPECT_EQ(c.Proxy.Host, "proxy");
  EXPECT_EQ(c.Proxy.Port, "3128");
  EXPECT_EQ(c.Proxy.Uid, "me");
  EXPECT_EQ(c.LargeResultsDatasetId, "tmp");
  EXPECT_EQ(c.ByoidSubjectTokenType, "t");
  EXPECT_EQ(c.ByoidTokenUrl, "https://sts.test/");
}

struct FlagCase {
  const char* key;
  const char* value;
  bool DsnConfiguration::*field;
  bool expected;
};

TEST(ConnectionSetUpTest, FlagsFollowTheirOwnRules) {
  const FlagCase cases[] = {
      {"SQLDIALECT", "0", &DsnConfiguration::UseLegacySql, true},
      {"SQLDIALECT", "1", &DsnConfiguration::UseLegacySql, false},
      {"SQLDIALECT", "LegacySQL", &DsnConfiguration::UseLegacySql, false},
      {"ENABLESESSION", "false", &DsnConfiguration::EnableSession, true},
      {"ENABLESESSION", "0", &DsnConfiguration::EnableSession, false},
      {"FILTERTABLESONDEFAULTDATASET", "false",
       &DsnConfiguration::FilterTablesOnDefaultDataset, false},
      {"FILTERTABLESONDEFAULTDATASET", "yes",
       &DsnConfiguration::FilterTablesOnDefaultDataset, true},
      {"USEQUERYCACHE", "FALSE", &DsnConfiguration::UseQueryCache, true},
      {"USEQUERYCACHE", "false", &DsnConfiguration::UseQueryCache, false},
      {"USEQUERYCACHE", "0", &DsnConfiguration::UseQueryCache, false},
      {"ENABLEKIR", "TRUE", &DsnConfiguration::EnableKIR, false},
      {"ENABLEKIR", "true", &DsnConfiguration::EnableKIR, true},
      {"ENABLEKIR", "1", &DsnConfiguration::EnableKIR, true},
      {"IGNORETRANSACTIONS", "1", &DsnConfiguration::IgnoreTransactions, true},
      {"IGNORETRANSACTIONS", "true", &DsnConfiguration::IgnoreTransactions,
       false},
      {"JOBCREATIONMODE", "1", &DsnConfiguration::JobCreationMode, true},
      {"USEDEFAULTLARGERESULTSDATASET", "0",
       &DsnConfiguration::UseDefaultLargeResultsDataset, false},
      {"USEDEFAULTLARGERESULTSDATASET", "false",
       &DsnConfiguration::UseDefaultLargeResultsDataset, true},
      {"ALLOWHTAPIFORLARGERESULTS", "1",
       &DsnConfiguration::AllowHtapiForLargeResults, true},
      {"USESYSTEMTRUSTSTORE", " -3x", &DsnConfiguration::UseSystemTrustStore,
       true},
      {"USESYSTEMTRUSTSTORE", "0", &DsnConfiguration::UseSystemTrustStore,
       false},
  };
  for (const FlagCase& c : cases) {
    DsnConfiguration set = SetUpWith({{c.key, c.value}});
    EXPECT_EQ(set.*(c.field), c.expected) << c.key << "=" << c.value;
  }
}

struct NumberCase {
  const char* key;
  const char* value;
  std::int64_t expected;
  bool warned;  // a WARNING naming the key
  bool error_logged;
};

std::int64_t NumberOf(const DsnConfiguration& c, const std::string& key) {
  if (key == "MAXTHREADS") return c.MaxThreads;
  if (key == "MAXRETRIES") return c.MaxRetries;
  if (key == "ROWSFETCHEDPERBLOCK") return c.RowsFetchedPerBlock;
  if (key == "DEFAULTSTRINGCOLUMNLENGTH") return c.DefaultStringColumnLength;
  if (key == "MAXIMUMBYTESBILLED") return c.MaximumBytesBilled;
  if (key == "USESYSTEMTRUSTSTORE") return c.UseSystemTrustStore ? 1 : 0;
  return -1;
}

TEST(ConnectionSetUpTest, NumbersParseOrCountAsAbsent) {
  const NumberCase cases[] = {
      {"MAXTHREADS", "12abc", 12, false, false},
      {"MAXTHREADS", "  +7", 7, false, false},
      {"MAXTHREADS", "lots", 8, true, false},
      {"MAXTHREADS", "-1", 8, true, false},
      {"MAXTHREADS", "99999999999999999999", 8, true, false},
      {"MAXRETRIES", "3", 3, false, false},
      {"MAXRETRIES", "4294967297", 6, true, false},
      {"USESYSTEMTRUSTSTORE", "true", 0, true, false},
      {"ROWSFETCHEDPERBLOCK", "500", 500, false, false},
      {"ROWSFETCHEDPERBLOCK", "500x", 100000, false, false},
      {"ROWSFETCHEDPERBLOCK", "4294967296", 100000, false, false},
      {"DEFAULTSTRINGCOLUMNLENGTH", "4294967295", 4294967295LL, false, false},
      {"DEFAULTSTRINGCOLUMNLENGTH", " 10", 16384, false, false},
      {"MAXIMUMBYTESBILLED", "1000000", 1000000, false, false},
      {"MAXIMUMBYTESBILLED", "-5", 0, false, true},
  };
  for (const NumberCase& c : cases) {
    testing::DriverLogCapture log;
    DsnConfiguration set = SetUpWith({{c.key, c.value}});
    EXPECT_EQ(NumberOf(set, c.key), c.expected) << c.key << "=" << c.value;
    bool warned = false;
    for (const std::string& line : log.Texts(twlog::LogSeverity::kWarning)) {
      warned = warned || line.find(c.key) != std::string::npos;
    }
    EXPECT_EQ(warned, c.warned) << c.key << "=" << c.value;
    std::vector<std::string> errors = log.Texts(twlog::LogSeverity::kError);
    bool ignoring = false;
    for (const std::string& line : errors) {
      ignoring = ignoring ||
                 line == std::string("ConnectionHandle:: Ignoring invalid "
                                     "MaximumBytesBilled value: ") +
                             c.value;
    }
    EXPECT_EQ(ignoring, c.error_logged) << c.key << "=" << c.value;
  }
}

TEST(ConnectionSetUpTest, QueryPropertiesReplaceOnlyWhenTheyParse) {
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap keys{{"QUERYPROPERTIES", "a=1,b=2"}};
  handle.SetUp(keys, "");
  EXPECT_EQ(handle.dsn_configuration.QueryProperties.size(), 2u);
  keys = {{"QUERYPROPERTIES", "=,="}};
  handle.SetUp(keys, "");
  EXPECT_EQ(handle.dsn_configuration.QueryProperties.size(), 2u);
}

class ProxyPasswordTest : public ::testing::Test {
 protected:
  ProxyPasswordTest()
      : home_("conn-setup"),
        home_env_("HOME", home_.path()),
        config_env_("XDG_CONFIG_HOME", home_.path() + "/config") {}

  testing::ScopedTempDir home_;
  ScopedEnvironment home_env_;
  ScopedEnvironment config_env_;
};

TEST_F(ProxyPasswordTest, PlainPasswordWinsAndTheStoredOneOpens) {
  auto stored = EncryptPassword("s3cret-proxy");
  ASSERT_TRUE(stored.ok());
  std::string altered = *stored;
  altered[altered.size() - 1] = altered.back() == 'A' ? 'B' : 'A';

  struct Case {
    const char* name;
    ConnectionKeyMap keys;
    std::string expected;
    bool warned;
  };
  const Case cases[] = {
      {"plain over stored", {{"PROXYPWD", "plain"}, {"PROXYPWD_ENC", *stored}},
       "plain", false},
      {"stored only", {{"PROXYPWD_ENC", *stored}}, "s3cret-proxy", false},
      {"altered", {{"PROXYPWD_ENC", altered}}, "", true},
      {"not hexadecimal", {{"PROXYPWD_ENC", "zz"}}, "", true},
  };
  for (const Case& c : cases) {
    testing::DriverLogCapture log;
    DsnConfiguration set = SetUpWith(c.keys);
    EXPECT_EQ(set.Proxy.Pwd, c.expected) << c.name;
    EXPECT_EQ(log.Texts(twlog::LogSeverity::kWarning).empty(), !c.warned)
        << c.name;
    EXPECT_THAT(log.AllText(), Not(HasSubstr(*stored))) << c.name;
    EXPECT_THAT(log.AllText(), Not(HasSubstr(altered))) << c.name;
  }
}

TEST(ConnectionSetUpTest, IntegerKeysWithoutANumberRefuseTheConnect) {
  struct Case {
    const char* key;
    const char* value;
    std::string refusal;  // its start; empty when the connect goes on
  };
  const Case kCases[] = {
      {"OAUTHMECHANISM", "abc",
       "OAuthMechanism must be a number, but its value is \"abc\"; valid "
       "values: 0 (service account key file), 1 (user account), 3 "
       "(application default credentials) or 4 (external account)"},
      {"OAUTHMECHANISM", " ", "OAuthMechanism must be a number"},
      {"OAUTHMECHANISM", "-x", "OAuthMechanism must be a number"},
      {"MAXTHREADS", "lots",
       "MaxThreads must be a number, but its value is \"lots\"; valid "
       "values: a whole number from 0 to 2147483647 (default 8)"},
      {"MAXRETRIES", "six", "MaxRetries must be a number"},
      // Numbers, even out of range or with text after them, and absent
      // values keep their own rules.
      {"OAUTHMECHANISM", "1", ""},
      {"OAUTHMECHANISM", " 0x", ""},
      {"OAUTHMECHANISM", "", ""},
      {"MAXTHREADS", "-1", ""},
      {"MAXTHREADS", "12abc", ""},
      {"MAXRETRIES", "99999999999999999999", ""},
      {"ROWSFETCHEDPERBLOCK", "many", ""},
      {"USESYSTEMTRUSTSTORE", "true", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ConnectionHandle handle(nullptr);
    ConnectionKeyMap keys{{c.key, c.value}};
    handle.SetUp(keys, "dsn");
    if (c.refusal.empty()) {
      EXPECT_EQ(handle.setup_refusal, "");
      continue;
    }
    EXPECT_THAT(handle.setup_refusal, ::testing::StartsWith(c.refusal));
    const auto connected =
        handle.Connect(odbc_tarnwell_client_interface::AuthenticationSettings{});
    EXPECT_EQ(connected.sql_state, "HY024");
    EXPECT_EQ(connected.message, handle.setup_refusal);
    EXPECT_FALSE(handle.connected);
    // A later set-up with good keys clears it.
    ConnectionKeyMap good;
    handle.SetUp(good, "dsn");
    EXPECT_EQ(handle.setup_refusal, "");
  }
}

TEST(ConnectionSetUpTest, ASecondSetUpKeepsConditionalFieldsAndTheCatalog) {
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap first{{"ROWSFETCHEDPERBLOCK", "42"}, {"CATALOG", "one"},
                         {"MAXTHREADS", "3"}};
  handle.SetUp(first, "");
  ConnectionKeyMap second{{"CATALOG", "two"}};
  handle.SetUp(second, "");
  EXPECT_EQ(handle.dsn_configuration.RowsFetchedPerBlock, 42u);
  EXPECT_EQ(handle.dsn_configuration.MaxThreads, 8);  // overwritten
  EXPECT_EQ(handle.dsn_configuration.Catalog, "two");
  EXPECT_EQ(handle.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "one");

  ConnectionHandle preset(nullptr);
  preset.string_attributes[SQL_ATTR_CURRENT_CATALOG] = "mine";
  ConnectionKeyMap keys{{"CATALOG", "theirs"}};
  preset.SetUp(keys, "");
  EXPECT_EQ(preset.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "mine");

  ConnectionHandle blank(nullptr);
  ConnectionKeyMap none;
  blank.SetUp(none, "");
  ConnectionKeyMap later{{"CATALOG", "later"}};
  blank.SetUp(later, "");
  EXPECT_EQ(blank.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
