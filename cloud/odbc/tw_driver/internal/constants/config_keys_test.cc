/*
 * Pins down the configuration key constants: their spelling, order, upper-case forms and default
 * texts. The tests share no state and can run in any order; each one walks the compile-time tables
 * or compares single constants with literals. The data source entries are checked through their
 * key, upper_key and stored members, while the connection-only keys are plain upper-case texts.
 * Literal expectations are repeated on purpose-built lists here, so adding, renaming or moving a
 * key means editing several tests together.
 */
#include "cloud/odbc/tw_driver/internal/constants/config_keys.h"

#include <set>
#include <string>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/str_split.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The connection set-up compares upper-cased keys, so two keys that differ
// only in case would shadow each other: uniqueness is checked in upper case.
TEST(ConfigKeysTest, EveryKeyIsUniqueIgnoringCase) {
  std::vector<std::string> all;
  for (const DataSourceKey& key : kDataSourceKeys) {
    all.push_back(absl::AsciiStrToUpper(key.key));
  }
  // These are added without conversion because they are already upper case, which the next test
  // asserts.
  for (absl::string_view key : kConnectionOnlyKeys) all.emplace_back(key);
  // The four logging keys belong to neither table, so they are added by hand. MaxThreads is left
  // out because the data source table already holds it, and a second copy would count as a
  // duplicate.
  for (absl::string_view key : {kLogLevel, kLogPath, kLogFileCount,
                                kLogFileSize}) {
    all.push_back(absl::AsciiStrToUpper(key));
  }
  // The set drops repeats, so any clash leaves it smaller than the vector.
  std::set<std::string> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), all.size());
  // The three groups make 59 keys. The count also catches a key that was added or removed without
  // causing a clash.
  EXPECT_EQ(all.size(), 39u + 16u + 4u);
}

TEST(ConfigKeysTest, UpperFormIsTheUpperCasedStoredKey) {
  for (const DataSourceKey& key : kDataSourceKeys) {
    // An empty upper_key marks a key with no upper-case form to compare. The next test fixes
    // exactly which keys those are, so a form left out by mistake fails there.
    if (key.upper_key.empty()) continue;
    EXPECT_EQ(key.upper_key, absl::AsciiStrToUpper(key.key)) << key.key;
  }
  for (absl::string_view key : kConnectionOnlyKeys) {
    EXPECT_EQ(key, absl::AsciiStrToUpper(key));
  }
  // These upper-case forms are separate constants written by hand, so nothing but this comparison
  // ties each one to its key.
  const std::vector<std::pair<absl::string_view, absl::string_view>>
      logging = {{kLogLevel, kLogLevelUpper},
                 {kLogPath, kLogPathUpper},
                 {kLogFileCount, kLogFileCountUpper},
                 {kLogFileSize, kLogFileSizeUpper},
                 {kMaxThreads, kMaxThreadsUpper}};
  for (const auto& [key, upper] : logging) {
    EXPECT_EQ(upper, absl::AsciiStrToUpper(key));
  }
}

// The comparison ignores order but demands the exact set. Giving one of these seven keys an
// upper_key, or leaving it empty on another key, fails the test.
TEST(ConfigKeysTest, KeysTheConnectionSetUpDoesNotRead) {
  std::vector<absl::string_view> unread;
  for (const DataSourceKey& key : kDataSourceKeys) {
    if (key.upper_key.empty()) unread.push_back(key.key);
  }
  EXPECT_THAT(unread, UnorderedElementsAre("DSN", "EncryptData", "Min_TLS",
                                           "UseWVarChar", "AllowLargeResults",
                                           "EncryptionType", "ProxyEnable"));
}

// The plain proxy password must never reach the data source's section.
TEST(ConfigKeysTest, OnlyTheProtectedProxyPasswordIsStored) {
  std::vector<absl::string_view> not_stored;
  for (const DataSourceKey& key : kDataSourceKeys) {
    if (!key.stored) not_stored.push_back(key.key);
  }
  // Exactly one entry may have stored unset. ProxyPwd_Enc is in the same table, so it must keep
  // stored set for this to pass.
  EXPECT_THAT(not_stored, ElementsAre(kProxyPwd));
}

// The two texts differ only in their prefix, "_odbc" against "_twodbc". Replacing them with one
// shared constant would change the dataset name that one of the two defaults gives.
TEST(ConfigKeysTest, LargeResultsDatasetDefaultsDiffer) {
  EXPECT_EQ(kLargeResultsDatasetIdDsnSetupDefault, "_odbc_temp_tables");
  EXPECT_EQ(kLargeResultsDatasetIdConnectionDefault, "_twodbc_temp_tables");
}

// Signs, spaces, decimal points and unit suffixes all fail here, so "100000" passes while
// "100,000" or "-1" would not.
TEST(ConfigKeysTest, NumericDefaultsArePlainDecimalDigits) {
  for (absl::string_view value :
       {kLogLevelDefault, kLogFileCountDefault, kLogFileSizeDefault,
        kMaxThreadsDefault, kRowsFetchedPerBlockDefault,
        kDefaultStringColumnLengthDefault,
        kLargeResultsTempTableExpirationTimeDefault, kMaxRetriesDefault}) {
    // The digit loop runs zero times on an empty text and would pass it, so emptiness is ruled out
    // first.
    ASSERT_FALSE(value.empty());
    for (char c : value) EXPECT_TRUE(absl::ascii_isdigit(c)) << value;
  }
}

TEST(ConfigKeysTest, DriverKeyUsesDoubledSeparators) {
  // The literal is two backslash characters once the compiler has read the escapes. A key with
  // single separators would not be split at all and would come back as one part.
  std::vector<std::string> parts = absl::StrSplit(kDriverRegistryKey, "\\\\");
  EXPECT_THAT(parts, ElementsAre("SOFTWARE", "WOW6432Node", "Korvel",
                                 "ODBC Driver for Tarnwell"));
  // Three backslashes in a row would split once and leave a stray one in a part; this names the
  // part that holds it.
  for (const std::string& part : parts) {
    EXPECT_EQ(part.find('\\'), std::string::npos) << part;
  }
}

TEST(ConfigKeysTest, ExternalAccountDefaults) {
  // The default has to be accepted by the same predicate that judges token types, so narrowing the
  // supported set cannot silently exclude it.
  EXPECT_TRUE(IsSupportedSubjectTokenType(kByoidSubjectTokenTypeDefault));
  EXPECT_EQ(kByoidSubjectTokenTypeDefault,
            "urn:ietf:params:oauth:token-type:id_token");
  // Only the scheme is fixed here; the rest of the URL can change without failing this test.
  EXPECT_TRUE(absl::StartsWith(kByoidTokenUrlDefault, "https://"));
}

TEST(ConfigKeysTest, LogLevelNamesIndexedByStoredLevel) {
  EXPECT_THAT(kLogLevelNames,
              ElementsAre("LOG_OFF", "LOG_ERROR", "LOG_WARNING", "LOG_INFO"));
  // The default is text, so its first character is turned into an index: '0' - '0' is 0, which
  // selects "LOG_OFF". The conversion reads one digit, enough for the four names at 0 to 3.
  // Reordering the names would change what a stored level means, as 2 must stay "LOG_WARNING".
  EXPECT_EQ(kLogLevelNames[kLogLevelDefault[0] - '0'], "LOG_OFF");
}

// The stored key names in declaration order, letter case included; the
// connection set-up's form is checked against them above.
TEST(ConfigKeysTest, DataSourceKeyNamesInOrder) {
  std::vector<absl::string_view> names;
  for (const DataSourceKey& key : kDataSourceKeys) names.push_back(key.key);
  // ElementsAre compares position by position, so inserting or moving an entry fails even when the
  // set of names stays the same.
  EXPECT_THAT(
      names,
      ElementsAre("DSN", "KeyFilePath", "OAuthMechanism", "Catalog",
                  "DefaultDataset", "EncryptData", "TrustedCerts",
                  "UseSystemTrustStore", "Min_TLS", "Description",
                  "SQLDialect", "LargeResultsDatasetId", "KMSKeyName",
                  "RowsFetchedPerBlock", "DefaultStringColumnLength",
                  "LargeResultsTempTableExpirationTime", "SessionLocation",
                  "AdditionalProjects", "AllowedProjects", "QueryProperties",
                  "MaxThreads", "MaxRetries", "UseWVarChar", "EnableSession",
                  "AllowHtapiForLargeResults", "LargeResultsMinRows", "AllowLargeResults",
                  "EncryptionType", "UseDefaultLargeResultsDataset",
                  "ProxyEnable", "ProxyHost", "ProxyPort", "ProxyUid",
                  "ProxyPwd", "ProxyPwd_Enc", "PrivateEndpointLinkUris",
                  "EnableKIR", "UniverseDomain", "MaximumBytesBilled"));
  EXPECT_THAT(kConnectionOnlyKeys,
              ElementsAre("DRIVER", "QUOTAPROJECTID",
                          "FILTERTABLESONDEFAULTDATASET", "LISTPROJECTSPARENT",
                          "EMAIL", "REFRESHTOKEN", "IGNORETRANSACTIONS",
                          "USEQUERYCACHE", "JOBCREATIONMODE",
                          "SERVICEACCOUNTIMPERSONATIONEMAIL", "PARTNERTOKEN",
                          "BYOID_AUDIENCEURL", "BYOID_CREDENTIALSOURCE",
                          "BYOID_POOLUSERPROJECT", "BYOID_SUBJECTTOKENTYPE",
                          "BYOID_TOKENURL"));
}

TEST(ConfigKeysTest, LoggingKeysAndTexts) {
  struct Case {
    absl::string_view constant;
    absl::string_view expected;
  } const cases[] = {
      {kLogLevel, "LogLevel"},
      {kLogPath, "LogPath"},
      {kLogFileCount, "LogFileCount"},
      {kLogFileSize, "LogFileSize"},
      {kDriverSection, "Driver"},
      {kLogFileStem, "odbcdriverfortarnwell"},
  };
  // Comparing string_views compares the characters, letter case included, and not the addresses.
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.expected);
}

// The numeric defaults are held as text too, so the match is exact: "08" would not equal "8".
TEST(ConfigKeysTest, DefaultValues) {
  struct Case {
    absl::string_view constant;
    absl::string_view expected;
  } const cases[] = {
      {kLogLevelDefault, "0"},
      {kLogFileCountDefault, "50"},
      {kLogFileSizeDefault, "2000"},
      {kMaxThreadsDefault, "8"},
      {kDsnDefault, "Default DSN"},
      {kRowsFetchedPerBlockDefault, "100000"},
      {kDefaultStringColumnLengthDefault, "16384"},
      {kLargeResultsTempTableExpirationTimeDefault, "3600000"},
      {kMaxRetriesDefault, "6"},
      {kOAuthMechanismSetupDefault, "Service Authentication"},
      {kEncryptDataSetupDefault, "For Current User Only"},
      {kMinTlsSetupDefault, "1.2"},
      {kSqlDialectSetupDefault, "KorvelSQL"},
      {kEncryptionTypeSetupDefault, "Korvel-managed encryption key"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.expected);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
