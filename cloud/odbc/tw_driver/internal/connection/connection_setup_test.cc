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

// Takes the map by value because `SetUp` writes to it: each key it looks up with `[]` is left
// there. The handle is new on each call, so nothing carries over from an earlier set-up, and it is
// gone on return. Tests that look at `setup_refusal` or `string_attributes` therefore build their
// own handle.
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
  // `MaxThreads` and `MaxRetries` are assigned on every set-up, so these defaults come from their
  // `IntegerSetting` entries.
  EXPECT_EQ(c.MaxThreads, 8);
  EXPECT_EQ(c.MaxRetries, 6);
  // `SetUp` assigns this field, `DefaultStringColumnLength`, `MaximumBytesBilled` and
  // `UseQueryCache` only when their key has text. With an empty map the values checked here are
  // the initial ones of `DsnConfiguration`, which have to agree with the defaults that refusal
  // messages quote.
  EXPECT_EQ(c.RowsFetchedPerBlock, 100000u);
  EXPECT_EQ(c.DefaultStringColumnLength, 16384u);
  EXPECT_EQ(c.MaximumBytesBilled, 0);
  EXPECT_EQ(c.LargeResultsDatasetId, "_twodbc_temp_tables");
  EXPECT_EQ(c.LargeResultsTempTableExpirationTime, "3600000");
  EXPECT_EQ(c.ByoidSubjectTokenType,
            "urn:ietf:params:oauth:token-type:id_token");
  // `SetUp` fills an empty token URL from a constant while a new `DsnConfiguration` brings its own
  // value; the two must match. The next line rules out that they match by both being empty.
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
    // The count has to come before `keys[key]`, since `[]` would insert a missing key and make it
    // look as if `SetUp` had named it.
    ASSERT_EQ(keys.count(key), 1u) << key;
    EXPECT_EQ(keys[key], "") << key;
  }
  // `SetUp` tests for this key with `count` before reading it, so an absent one stays absent.
  EXPECT_EQ(keys.count("USESYSTEMTRUSTSTORE"), 0u);
  // The catalog attribute is stored even when the catalog is empty, which is why `at` finds it
  // here.
  EXPECT_EQ(handle.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "");
}

// Spaces and non-ASCII bytes survive because texts are copied without trimming. `OAuthMechanism`
// keeps " 0x" even though the same value is refused as a choice: the field holds the raw text and
// the check runs beside it. The proxy port likewise stays text and is only checked as a number.
// The last three rows show given values taking the place of the built-in defaults.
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

// The pointer to member lets a table row name the setting it expects to change; the loop reads it
// with `set.*(c.field)`.
struct FlagCase {
  const char* key;
  const char* value;
  bool DsnConfiguration::*field;
  bool expected;
};

// Each boolean key takes 1, 0, true and false in any letter case with
// their plain meaning; SQLDialect takes 0 (LegacySQL) and 1 (KorvelSQL).
TEST(ConnectionSetUpTest, BooleansMeanWhatTheySay) {
  const struct {
    const char* key;
    bool DsnConfiguration::*field;
  } kBooleans[] = {
      {"ENABLESESSION", &DsnConfiguration::EnableSession},
      {"FILTERTABLESONDEFAULTDATASET",
       &DsnConfiguration::FilterTablesOnDefaultDataset},
      {"USEQUERYCACHE", &DsnConfiguration::UseQueryCache},
      {"ENABLEKIR", &DsnConfiguration::EnableKIR},
      {"IGNORETRANSACTIONS", &DsnConfiguration::IgnoreTransactions},
      {"JOBCREATIONMODE", &DsnConfiguration::JobCreationMode},
      {"USEDEFAULTLARGERESULTSDATASET",
       &DsnConfiguration::UseDefaultLargeResultsDataset},
      {"ALLOWHTAPIFORLARGERESULTS",
       &DsnConfiguration::AllowHtapiForLargeResults},
      {"USESYSTEMTRUSTSTORE", &DsnConfiguration::UseSystemTrustStore},
  };
  // Every key runs through both meanings, because a value equal to the key's default would pass
  // even if it were ignored: "1" proves nothing for `UseQueryCache`, "0" nothing for
  // `EnableSession`. The last value shows that surrounding spaces and mixed case are accepted.
  // Nine keys with seven values make 63 set-ups.
  const struct {
    const char* value;
    bool expected;
  } kValues[] = {{"1", true},     {"0", false},      {"true", true},
                 {"false", false}, {"TRUE", true},   {"False", false},
                 {" tRuE ", true}};
  for (const auto& key : kBooleans) {
    for (const auto& value : kValues) {
      SCOPED_TRACE(std::string(key.key) + "=" + value.value);
      ConnectionHandle handle(nullptr);
      ConnectionKeyMap keys{{key.key, value.value}};
      handle.SetUp(keys, "dsn");
      EXPECT_EQ(handle.dsn_configuration.*(key.field), value.expected);
      // Checked beside the field, since a refused value could leave a field that happens to match.
      EXPECT_EQ(handle.setup_refusal, "");
    }
  }
  // The sense is inverted: dialect 0 turns `UseLegacySql` on. An empty value falls back to choice
  // 1 and so gives false.
  const FlagCase dialects[] = {
      {"SQLDIALECT", "0", &DsnConfiguration::UseLegacySql, true},
      {"SQLDIALECT", "1", &DsnConfiguration::UseLegacySql, false},
      {"SQLDIALECT", "", &DsnConfiguration::UseLegacySql, false},
  };
  for (const FlagCase& c : dialects) {
    DsnConfiguration set = SetUpWith({{c.key, c.value}});
    EXPECT_EQ(set.*(c.field), c.expected) << c.key << "=" << c.value;
  }
}

// `expected` is 64 bits wide so that one table can serve signed 32-bit, unsigned 32-bit and 64-bit
// settings; 4294967295 would not fit a 32-bit signed type.
struct NumberCase {
  const char* key;
  const char* value;
  std::int64_t expected;
};

// Finds the field that belongs to an upper-case key and widens it to 64 bits. The expiration time
// is the exception: the configuration keeps it as text, so it is parsed back to a number here.
std::int64_t NumberOf(const DsnConfiguration& c, const std::string& key) {
  if (key == "MAXTHREADS") return c.MaxThreads;
  if (key == "MAXRETRIES") return c.MaxRetries;
  if (key == "ROWSFETCHEDPERBLOCK") return c.RowsFetchedPerBlock;
  if (key == "DEFAULTSTRINGCOLUMNLENGTH") return c.DefaultStringColumnLength;
  if (key == "MAXIMUMBYTESBILLED") return c.MaximumBytesBilled;
  if (key == "LARGERESULTSMINROWS") return c.LargeResultsMinRows;
  if (key == "LARGERESULTSTEMPTABLEEXPIRATIONTIME") {
    return std::stoll(c.LargeResultsTempTableExpirationTime);
  }
  // No setting in the table can be negative, so a row whose key has no branch above fails its
  // comparison instead of passing unnoticed.
  return -1;
}

TEST(ConnectionSetUpTest, NumbersInTheirRangeAreTaken) {
  // Spaces and a plus sign around a number are accepted, so "  +7 " is 7. 2147483647 and
  // 4294967295 are the highest values their keys take, and the 0 and 1 rows are the lowest. The
  // empty `LARGERESULTSMINROWS` gives the default 100000 and is no refusal.
  const NumberCase cases[] = {
      {"MAXTHREADS", "  +7 ", 7},
      {"MAXTHREADS", "2147483647", 2147483647},
      {"MAXRETRIES", "0", 0},
      {"MAXRETRIES", "3", 3},
      {"ROWSFETCHEDPERBLOCK", "500", 500},
      {"DEFAULTSTRINGCOLUMNLENGTH", "4294967295", 4294967295LL},
      {"DEFAULTSTRINGCOLUMNLENGTH", " 10", 10},
      {"MAXIMUMBYTESBILLED", "1000000", 1000000},
      {"MAXIMUMBYTESBILLED", "0", 0},
      {"LARGERESULTSTEMPTABLEEXPIRATIONTIME", "60000", 60000},
      {"LARGERESULTSMINROWS", "", 100000},
      {"LARGERESULTSMINROWS", "1", 1},
      {"LARGERESULTSMINROWS", "250000", 250000},
  };
  for (const NumberCase& c : cases) {
    ConnectionHandle handle(nullptr);
    ConnectionKeyMap keys{{c.key, c.value}};
    handle.SetUp(keys, "dsn");
    EXPECT_EQ(NumberOf(handle.dsn_configuration, c.key), c.expected)
        << c.key << "=" << c.value;
    // For `MAXIMUMBYTESBILLED=0` the number equals the default, so only the empty refusal shows
    // that the value was taken.
    EXPECT_EQ(handle.setup_refusal, "") << c.key << "=" << c.value;
  }
}

// `SetUp` replaces the stored properties only after a successful parse. Here the second call on
// the same handle fails to parse "=,=", so the two pairs of the first call stay while the refusal
// is set.
TEST(ConnectionSetUpTest, QueryPropertiesReplaceOnlyWhenTheyParse) {
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap keys{{"QUERYPROPERTIES", "a=1,b=2"}};
  handle.SetUp(keys, "");
  EXPECT_EQ(handle.dsn_configuration.QueryProperties.size(), 2u);
  EXPECT_EQ(handle.setup_refusal, "");
  // Assigning a new map also drops the empty keys the first `SetUp` left in the old one.
  keys = {{"QUERYPROPERTIES", "=,="}};
  handle.SetUp(keys, "");
  EXPECT_EQ(handle.dsn_configuration.QueryProperties.size(), 2u);
  // Compares the beginning only, because the message ends with the parser's own reason in
  // parentheses.
  EXPECT_THAT(handle.setup_refusal,
              ::testing::StartsWith("Invalid value \"=,=\" for "
                                    "QueryProperties; it takes name=value "
                                    "pairs separated by commas"));
}

// Points `HOME` and `XDG_CONFIG_HOME` into a temporary directory, so whatever the password
// functions look up through these variables is found there and not in the home of the user running
// the tests.
class ProxyPasswordTest : public ::testing::Test {
 protected:
  ProxyPasswordTest()
      : home_("conn-setup"),
        home_env_("HOME", home_.path()),
        config_env_("XDG_CONFIG_HOME", home_.path() + "/config") {}

  // Must be declared before the two variables: members are built in this order and both take their
  // value from `home_.path()`. Destruction runs in reverse, so the directory outlives them.
  testing::ScopedTempDir home_;
  ScopedEnvironment home_env_;
  ScopedEnvironment config_env_;
};

TEST_F(ProxyPasswordTest, PlainPasswordWinsAndTheStoredOneOpens) {
  // Encrypted during the test, with the fixture's environment in place, so that the set-ups below
  // open the text under the same `HOME` it was made under.
  auto stored = EncryptPassword("s3cret-proxy");
  ASSERT_TRUE(stored.ok());
  std::string altered = *stored;
  // Replaces the last character by one that differs from it: 'A' becomes 'B', anything else
  // becomes 'A'. Both are hexadecimal digits, so this text fails for its content, while the "zz"
  // row fails for its form.
  altered[altered.size() - 1] = altered.back() == 'A' ? 'B' : 'A';

  struct Case {
    const char* name;
    ConnectionKeyMap keys;
    std::string expected;
    bool warned;
  };
  // A plain password ends the search, so `PROXYPWD_ENC` is not opened in the first row. In the
  // last two rows opening fails; the set-up still finishes, with a warning and an empty proxy
  // password.
  const Case cases[] = {
      {"plain over stored", {{"PROXYPWD", "plain"}, {"PROXYPWD_ENC", *stored}},
       "plain", false},
      {"stored only", {{"PROXYPWD_ENC", *stored}}, "s3cret-proxy", false},
      {"altered", {{"PROXYPWD_ENC", altered}}, "", true},
      {"not hexadecimal", {{"PROXYPWD_ENC", "zz"}}, "", true},
  };
  for (const Case& c : cases) {
    // One capture per row, so that a warning from one case is not counted in the next.
    testing::DriverLogCapture log;
    DsnConfiguration set = SetUpWith(c.keys);
    EXPECT_EQ(set.Proxy.Pwd, c.expected) << c.name;
    // Any WARNING counts here, not just the one about the proxy password, so a quiet row has to
    // log none at all.
    EXPECT_EQ(log.Texts(twlog::LogSeverity::kWarning).empty(), !c.warned)
        << c.name;
    // Both texts are searched for in each row: they differ in one character, so a search for one
    // would not find the other.
    EXPECT_THAT(log.AllText(), Not(HasSubstr(*stored))) << c.name;
    EXPECT_THAT(log.AllText(), Not(HasSubstr(altered))) << c.name;
  }
}

// A value a key cannot use fails the connect with HY024 and a message
// naming the key, the value and what the key takes; an empty value is the
// key's default.
TEST(ConnectionSetUpTest, UnusableValuesRefuseTheConnectNamingTheKey) {
  // Fits the boolean keys whose default is false. `UseQueryCache` and
  // `UseDefaultLargeResultsDataset` default to true, so their rows spell the text out.
  const std::string kBoolean = "; it takes 1, 0, true or false in any letter "
                               "case (default false)";
  // The accepted numbers skip 2, which is why "2" is refused below although it lies between valid
  // choices.
  const std::string kMechanisms =
      "; it takes 0 (service account key file), 1 (user account), 3 "
      "(application default credentials) or 4 (external account)";
  struct Case {
    const char* key;
    const char* value;
    std::string refusal;  // empty when the connect goes on
  };
  // "12abc" is refused whole and not read as 12. "4294967296" is one above the unsigned 32-bit
  // limit and would become 0 if it were cast unchecked; "99999999999999999999" exceeds even 64
  // bits. `ProxyPort` quotes no default: its entry holds 0, which is outside 1 to 65535. Rows with
  // a shortened refusal check only the value and the key name.
  const Case kCases[] = {
      {"OAUTHMECHANISM", "abc", "Invalid value \"abc\" for OAuthMechanism" +
                                    kMechanisms},
      {"OAUTHMECHANISM", "7", "Invalid value \"7\" for OAuthMechanism" +
                                  kMechanisms},
      {"OAUTHMECHANISM", "2", "Invalid value \"2\" for OAuthMechanism" +
                                  kMechanisms},
      {"OAUTHMECHANISM", " 0x", "Invalid value \" 0x\" for OAuthMechanism" +
                                    kMechanisms},
      {"OAUTHMECHANISM", " 4 ", ""},
      {"OAUTHMECHANISM", "", ""},
      {"SQLDIALECT", "2",
       "Invalid value \"2\" for SQLDialect; it takes 0 (LegacySQL) or 1 "
       "(KorvelSQL)"},
      {"SQLDIALECT", "LegacySQL",
       "Invalid value \"LegacySQL\" for SQLDialect; it takes 0 (LegacySQL) "
       "or 1 (KorvelSQL)"},
      {"MAXTHREADS", "lots",
       "Invalid value \"lots\" for MaxThreads; it takes a whole number from 1 "
       "to 2147483647 (default 8)"},
      {"MAXTHREADS", "12abc", "Invalid value \"12abc\" for MaxThreads"},
      {"MAXTHREADS", "0", "Invalid value \"0\" for MaxThreads"},
      {"MAXTHREADS", "-1", "Invalid value \"-1\" for MaxThreads"},
      {"LARGERESULTSMINROWS", "0",
       "Invalid value \"0\" for LargeResultsMinRows; it takes a whole number "
       "from 1 to 9223372036854775807 (default 100000)"},
      {"LARGERESULTSMINROWS", "ten", "Invalid value \"ten\" for LargeResultsMinRows"},
      {"MAXRETRIES", "99999999999999999999",
       "Invalid value \"99999999999999999999\" for MaxRetries; it takes a "
       "whole number from 0 to 2147483647 (default 6)"},
      {"ROWSFETCHEDPERBLOCK", "500x",
       "Invalid value \"500x\" for RowsFetchedPerBlock; it takes a whole "
       "number from 1 to 4294967295 (default 100000)"},
      {"ROWSFETCHEDPERBLOCK", "4294967296",
       "Invalid value \"4294967296\" for RowsFetchedPerBlock"},
      {"DEFAULTSTRINGCOLUMNLENGTH", "0",
       "Invalid value \"0\" for DefaultStringColumnLength; it takes a whole "
       "number from 1 to 4294967295 (default 16384)"},
      {"DEFAULTSTRINGCOLUMNLENGTH", "big",
       "Invalid value \"big\" for DefaultStringColumnLength"},
      {"MAXIMUMBYTESBILLED", "-5",
       "Invalid value \"-5\" for MaximumBytesBilled; it takes a whole number "
       "from 0 to 9223372036854775807 (default 0)"},
      {"LARGERESULTSTEMPTABLEEXPIRATIONTIME", "1h",
       "Invalid value \"1h\" for LargeResultsTempTableExpirationTime; it "
       "takes a whole number from 1 to 9223372036854775807 (default "
       "3600000)"},
      {"PROXYPORT", "80a",
       "Invalid value \"80a\" for ProxyPort; it takes a whole number from 1 "
       "to 65535"},
      {"LOGLEVEL", "9",
       "Invalid value \"9\" for LogLevel; it takes 0 (off), 1 (errors), 2 "
       "(warnings and errors) or 3 (everything)"},
      {"LOGFILESIZE", "0", "Invalid value \"0\" for LogFileSize"},
      {"LOGFILECOUNT", "x", "Invalid value \"x\" for LogFileCount"},
      {"ENABLESESSION", "yes", "Invalid value \"yes\" for EnableSession" +
                                   kBoolean},
      {"USEQUERYCACHE", "off",
       "Invalid value \"off\" for UseQueryCache; it takes 1, 0, true or "
       "false in any letter case (default true)"},
      {"FILTERTABLESONDEFAULTDATASET", "no",
       "Invalid value \"no\" for FilterTablesOnDefaultDataset" + kBoolean},
      {"ENABLEKIR", "2", "Invalid value \"2\" for EnableKIR" + kBoolean},
      {"IGNORETRANSACTIONS", "t",
       "Invalid value \"t\" for IgnoreTransactions" + kBoolean},
      {"JOBCREATIONMODE", "required",
       "Invalid value \"required\" for JobCreationMode" + kBoolean},
      {"USEDEFAULTLARGERESULTSDATASET", "-1",
       "Invalid value \"-1\" for UseDefaultLargeResultsDataset; it takes 1, "
       "0, true or false in any letter case (default true)"},
      {"ALLOWHTAPIFORLARGERESULTS", "10",
       "Invalid value \"10\" for AllowHtapiForLargeResults" + kBoolean},
      {"USESYSTEMTRUSTSTORE", " -3x",
       "Invalid value \" -3x\" for UseSystemTrustStore" + kBoolean},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ConnectionHandle handle(nullptr);
    ConnectionKeyMap keys{{c.key, c.value}};
    handle.SetUp(keys, "dsn");
    // Rows with a usable value end here, so `Connect` is called only where a refusal is expected
    // to stop it.
    if (c.refusal.empty()) {
      EXPECT_EQ(handle.setup_refusal, "");
      continue;
    }
    EXPECT_THAT(handle.setup_refusal, ::testing::StartsWith(c.refusal));
    // The settings are default-built and name no credentials; the refusal from `SetUp` is what
    // must end the call, and its text has to reach the caller unchanged.
    const auto connected =
        handle.Connect(odbc_tarnwell_client_interface::AuthenticationSettings{});
    EXPECT_EQ(connected.sql_state, "HY024");
    EXPECT_EQ(connected.message, handle.setup_refusal);
    EXPECT_FALSE(handle.connected);
    // A later set-up with good keys clears it.
    ConnectionKeyMap good;
    // Each `SetUp` works with a new reader and assigns `setup_refusal` as its last step, even when
    // there is nothing to refuse, so no old message can linger.
    handle.SetUp(good, "dsn");
    EXPECT_EQ(handle.setup_refusal, "");
  }
}

// The first unusable value is the one refused.
TEST(ConnectionSetUpTest, TheFirstRefusalIsKept) {
  ConnectionHandle handle(nullptr);
  // First means the order in which `SetUp` reads the keys: the mechanism is read well before the
  // retries. Sorted by name, `MAXRETRIES` would come first, so moving reads around in `SetUp` can
  // change which message a user sees.
  ConnectionKeyMap keys{{"OAUTHMECHANISM", "9"}, {"MAXRETRIES", "x"}};
  handle.SetUp(keys, "dsn");
  EXPECT_THAT(handle.setup_refusal,
              ::testing::StartsWith("Invalid value \"9\" for OAuthMechanism"));
}

TEST(ConnectionSetUpTest, ASecondSetUpKeepsConditionalFieldsAndTheCatalog) {
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap first{{"ROWSFETCHEDPERBLOCK", "42"}, {"CATALOG", "one"},
                         {"MAXTHREADS", "3"}};
  handle.SetUp(first, "");
  // Names neither the block size nor the thread count, so the checks below show what each field
  // does when its key is missing the second time.
  ConnectionKeyMap second{{"CATALOG", "two"}};
  handle.SetUp(second, "");
  // Read only when given, so 42 survives; `MaxThreads` is read every time and falls from 3 back to
  // 8.
  EXPECT_EQ(handle.dsn_configuration.RowsFetchedPerBlock, 42u);
  EXPECT_EQ(handle.dsn_configuration.MaxThreads, 8);  // overwritten
  EXPECT_EQ(handle.dsn_configuration.Catalog, "two");
  // `emplace` does not touch an existing entry, so the attribute stays "one" while the setting
  // moves on to "two". `QueryProject` looks at the setting first and would return "two" here.
  EXPECT_EQ(handle.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "one");

  ConnectionHandle preset(nullptr);
  // Stands for an application that sets its catalog before connecting; the connection's own
  // catalog must not replace it.
  preset.string_attributes[SQL_ATTR_CURRENT_CATALOG] = "mine";
  ConnectionKeyMap keys{{"CATALOG", "theirs"}};
  preset.SetUp(keys, "");
  EXPECT_EQ(preset.string_attributes.at(SQL_ATTR_CURRENT_CATALOG), "mine");

  // An empty catalog counts as an entry too. The first set-up stores "" as the attribute, and the
  // later "later" finds the place taken.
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
