// The README's settings reference against the driver's own key list: every
// key the driver reads has its row, every row names a key the driver reads,
// and a key stored in mixed case is written as it is stored. The list itself
// is checked against the connection set-up: each key the set-up looks up is
// on it.
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "cloud/odbc/tw_driver/internal/constants/config_keys.h"
#include "cloud/odbc/tw_driver/internal/handles/connection_handle.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

constexpr char kSection[] = "## Settings reference";

// Upper-case key -> the spelling the driver stores it in (the upper-case
// form for keys only the connection set-up reads).
std::map<std::string, std::string> DriverKeys() {
  std::map<std::string, std::string> keys;
  for (const DataSourceKey& key : kDataSourceKeys) {
    keys.emplace(absl::AsciiStrToUpper(key.key), std::string(key.key));
  }
  for (absl::string_view key : kConnectionOnlyKeys) {
    keys.emplace(std::string(key), std::string(key));
  }
  for (absl::string_view key : {kLogLevel, kLogPath, kLogFileCount,
                                kLogFileSize}) {
    keys.emplace(absl::AsciiStrToUpper(key), std::string(key));
  }
  return keys;
}

// The key of each table row of the README's settings reference: the first
// `quoted` word of a row, in the order written.
std::vector<std::string> ReadmeKeys() {
  const char* source = std::getenv("TW_SOURCE_DIR");
  EXPECT_NE(source, nullptr) << "run through ctest, which sets TW_SOURCE_DIR";
  if (source == nullptr) return {};
  std::ifstream readme(std::string(source) + "/README.md");
  EXPECT_TRUE(readme) << "no README.md in " << source;
  std::vector<std::string> keys;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (absl::StartsWith(line, "## ")) inside = line == kSection;
    if (!inside || !absl::StartsWith(line, "| `")) continue;
    const std::size_t end = line.find('`', 3);
    if (end == std::string::npos) continue;
    keys.push_back(line.substr(3, end - 3));
  }
  EXPECT_FALSE(keys.empty()) << "no table rows under \"" << kSection << "\"";
  return keys;
}

TEST(SettingsReferenceTest, TheReadmeTableListsEveryKeyTheDriverReads) {
  const auto driver = DriverKeys();
  std::set<std::string> listed;
  for (const std::string& key : ReadmeKeys()) {
    const std::string upper = absl::AsciiStrToUpper(key);
    EXPECT_TRUE(listed.insert(upper).second) << key << " has two rows";
    auto found = driver.find(upper);
    if (found == driver.end()) {
      ADD_FAILURE() << key << " is in the README but the driver reads no such key";
      continue;
    }
    if (found->second != upper) {
      EXPECT_EQ(key, found->second) << "written as the driver stores it";
    }
  }
  for (const auto& key : driver) {
    EXPECT_EQ(listed.count(key.first), 1u)
        << key.second << " is read by the driver but has no row in the README";
  }
}

TEST(SettingsReferenceTest, EveryKeyTheSetUpLooksUpIsOnTheList) {
  const auto driver = DriverKeys();
  ConnectionHandle handle(nullptr);
  ConnectionKeyMap keys;
  handle.SetUp(keys, "dsn");
  ASSERT_FALSE(keys.empty());
  for (const auto& key : keys) {
    EXPECT_EQ(driver.count(key.first), 1u) << key.first;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
