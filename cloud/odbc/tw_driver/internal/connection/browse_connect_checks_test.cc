/*
 * Runs the two browse checks against a real connection handle whose settings are written directly,
 * without parsing a connection string or connecting. Each test is a table of cases that share one
 * connection, so a case that changes settings has to put every setting it depends on into a known
 * state first.
 */
#include "cloud/odbc/tw_driver/internal/connection/browse_connect_checks.h"

#include <map>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/odbc_env_handle.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// Gives each test a fresh environment and connection. The environment is declared first because
// the connection's constructor takes its address; it is also destroyed last.
class BrowseConnectChecksTest : public ::testing::Test {
 protected:
  BrowseConnectChecksTest() : connection_(&environment_) {}

  // Returns a reference to the connection's own configuration, so an assignment through it is what
  // the next check reads.
  DsnConfiguration& settings() { return connection_.dsn_configuration; }

  EnvironmentHandle environment_;
  ConnectionHandle connection_;
};

// No setting is made in this test, so each refusal comes from an unknown key and not from a value
// already present.
TEST_F(BrowseConnectChecksTest, AttributesAreBrowsableAndNotYetSet) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> attributes;
    std::string message;  // empty: allowed
  } const cases[] = {
      {"nothing sent", {}, ""},
      {"every browsable key",
       {{"DRIVER", "d"},
        {"CATALOG", "c"},
        {"DSN", "n"},
        {"KEYFILEPATH", "/k.json"},
        {"OAUTHMECHANISM", "0"},
        {"DEFAULTDATASET", "ds"},
        {"FILTERTABLESONDEFAULTDATASET", "1"},
        {"QUOTAPROJECTID", "q"}},
       ""},
      {"a user name",
       {{"UID", "someone"}},
       "Connection Error: Non Requested connection attribute 'UID' in "
       "ConnectionString"},
      {"keys are exact",
       {{"Catalog", "c"}},
       "Connection Error: Non Requested connection attribute 'Catalog' in "
       "ConnectionString"},
      {"first bad key in key order",
       {{"ZZZ", "1"}, {"PWD", "secret"}, {"CATALOG", "c"}},
       "Connection Error: Non Requested connection attribute 'PWD' in "
       "ConnectionString"},
  };
  // In the last row CATALOG is accepted and both PWD and ZZZ are unknown. The map is walked in
  // sorted order, so PWD is the one reported, although ZZZ is written first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const odbc_internal::StatusRecord record =
        ValidateAllowedAttributes(connection_, c.attributes);
    if (c.message.empty()) {
      EXPECT_TRUE(record.IsEmpty()) << record.message;
    } else {
      EXPECT_EQ(record.sql_state, "HY000");
      EXPECT_EQ(record.message, c.message);
    }
  }
}

TEST_F(BrowseConnectChecksTest, ASettingAlreadyMadeCannotBeSentAgain) {
  struct Case {
    const char* key;
    void (*set)(DsnConfiguration&);
  } const cases[] = {
      {"DRIVER", [](DsnConfiguration& c) { c.Driver = "d"; }},
      {"CATALOG", [](DsnConfiguration& c) { c.Catalog = "c"; }},
      {"DSN", [](DsnConfiguration& c) { c.DsnName = "n"; }},
      {"KEYFILEPATH", [](DsnConfiguration& c) { c.KeyFilePath = "/k"; }},
      {"OAUTHMECHANISM", [](DsnConfiguration& c) { c.OAuthMechanism = "0"; }},
      {"DEFAULTDATASET", [](DsnConfiguration& c) { c.DefaultDataset = "d"; }},
      {"FILTERTABLESONDEFAULTDATASET",
       [](DsnConfiguration& c) { c.FilterTablesOnDefaultDataset = true; }},
      {"QUOTAPROJECTID", [](DsnConfiguration& c) { c.QuotaProjectId = "q"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Clears what the row before set, so that the refusal below can come only from this row's
    // setting.
    settings() = DsnConfiguration();
    const std::map<std::string, std::string> again = {{c.key, "x"}};
    // The same attributes are allowed before the setting is made and refused after it, which shows
    // that the setting causes the refusal and not the key.
    EXPECT_TRUE(ValidateAllowedAttributes(connection_, again).IsEmpty());
    c.set(settings());
    const odbc_internal::StatusRecord record =
        ValidateAllowedAttributes(connection_, again);
    EXPECT_EQ(record.sql_state, "HY000");
    EXPECT_EQ(record.message, std::string("Connection Error: Connection "
                                          "Attribute '") +
                                  c.key + "' already found!");
  }
}

TEST_F(BrowseConnectChecksTest, PromptNamesWhatIsMissing) {
  struct Case {
    const char* name;
    std::string catalog;
    std::string mechanism;
    std::string key_file;
    std::string prompt;  // empty: nothing missing
  } const cases[] = {
      {"nothing set", "", "", "",
       "Catalog:Catalog=?;OAuthMechanism:OAuthMechanism=?;"},
      {"catalog only", "p", "", "", "OAuthMechanism:OAuthMechanism=?;"},
      {"key file without mechanism", "p", "", "/k",
       "OAuthMechanism:OAuthMechanism=?;"},
      {"mechanism without key file", "p", "0", "", "KeyFilePath:KeyFilePath=?;"},
      {"mechanism, no catalog, no key file", "", "0", "",
       "Catalog:Catalog=?;KeyFilePath:KeyFilePath=?;"},
      {"mechanism and key file, no catalog", "", "0", "/k",
       "Catalog:Catalog=?;"},
      {"all three", "p", "0", "/k", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three settings are assigned in every row, the empty ones too, so nothing carries over
    // from the row before.
    settings().Catalog = c.catalog;
    settings().OAuthMechanism = c.mechanism;
    settings().KeyFilePath = c.key_file;
    auto prompt = BuildBrowseConnectPrompt(connection_);
    if (c.prompt.empty()) {
      // Nothing missing is not an error: there is no text, but the record is present, empty, and
      // reads as SQL_SUCCESS. The ASSERT on the record stops the test before it is dereferenced.
      EXPECT_FALSE(prompt.has_value());
      ASSERT_TRUE(prompt.record().has_value());
      EXPECT_TRUE(prompt.record()->IsEmpty());
      EXPECT_EQ(prompt.GetReturnCode(), SQL_SUCCESS);
    } else {
      ASSERT_TRUE(prompt.ok());
      EXPECT_EQ(*prompt, c.prompt);
    }
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
