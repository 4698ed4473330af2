/*
 * Exercises the installer wrapper in two situations: with a library that cannot serve the calls,
 * and with the real one. The failure cases run under a headless display that records message
 * boxes, so both the return values and the number of boxes can be checked.
 */
#include "cloud/odbc/tw_driver/internal/platform/odbc_installer.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

// The name serves twice: as the suffix of the test's name and, in the last check of the test body,
// to choose the expected number of boxes.
struct MissingCase {
  const char* name;
  const char* library;
  const char* message_start;
};

class MissingInstallerTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingInstallerTest, FailsWithOneInstallerErrorBox) {
  testing::HeadlessDisplay display;
  auto installer = MakeLibraryOdbcInstaller(GetParam().library);
  EXPECT_FALSE(installer->WriteDSNToIni("Sales", "Tarnwell"));
  // The repeated call must fail again without adding a box.
  EXPECT_FALSE(installer->WriteDSNToIni("Sales", "Tarnwell"));
  EXPECT_FALSE(installer->WritePrivateProfileString("Sales", "Catalog", "p",
                                                    kOdbcIniFileName));
  EXPECT_EQ(installer->GetConfigMode(), std::nullopt);
  const auto& boxes = display.dialogs().boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0].title, "ODBC Installer Error");
  EXPECT_EQ(boxes[0].icon(), widgets::MB_ICONERROR);
  EXPECT_THAT(boxes[0].text, ::testing::StartsWith(GetParam().message_start));
  // One box per missing library or function, not one per call.
  EXPECT_EQ(boxes.size(), std::string(GetParam().name) == "NoLibrary" ? 1u : 3u);
}

// With libm.so.6 the load succeeds but three different functions are missing, which gives three
// boxes. With the absent library the single load failure accounts for all four calls.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingInstallerTest,
    ::testing::Values(
        MissingCase{"NoLibrary", "libtw-no-such-installer.so.9",
                    "Could not load libtw-no-such-installer.so.9"},
        MissingCase{"NoFunctions", "libm.so.6",
                    "Function SQLWriteDSNToIni not found in libm.so.6"}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs the real installer library to be present. The mode is state shared by the whole process,
// so the value read first is put back at the end.
TEST(SystemOdbcInstallerTest, ConfigModeIsTheLibrarys) {
  OdbcInstaller& installer = SystemOdbcInstaller();
  auto before = installer.GetConfigMode();
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(installer.SetConfigMode(1));  // user data sources only
  EXPECT_EQ(installer.GetConfigMode(), 1);
  EXPECT_TRUE(installer.SetConfigMode(*before));
  EXPECT_EQ(installer.GetConfigMode(), before);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
