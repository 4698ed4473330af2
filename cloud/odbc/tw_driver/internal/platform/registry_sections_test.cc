/*
 * Checks the two registry paths, then the readers that turn registry keys into maps. The fixture
 * holds an in-memory registry; each of its tests fills or breaks keys, calls GetSectionWin for one
 * key or ParseConfig for all subkeys of a key, and checks the map or the error record. A good
 * result is dereferenced twice, once for the status wrapper and once for the pointer inside it.
 */
#include "cloud/odbc/tw_driver/internal/platform/registry_sections.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/driver/in_memory_registry.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Key;
using ::testing::Pair;
using testing::InMemoryRegistry;

TEST(RegistryPathsTest, DriverPathKeepsDoubledSeparators) {
  EXPECT_EQ(GetOdbcIniRegistryPath(), "SOFTWARE\\WOW6432Node\\ODBC\\ODBC.INI");
  // 8 + 2 + 11 + 2 + 6 + 2 + 24 = 55: each separator in this path is two backslashes at run time,
  // while the ODBC.INI path above has single ones.
  EXPECT_EQ(GetDriverRegistryPath().size(), 55u);
  EXPECT_EQ(GetDriverRegistryPath(),
            "SOFTWARE\\\\WOW6432Node\\\\Korvel\\\\ODBC Driver for Tarnwell");
}

class RegistrySectionsTest : public ::testing::Test {
 protected:
  const std::string dsns_ = GetOdbcIniRegistryPath();
  InMemoryRegistry registry_;
};

TEST_F(RegistrySectionsTest, GetSectionWinReadsValuesAndDropsOversized) {
  const std::string path = dsns_ + "\\Sales";
  registry_.SetValue(path, "Catalog", "proj");
  // The explicit length 5 keeps the embedded NUL in the stored value; the section is expected to
  // hold only the part before it, "ab".
  registry_.SetValue(path, "Binary", std::string("ab\0cd", 5));
  // The limit is exclusive, for names as well as values: text of kMaxRegistryTextBytes is left out
  // without failing the section, and one byte less is kept whole.
  registry_.SetValue(path, "Long", std::string(kMaxRegistryTextBytes, 'x'));
  registry_.SetValue(path, "Fits", std::string(kMaxRegistryTextBytes - 1, 'y'));
  registry_.SetValue(path, std::string(kMaxRegistryTextBytes, 'n'), "v");
  auto section = GetSectionWin(registry_, path);
  ASSERT_TRUE(section.ok());
  EXPECT_THAT(**section,
              ElementsAre(Pair("Binary", "ab"), Pair("Catalog", "proj"),
                          Pair("Fits", std::string(kMaxRegistryTextBytes - 1,
                                                   'y'))));
}

TEST_F(RegistrySectionsTest, GetSectionWinFailsForMissingKey) {
  auto section = GetSectionWin(registry_, dsns_ + "\\Nope");
  ASSERT_FALSE(section.ok());
  EXPECT_EQ(section.record()->sql_state, "HY000");
  EXPECT_EQ(section.record()->message,
            "Can't open registry key with path: " + dsns_ + "\\Nope");
}

TEST_F(RegistrySectionsTest, ParseConfigReadsEverySubkey) {
  registry_.SetValue(dsns_ + "\\A", "k", "1");
  registry_.SetValue(dsns_ + "\\B", "k", "2");
  registry_.AddKey(dsns_ + "\\Empty");
  // Values of the top key itself do not become a section; only its subkeys do, even one without
  // values.
  registry_.SetValue(dsns_, "IgnoredValueOfTheKeyItself", "x");
  auto config = ParseConfig(registry_, dsns_);
  ASSERT_TRUE(config.ok());
  EXPECT_THAT(**config,
              ElementsAre(Pair("A", ElementsAre(Pair("k", "1"))),
                          Pair("B", ElementsAre(Pair("k", "2"))),
                          Pair("Empty", IsEmpty())));
}

TEST_F(RegistrySectionsTest, ParseConfigOfMissingKeyIsEmpty) {
  // Nothing was added to the registry, so this key is missing. ParseConfig answers an empty map
  // here, where GetSectionWin reports an error.
  auto config = ParseConfig(registry_, GetDriverRegistryPath());
  ASSERT_TRUE(config.ok());
  EXPECT_THAT(**config, IsEmpty());
}

TEST_F(RegistrySectionsTest, ParseConfigFailsWhenListingFails) {
  registry_.FailListing(dsns_, 13);
  auto config = ParseConfig(registry_, dsns_);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.record()->message,
            "RegQueryInfoKey failed with error code: 13");
}

TEST_F(RegistrySectionsTest, ParseConfigFailsWholeWhenASubkeyFails) {
  registry_.SetValue(dsns_ + "\\A", "k", "1");
  // A can be read, but no partial result comes back: the error for B replaces the whole map.
  registry_.FailOpen(dsns_ + "\\B");
  auto config = ParseConfig(registry_, dsns_);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.record()->message,
            "Can't open registry key with path: " + dsns_ + "\\B");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
