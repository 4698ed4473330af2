// The connect's key map: connection-string pairs upper-cased, the data
// source's section merged beneath them, and the section's log lines.
#include "cloud/odbc/tw_driver/internal/connection/connection_keys.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/ini_registry.h"
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/driver/driver_log_capture.h"
#include "testing/driver/in_memory_registry.h"
#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using Section = std::vector<std::pair<std::string, std::string>>;

// Joins the odbc.ini registry root and a data source name with a backslash, so DSN "Lager" becomes
// the root followed by "\Lager". The tests put their sections at this path, which is where the
// merge has to look for them.
std::string DsnPath(const std::string& dsn) {
  return GetOdbcIniRegistryPath() + "\\" + dsn;
}

TEST(ConnectionKeysTest, KeysAreUpperCasedAndTheFirstTwinWins) {
  struct Case {
    const char* text;
    ConnectionKeyMap expected;
  };
  // `Catalog=` has an empty value and gives no entry, while the braces let `a;b` hold a semicolon
  // without ending the pair. The two bytes of the non-ASCII letter stay as they are between
  // upper-cased neighbours. An empty string is no error and gives an empty map.
  const Case cases[] = {
      {"dsn=a;Catalog=p", {{"DSN", "a"}, {"CATALOG", "p"}}},
      {"catalog=first;CATALOG=second", {{"CATALOG", "first"}}},
      {"CATALOG=first;catalog=second", {{"CATALOG", "first"}}},
      {"Catalog=;KeyFilePath={a;b}", {{"KEYFILEPATH", "a;b"}}},
      {"pr\xc3\xb8ject=v", {{"PR\xc3\xb8JECT", "v"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    auto keys = BuildConnectionKeyMap(c.text);
    ASSERT_TRUE(keys.ok()) << c.text;
    EXPECT_EQ(*keys, c.expected) << c.text;
  }
  // A brace that is never closed fails the whole string; no map with the pairs read so far comes
  // back.
  auto bad = BuildConnectionKeyMap("DSN={open");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.record()->sql_state, "HY000");
  EXPECT_EQ(bad.record()->message, "Invalid Connection String");
}

TEST(ConnectionKeysTest, TheStringWinsOverTheSection) {
  struct Case {
    const char* name;
    ConnectionKeyMap string_keys;
    Section section;  // of DSN "Lager"; none when empty and no_section
    // Tells a missing section from one that exists without values, which an empty `section` alone
    // could not do.
    bool no_section;
    ConnectionKeyMap expected;
  };
  // In "string only" no DSN is named, so Lager's `p1` is not merged; the expected `DSN` with an
  // empty value is left by the lookup. In "both", `p2` beats `p1` and `EMAIL` is filled from the
  // section. An empty section value is still added when the string lacks the key, as with
  // `LOGPATH`.
  const Case cases[] = {
      {"section only",
       {{"DSN", "Lager"}},
       {{"Catalog", "p1"}, {"KeyFilePath", "/k"}},
       false,
       {{"DSN", "Lager"}, {"CATALOG", "p1"}, {"KEYFILEPATH", "/k"}}},
      {"string only",
       {{"CATALOG", "p2"}},
       {{"Catalog", "p1"}},
       false,
       {{"CATALOG", "p2"}, {"DSN", ""}}},
      {"both",
       {{"DSN", "Lager"}, {"CATALOG", "p2"}},
       {{"Catalog", "p1"}, {"Email", "e"}},
       false,
       {{"DSN", "Lager"}, {"CATALOG", "p2"}, {"EMAIL", "e"}}},
      {"empty section value",
       {{"DSN", "Lager"}, {"CATALOG", "p2"}},
       {{"Catalog", ""}, {"LogPath", ""}},
       false,
       {{"DSN", "Lager"}, {"CATALOG", "p2"}, {"LOGPATH", ""}}},
      {"case twins in the section",
       {{"DSN", "Lager"}},
       {{"catalog", "first"}, {"CATALOG", "second"}},
       false,
       {{"DSN", "Lager"}, {"CATALOG", "first"}}},
      {"no section",
       {{"DSN", "Lager"}, {"CATALOG", "p2"}},
       {},
       true,
       {{"DSN", "Lager"}, {"CATALOG", "p2"}}},
  };
  for (const Case& c : cases) {
    testing::InMemoryRegistry registry;
    // The root is added in every case, so "no section" is about the missing data source key alone.
    registry.AddKey(GetOdbcIniRegistryPath());
    if (!c.no_section) {
      registry.AddKey(DsnPath("Lager"));
      for (const auto& value : c.section) {
        // Values go in as listed; the case-twins row needs "catalog" written before "CATALOG".
        registry.SetValue(DsnPath("Lager"), value.first, value.second);
      }
    }
    EXPECT_EQ(MergeConnectionKeys(registry, c.string_keys), c.expected)
        << c.name;
  }
}

TEST(ConnectionKeysTest, SectionLinesAreLoggedWithSecretsMasked) {
  testing::InMemoryRegistry registry;
  registry.SetValue(DsnPath("Lager"), "Catalog", "p1");
  registry.SetValue(DsnPath("Lager"), "PROXYPWD_ENC", "0xABCDEF");
  registry.SetValue(DsnPath("Lager"), "ProxyPwd", "hunter2");
  registry.SetValue(DsnPath("Lager"), "RefreshToken", "1//refresh");
  testing::DriverLogCapture log;
  ConnectionKeyMap keys;
  EXPECT_TRUE(OverrideDsnSectionFromEnv(registry, keys, "Lager").IsEmpty());
  // Masking concerns the log lines only: the map must carry the real password, or the proxy login
  // would get asterisks.
  EXPECT_EQ(keys["PROXYPWD"], "hunter2");
  std::vector<std::string> info = log.Texts(twlog::LogSeverity::kInfo);
  EXPECT_THAT(info, Contains("OverrideDsnSectionFromEnv:: CATALOG : p1"));
  EXPECT_THAT(info, Contains("OverrideDsnSectionFromEnv:: PROXYPWD_ENC : ****"));
  EXPECT_THAT(info, Contains("OverrideDsnSectionFromEnv:: PROXYPWD : ****"));
  EXPECT_THAT(info, Contains("OverrideDsnSectionFromEnv:: REFRESHTOKEN : ****"));
  // Searches the whole captured log and not just the INFO lines, so a secret printed at another
  // severity fails too.
  for (const char* secret : {"0xABCDEF", "hunter2", "1//refresh"}) {
    EXPECT_THAT(log.AllText(), Not(HasSubstr(secret)));
  }
}

TEST(ConnectionKeysTest, AnUnreadableFileFailsAndAMissingSectionDoesNot) {
  testing::ScopedTempDir dir("conn-keys");
  std::string user_ini = dir.path() + "/odbc.ini";
  {
    // The inner scope closes the stream, which flushes the section to disk before a registry reads
    // the file.
    std::ofstream out(user_ini);
    out << "[Lager]\nCatalog=p1\n";
  }
  IniFileLocations locations;
  locations.user_odbc_ini = user_ini;
  // Points at a path that is never created, which keeps the machine's own odbc.ini out of the
  // result.
  locations.system_odbc_ini = dir.path() + "/missing-odbc.ini";
  IniRegistry registry(locations);

  ConnectionKeyMap keys;
  // A readable file without the section is a success that merges nothing. The same map is used
  // again below, so it has to be empty here.
  EXPECT_TRUE(OverrideDsnSectionFromEnv(registry, keys, "Other").IsEmpty());
  EXPECT_TRUE(keys.empty());

  // A directory where the file should be cannot be read as one.
  std::string blocked = dir.path() + "/blocked.ini";
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  locations.user_odbc_ini = blocked;
  // The readable file with `[Lager]` now takes the system place. The map staying empty shows that
  // an unreadable user file fails the read instead of falling through to the system section.
  locations.system_odbc_ini = user_ini;
  IniRegistry unreadable(locations);
  auto result = OverrideDsnSectionFromEnv(unreadable, keys, "Lager");
  EXPECT_EQ(result.sql_state, "HY000");
  EXPECT_THAT(result.message, HasSubstr(blocked));
  EXPECT_TRUE(keys.empty());
  // The merge goes on without the section.
  ConnectionKeyMap string_keys{{"DSN", "Lager"}, {"CATALOG", "p2"}};
  // `string_keys` already holds a DSN, so the lookup adds no entry and the result can be compared
  // with the input as a whole.
  EXPECT_EQ(MergeConnectionKeys(unreadable, string_keys), string_keys);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
