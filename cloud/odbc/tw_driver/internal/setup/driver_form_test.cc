// The data-source setup window on a headless display: what a new and a
// stored data source show, which fields enable OK and Test, the file row
// per mechanism, OK, Cancel, Escape and Return, the connection test's
// boxes, the option windows opened from it, and the value set that
// `RunDsnDialog` makes of it.
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
#include "testing/driver/scoped_temp_dir.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
using testing::Click;
using testing::HeadlessDisplay;
using testing::PressKey;
using testing::Select;
using testing::Type;
using Ids = DriverForm;

// These tests are scripts: `Then` queues steps, and the window's own loop, started afterwards,
// works them off in order. What typing or selecting does to the enabled and visible states is
// checked in a later step. Results are read after the loop from `SetupValues()`, which outlives
// the form and is therefore reset around each test.
class DriverFormTest : public ::testing::Test {
 protected:
  // The key directory lies inside the temporary one, so `temp_` has to be declared before
  // `protector_`: members are built in declaration order.
  DriverFormTest() : temp_("driver_form_test_"), protector_(temp_.path() + "/keys") {}
  void SetUp() override { ResetSetupValues(); }
  // A tester may capture a test's locals by reference; removing it here keeps a later test from
  // calling into variables that are gone.
  void TearDown() override {
    ResetSetupValues();
    SetConnectionTester(nullptr);
  }

  w::HWND Control(int id) { return display_.Control(id); }
  std::string Text(int id) { return w::GetWindowText(Control(id)); }
  bool Enabled(int id) { return w::IsWindowEnabled(Control(id)); }
  bool Visible(int id) { return w::IsWindowVisible(Control(id)); }
  void Then(std::function<void()> step) { display_.Then(std::move(step)); }
  // Blocks until the window is gone, so the last queued step must close it. The zero count then
  // shows that no step was left unrun, which would otherwise drop its expectations silently.
  void Open() {
    form_.Show();
    EXPECT_EQ(display_.pending_actions(), 0u);
  }
  const MainWindowValues& main() { return SetupValues().main; }

  testing::ScopedTempDir temp_;
  UserDataProtector protector_;
  // Declared before `form_` and so destroyed after it: the display still exists when the form's
  // destructor destroys a remaining window.
  HeadlessDisplay display_;
  DriverForm form_{nullptr};
};

// Name, project and key file start empty. OK stays disabled with two of the three filled and turns
// on with the last one.
TEST_F(DriverFormTest, ANewDataSourceNeedsNameProjectAndKeyFile) {
  form_.LoadDefaults();
  Then([&] {
    EXPECT_EQ(w::GetWindowText(display_.ActiveWindow()),
              "ODBC Driver for Tarnwell data source setup");
    EXPECT_EQ(Text(Ids::kMechanism), "Service Authentication");
    EXPECT_EQ(Text(Ids::kEncryptData), "For Current User Only");
    EXPECT_EQ(Text(Ids::kMinTls), "1.2");
    EXPECT_EQ(Text(Ids::kTrustedCerts), GetDefaultRootsPemPath());
    EXPECT_EQ(Text(Ids::kKeyFileLabel), "Key File Path:");
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_FALSE(Enabled(Ids::kTest));
    EXPECT_TRUE(Type(Control(Ids::kName), "Sales"));
    EXPECT_TRUE(Type(Control(Ids::kProject), "proj"));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_TRUE(Type(Control(Ids::kKeyFile), "/keys/sa.json"));
  });
  Then([&] {
    EXPECT_TRUE(Enabled(Ids::kOk));
    EXPECT_TRUE(Enabled(Ids::kTest));
    EXPECT_TRUE(Type(Control(Ids::kDescription), std::string(300, 'd')));
  });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Open();
  EXPECT_TRUE(main().closed_by_ok);
  EXPECT_EQ(main().dsn, "Sales");
  EXPECT_EQ(main().catalog, "proj");
  EXPECT_EQ(main().key_file_path, "/keys/sa.json");
  // 300 characters were typed and 255 are stored: text over the limit is cut, and OK still closes
  // the window.
  EXPECT_EQ(main().description, std::string(255, 'd'));
  EXPECT_EQ(main().use_system_trust_store, "0");
}

// The map holds no `OAuthMechanism`, so the mechanism starts empty and OK is off although name and
// project are filled.
TEST_F(DriverFormTest, MechanismsShowTheirFileRow) {
  form_.LoadMainValues({{"DSN", "Sales"}, {"Catalog", "proj"}});
  Then([&] {
    EXPECT_EQ(Text(Ids::kMechanism), "");
    EXPECT_FALSE(Enabled(Ids::kOk));
    // The name of a stored data source cannot be changed.
    EXPECT_TRUE(Control(Ids::kName)->has_style(w::ES_READONLY));
    EXPECT_TRUE(Select(Control(Ids::kMechanism), kApplicationDefaultCredentials));
  });
  Then([&] {
    // Application default credentials need no file: the row disappears, and name plus project are
    // enough for OK.
    EXPECT_FALSE(Visible(Ids::kKeyFile));
    EXPECT_FALSE(Visible(Ids::kKeyFileLabel));
    EXPECT_TRUE(Enabled(Ids::kOk));
    EXPECT_TRUE(Select(Control(Ids::kMechanism), kExternalAccountAuthentication));
  });
  Then([&] {
    EXPECT_TRUE(Visible(Ids::kKeyFile));
    EXPECT_EQ(Text(Ids::kKeyFileLabel), "Config File Path:");
    // The row is back under another label, and since its path is empty OK is disabled again.
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_TRUE(Click(Control(Ids::kUseSystemTrustStore)));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kTrustedCerts));
    EXPECT_TRUE(PressKey(display_.ActiveWindow(), w::VK_ESCAPE));
  });
  Open();
  // Escape keeps the loaded values.
  EXPECT_FALSE(main().closed_by_ok);
  // Two mechanisms were selected in the window, yet the name is still the empty one from loading,
  // because Escape writes no field back.
  EXPECT_EQ(main().mechanism_name, "");
}

// A stored "4" must come up by name with its own file label, and the loaded fields enable OK
// without any typing.
TEST_F(DriverFormTest, StoredValuesAndReturnAsOk) {
  form_.LoadMainValues({{"DSN", "Sales"},
                        {"OAuthMechanism", "4"},
                        {"KeyFilePath", "/cfg/external.json"},
                        {"Catalog", "proj"},
                        {"UseSystemTrustStore", "1"},
                        {"TrustedCerts", "/certs/ca.pem"}});
  Then([&] {
    EXPECT_EQ(Text(Ids::kMechanism), kExternalAccountAuthentication);
    EXPECT_EQ(Text(Ids::kKeyFileLabel), "Config File Path:");
    EXPECT_FALSE(Enabled(Ids::kTrustedCerts));
    EXPECT_TRUE(Enabled(Ids::kOk));
    EXPECT_TRUE(PressKey(display_.ActiveWindow(), w::VK_RETURN));
  });
  Open();
  EXPECT_TRUE(main().closed_by_ok);
  // The disabled certificate row is still saved.
  EXPECT_EQ(main().trusted_certs, "/certs/ca.pem");
  EXPECT_EQ(main().use_system_trust_store, "1");
}

TEST_F(DriverFormTest, TestButtonShowsTheResult) {
  std::vector<DsnKeyMap> tested;
  std::vector<odbc_internal::StatusRecord> answers = {
      odbc_internal::StatusRecord(),
      odbc_internal::StatusRecord("28000", "[Tarnwell] invalid_grant")};
  // `tested` and `answers` are captured by reference and must outlive the window loop. Each call
  // uses up one prepared answer, first the empty record for success, then the failure, so the
  // script may click Test no more than twice.
  SetConnectionTester([&](const DsnKeyMap& map, const DsnKeyMap&) {
    tested.push_back(map);
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  form_.LoadMainValues({{"DSN", "Sales"},
                        {"OAuthMechanism", "0"},
                        {"KeyFilePath", "/keys/sa.json"},
                        {"Catalog", "proj"}});
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kTest))); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kTest))); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kCancel))); });
  Open();
  ASSERT_EQ(tested.size(), 2u);
  // Loaded as "0", the mechanism reaches the tester by the name shown in the window.
  EXPECT_EQ(tested[0].at("OAuthMechanism"), "Service Authentication");
  EXPECT_EQ(tested[0].count("DSN"), 0u);
  EXPECT_EQ(tested[0].at("Catalog"), "proj");
  const auto& boxes = display_.dialogs().boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Test Results");
  EXPECT_EQ(boxes[0].text,
            "SUCCESS!\n\nSuccessfully connected to data source!\n\n");
  EXPECT_TRUE(boxes[0].topmost());
  EXPECT_EQ(boxes[1].title, "Error");
  // The box shows the record's message alone, without the state 28000.
  EXPECT_EQ(boxes[1].text, "[Tarnwell] invalid_grant");
  EXPECT_EQ(boxes[1].icon(), w::MB_ICONERROR);
  EXPECT_FALSE(main().closed_by_ok);
}

TEST_F(DriverFormTest, CancelReloadsTheOptionWindowsFromTheLoadedMap) {
  form_.LoadMainValues({{"DSN", "Sales"}, {"ProxyHost", "stored-proxy"}});
  // Changes the shared value directly, without opening the proxy window; Cancel must put the
  // loaded "stored-proxy" back.
  SetupValues().proxy.proxy_host = "changed-in-window";
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kCancel))); });
  Open();
  EXPECT_EQ(SetupValues().proxy.proxy_host, "stored-proxy");
}

TEST_F(DriverFormTest, AnOptionWindowRunsWhileTheMainWindowIsDisabled) {
  form_.LoadDefaults();
  // Remembered from the first step, because `ActiveWindow()` gives the proxy window once that is
  // open.
  w::HWND main_window = nullptr;
  Then([&] {
    main_window = display_.ActiveWindow();
    EXPECT_TRUE(Click(Control(Ids::kProxyOptions)));
  });
  Then([&] {
    // Runs while the proxy window is open, so this Escape closes that window alone; the next step
    // finds the main window enabled again.
    EXPECT_NE(display_.ActiveWindow(), main_window);
    EXPECT_FALSE(w::IsWindowEnabled(main_window));
    EXPECT_TRUE(PressKey(display_.ActiveWindow(), w::VK_ESCAPE));
  });
  Then([&] {
    EXPECT_TRUE(w::IsWindowEnabled(main_window));
    EXPECT_TRUE(PressKey(main_window, w::VK_ESCAPE));
  });
  Open();
}

TEST_F(DriverFormTest, RunDsnDialogMakesTheValueSet) {
  form_.LoadMainValues({{"DSN", "Sales"},
                        {"OAuthMechanism", "3"},
                        {"Catalog", "proj"}});
  // Set as display names, which must come out as numbers: "LegacySQL" as "0" and "LOG_WARNING" as
  // "2".
  SetupValues().advanced.SQLDialect = "LegacySQL";
  SetupValues().proxy.proxy_password = "typed-secret";
  SetupValues().logging.level_name = "LOG_WARNING";
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  DsnValueSet values;
  auto name = RunDsnDialog(form_, values, protector_);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(*name, "Sales");
  EXPECT_EQ(values.OAuthMechanism, "3");
  EXPECT_EQ(values.SQLDialect, "0");
  EXPECT_EQ(values.LogLevel, "2");
  // The protected text is checked by opening it with the same protector, not by comparing it with
  // a fixed string.
  auto opened = DecryptPassword(values.ProxyPwd_Enc, protector_);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, "typed-secret");
  EXPECT_EQ(values.ProxyPwd, "");
}

TEST(MechanismNameOf, Numbers) {
  EXPECT_EQ(MechanismNameOf("0"), kServiceAuthentication);
  EXPECT_EQ(MechanismNameOf("3"), kApplicationDefaultCredentials);
  EXPECT_EQ(MechanismNameOf("4"), kExternalAccountAuthentication);
  // A number without a display name gives the empty text, just like no number at all.
  EXPECT_EQ(MechanismNameOf("2"), "");
  EXPECT_EQ(MechanismNameOf(""), "");
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
