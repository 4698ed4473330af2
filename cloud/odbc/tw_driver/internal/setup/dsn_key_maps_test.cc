#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/text/connection_string.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct LookupCase {
  const char* name;
  DsnKeyMap map;
  const char* key;
  const char* expected;
};

class GetValueOrDefaultTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(GetValueOrDefaultTest, Finds) {
  EXPECT_EQ(GetValueOrDefault(GetParam().map, GetParam().key, "dflt"),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetValueOrDefaultTest,
    ::testing::Values(
        LookupCase{"LowerCaseKey", {{"keyfilepath", "/k.json"}}, "KeyFilePath",
                   "/k.json"},
        LookupCase{"EmptyValueGivesDefault", {{"MaxThreads", ""}}, "MaxThreads",
                   "dflt"},
        LookupCase{"SameLengthOnly", {{"MaxThreadsX", "9"}}, "MaxThreads",
                   "dflt"},
        LookupCase{"Missing", {}, "MaxThreads", "dflt"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MappingCase {
  const char* name;
  std::optional<std::string> (*mapping)(absl::string_view);
  const char* input;
  std::optional<std::string> expected;  // nothing: refused
};

class MappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingTest, NumbersAndNames) {
  EXPECT_EQ(GetParam().mapping(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MappingTest,
    ::testing::Values(
        MappingCase{"Service", MapOAuthMechanismName, "Service Authentication",
                    "0"},
        MappingCase{"Adc", MapOAuthMechanismName,
                    "Application Default Credentials", "3"},
        MappingCase{"External", MapOAuthMechanismName,
                    "External Account Authentication", "4"},
        MappingCase{"MechanismNumber", MapOAuthMechanismName, "4", "4"},
        MappingCase{"UserAccountNumber", MapOAuthMechanismName, "1", "1"},
        MappingCase{"MechanismOutOfRange", MapOAuthMechanismName, "2",
                    std::nullopt},
        MappingCase{"MechanismSpaced", MapOAuthMechanismName, " 4",
                    std::nullopt},
        MappingCase{"MechanismCase", MapOAuthMechanismName,
                    "service authentication", std::nullopt},
        MappingCase{"Korvel", MapSqlDialectName, "KorvelSQL", "1"},
        MappingCase{"Legacy", MapSqlDialectName, "LegacySQL", "0"},
        MappingCase{"DialectNumber", MapSqlDialectName, "1", "1"},
        MappingCase{"DialectUnknown", MapSqlDialectName, "2", std::nullopt},
        MappingCase{"Off", MapLogLevelName, "LOG_OFF", "0"},
        MappingCase{"Error", MapLogLevelName, "LOG_ERROR", "1"},
        MappingCase{"Warning", MapLogLevelName, "LOG_WARNING", "2"},
        MappingCase{"Info", MapLogLevelName, "LOG_INFO", "3"},
        MappingCase{"LevelNumber", MapLogLevelName, "3", "3"},
        MappingCase{"LevelTooHigh", MapLogLevelName, "4", std::nullopt},
        MappingCase{"LevelWord", MapLogLevelName, "verbose", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadDsnValueSetTest : public ::testing::Test {
 protected:
  ReadDsnValueSetTest()
      : temp_("tw-dsn-keys-"), protector_(temp_.path() + "/keys") {}

  DsnValueSet Read(const DsnKeyMap& attributes) {
    auto values = ReadDsnValueSet(attributes, protector_);
    EXPECT_TRUE(values.ok()) << values.record_or_success().message;
    return values.ok() ? std::move(values).value() : DsnValueSet();
  }
  std::string Open(const std::string& stored) {
    auto plain = DecryptPassword(stored, protector_);
    EXPECT_TRUE(plain.ok()) << plain.record_or_success().message;
    return plain.ok() ? *plain : "<sealed value does not open>";
  }

  testing::ScopedTempDir temp_;
  UserDataProtector protector_;
};

TEST_F(ReadDsnValueSetTest, NoAttributesGiveTheDefaults) {
  DsnKeyMap map = BuildDsnKeyMap(Read({}));
  DsnValueSet values = Read({});
  EXPECT_EQ(values.DSN, "Default DSN");
  EXPECT_EQ(map.size(), 37u);
  DsnKeyMap expected;
  for (const std::string& key : DsnKeyNames()) expected[key] = "";
  expected["DefaultStringColumnLength"] = "16384";
  expected["LargeResultsDatasetId"] = "_odbc_temp_tables";
  expected["LargeResultsMinRows"] = "100000";
  expected["LargeResultsTempTableExpirationTime"] = "3600000";
  expected["MaxRetries"] = "6";
  expected["MaxThreads"] = "8";
  expected["RowsFetchedPerBlock"] = "100000";
  EXPECT_EQ(map, expected);
  EXPECT_EQ(BuildLoggingKeyMap(values),
            (DsnKeyMap{{"LogFileCount", "50"},
                       {"LogFileSize", "2000"},
                       {"LogLevel", "0"},
                       {"LogPath", ""}}));
}

TEST_F(ReadDsnValueSetTest, AttributesFillTheirKeysWithTheMappings) {
  DsnValueSet values =
      Read({{"dsn", "Sales"},
            {"keyfilepath", "/k.json"},
            {"MaxThreads", ""},
            {"OAuthMechanism", "External Account Authentication"},
            {"SQLDialect", "1"},
            {"LogLevel", "LOG_WARNING"}});
  EXPECT_EQ(values.DSN, "Sales");
  EXPECT_EQ(values.KeyFilePath, "/k.json");
  EXPECT_EQ(values.MaxThreads, "8");
  EXPECT_EQ(values.OAuthMechanism, "4");
  EXPECT_EQ(values.SQLDialect, "1");
  EXPECT_EQ(values.LogLevel, "2");
  const DsnValueSet numbers = Read({{"OAuthMechanism", "4"}, {"LogLevel", "3"}});
  EXPECT_EQ(numbers.OAuthMechanism, "4");
  EXPECT_EQ(numbers.LogLevel, "3");
}

// A mapped key with any other value gives no value set, and the record
// names the key.
TEST_F(ReadDsnValueSetTest, MappedKeysRefuseOtherValues) {
  for (const char* key : {"OAuthMechanism", "SQLDialect", "LogLevel"}) {
    SCOPED_TRACE(key);
    auto values = ReadDsnValueSet({{"DSN", "x"}, {key, "9"}}, protector_);
    ASSERT_FALSE(values.ok());
    EXPECT_EQ(values.record_or_success().sql_state, "HY024");
    EXPECT_THAT(values.record_or_success().message, HasSubstr(key));
  }
}

struct PasswordCase {
  const char* name;
  DsnKeyMap attributes;
  const char* expected_plain;
};

class ProxyPasswordTest : public ReadDsnValueSetTest,
                          public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(ProxyPasswordTest, OnlyTheProtectedFormIsKept) {
  DsnValueSet values = Read(GetParam().attributes);
  EXPECT_EQ(values.ProxyPwd, "");
  if (std::string(GetParam().expected_plain).empty()) {
    EXPECT_EQ(values.ProxyPwd_Enc, "");
  } else {
    EXPECT_NE(values.ProxyPwd_Enc, GetParam().expected_plain);
    EXPECT_EQ(Open(values.ProxyPwd_Enc), GetParam().expected_plain);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyPasswordTest,
    ::testing::Values(
        PasswordCase{"ProxyPwdAlone", {{"ProxyPwd", "secret"}}, "secret"},
        PasswordCase{"BothTakeTheEncAttribute",
                     {{"ProxyPwd", "plain"}, {"ProxyPwd_Enc", "typed"}},
                     "typed"},
        PasswordCase{"Neither", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadDsnValueSetTest, AProtectionFailureIsTheResult) {
  const std::string keys = temp_.path() + "/keys";
  ASSERT_EQ(::mkdir(keys.c_str(), 0700), 0);
  std::ofstream(keys + "/" + kProtectionKeyFileName) << "not a usable key";
  ASSERT_EQ(::chmod((keys + "/" + kProtectionKeyFileName).c_str(), 0644), 0);
  auto values = ReadDsnValueSet({{"ProxyPwd", "secret"}}, protector_);
  ASSERT_FALSE(values.ok());
  EXPECT_EQ(values.record_or_success().sql_state, "HY000");
  EXPECT_THAT(values.record_or_success().message,
              ::testing::HasSubstr("Failed to encrypt password"));
  EXPECT_THAT(values.record_or_success().message,
              ::testing::Not(::testing::HasSubstr("secret")));
}

TEST_F(ReadDsnValueSetTest, KeyMapIsInTableOrderWhateverTheAttributeOrder) {
  DsnKeyMap attributes;
  int n = 0;
  for (auto it = DsnKeyNames().rbegin(); it != DsnKeyNames().rend(); ++it) {
    attributes[*it] = "v" + std::to_string(n++);
  }
  attributes["OAuthMechanism"] = "Service Authentication";
  attributes["SQLDialect"] = "KorvelSQL";
  DsnKeyMap map = BuildDsnKeyMap(Read(attributes));
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  EXPECT_THAT(keys, ElementsAreArray(DsnKeyNames()));
  EXPECT_EQ(keys.front(), "AdditionalProjects");
  EXPECT_EQ(keys[3], "AllowedProjects");
  EXPECT_EQ(keys[12], "KMSKeyName");
  EXPECT_EQ(keys.back(), "UseSystemTrustStore");
  EXPECT_EQ(map["ProxyPwd"], "");
  EXPECT_EQ(map["OAuthMechanism"], "0");
}

struct AttributeCase {
  const char* name;
  std::string list;  // with its NULs; empty for a null list
  const char* expected;
};

class AttributesToConnectionStringTest
    : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributesToConnectionStringTest, Joins) {
  const char* list =
      GetParam().list.empty() ? nullptr : GetParam().list.c_str();
  EXPECT_EQ(AttributesToConnectionString(list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributesToConnectionStringTest,
    ::testing::Values(
        AttributeCase{"TwoItems", std::string("DSN=a\0Catalog=p\0\0", 17),
                      "DSN=a;Catalog=p;;"},
        AttributeCase{"Null", "", ""},
        AttributeCase{"SemicolonIsBraced",
                      std::string("Description=Sales; EU\0\0", 23),
                      "Description={Sales; EU};;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttributesToConnectionStringTest, ParsesBackToTheSameValues) {
  const std::string list("Description=Sales; EU\0Catalog=x;KeyFilePath=/e\0"
                         "DSN= padded}\0\0",
                         61);
  auto map = ParseConnectionString(AttributesToConnectionString(list.c_str()));
  ASSERT_TRUE(map.ok());
  EXPECT_EQ(*map, (ConnectionStringMap{{"Catalog", "x;KeyFilePath=/e"},
                                       {"DSN", " padded}"},
                                       {"Description", "Sales; EU"}}));
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
