/*
 * Drives the proxy window on a headless display and checks the shared setup values afterwards.
 * Because showing the window blocks, a test first queues its clicks and key presses as steps, then
 * opens the window, and the steps run inside its message loop. The last step has to close the
 * window, or the call would not return. Further tests cover loading a stored password and the port
 * rule without opening the window.
 */
#include "cloud/odbc/tw_driver/internal/setup/proxy_options_window.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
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
using testing::Paste;
using testing::PressKey;
using testing::Type;
using Ids = ProxyOptionsWindow;

// The member order matters: `protector_` takes its key path from `temp_`, so `temp_` is declared
// first. `window_` comes last and is thus destroyed first, while the display that it was opened on
// still exists.
class ProxyOptionsWindowTest : public ::testing::Test {
 protected:
  ProxyOptionsWindowTest()
      : temp_("proxy_window_test_"), protector_(temp_.path() + "/keys") {}
  // The setup values outlive a single test, so they are reset on both sides to keep one case from
  // seeing another's settings.
  void SetUp() override { ResetSetupValues(); }
  void TearDown() override { ResetSetupValues(); }

  w::HWND Control(int id) { return display_.Control(id); }
  std::string Text(int id) { return w::GetWindowText(Control(id)); }
  bool Enabled(int id) { return w::IsWindowEnabled(Control(id)); }
  void Then(std::function<void()> step) { display_.Then(std::move(step)); }
  // Queue every step with `Then` before calling this. The check for zero pending actions catches a
  // window that closed too early, which would leave expectations unrun and the test passing for
  // nothing.
  void Open() {
    window_.Show();
    EXPECT_EQ(display_.pending_actions(), 0u);
  }
  const ProxyOptionValues& values() { return SetupValues().proxy; }
  // Checks the box, fills host and port.
  void EnableWith(const std::string& host, const std::string& port) {
    // The click is a step of its own because the edit boxes are disabled until the window has
    // handled it.
    Then([&] { EXPECT_TRUE(Click(Control(Ids::kUseProxy))); });
    // Captures by copy: the step runs inside `Open`, after this function has returned and its
    // reference parameters may be gone.
    Then([=] {
      EXPECT_TRUE(Type(Control(Ids::kHost), host));
      EXPECT_TRUE(Type(Control(Ids::kPort), port));
    });
  }

  testing::ScopedTempDir temp_;
  UserDataProtector protector_;
  HeadlessDisplay display_;
  ProxyOptionsWindow window_;
};

TEST_F(ProxyOptionsWindowTest, UncheckedOkStoresOffAndEmptiesEverything) {
  // Sealed with the same protector that `Load` is given below, so the password can be opened
  // again.
  auto sealed = EncryptPassword("pw", protector_);
  ASSERT_TRUE(sealed.ok());
  window_.Load({{"ProxyEnable", "1"},
                {"ProxyHost", "proxy"},
                {"ProxyPort", "3128"},
                {"ProxyUid", "me"},
                {"ProxyPwd_Enc", *sealed}},
               protector_);
  EXPECT_EQ(values().proxy_password, "pw");
  Then([&] {
    EXPECT_TRUE(w::IsDlgButtonChecked(display_.ActiveWindow(), Ids::kUseProxy));
    EXPECT_EQ(Text(Ids::kHost), "proxy");
    EXPECT_EQ(Text(Ids::kPassword), "pw");
    EXPECT_TRUE(Control(Ids::kPassword)->has_style(w::ES_PASSWORD));
    EXPECT_TRUE(Enabled(Ids::kOk));
    // The box was loaded ticked, so this click turns the proxy off.
    EXPECT_TRUE(Click(Control(Ids::kUseProxy)));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kHost));
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  EXPECT_EQ(values().proxy_enable, "0");
  // Saved copies are checked as well as working ones, since a leftover there would come back on
  // Cancel.
  for (const std::string* text :
       {&values().proxy_host, &values().proxy_port, &values().proxy_uid,
        &values().proxy_password, &values().saved_proxy_host,
        &values().saved_proxy_password}) {
    EXPECT_EQ(*text, "");
  }
}

// A case with `shown` set expects a refusal, one with `stored` set expects acceptance; the test
// picks its path by whether `shown` is null.
struct PortCase {
  const char* name;
  const char* typed;   // typed into the digits-only box
  const char* pasted;  // then pasted, when not null
  const char* shown;   // between the quotes of the message; null: accepted
  const char* stored = nullptr;  // the port stored when accepted
};

class ProxyPortTest : public ProxyOptionsWindowTest,
                      public ::testing::WithParamInterface<PortCase> {};

TEST_P(ProxyPortTest, PortIsCheckedOnOk) {
  window_.LoadDefaults();
  EnableWith("proxy", GetParam().typed);
  // The step is queued even when there is nothing to paste; it then does nothing.
  Then([&] {
    if (GetParam().pasted != nullptr) {
      EXPECT_TRUE(Paste(Control(Ids::kPort), GetParam().pasted));
    }
  });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  // A refused port leaves the window open, so an extra step must close it for `Open` to return. An
  // accepted port closes it by itself, and a further step would stay pending.
  if (GetParam().shown != nullptr) {
    Then([&] {
      ASSERT_TRUE(w::IsWindow(window_.window()));
      EXPECT_EQ(values().proxy_enable, "1");
      EXPECT_TRUE(PressKey(Control(Ids::kHost), w::VK_ESCAPE));
    });
  }
  Open();
  const auto& boxes = display_.dialogs().boxes();
  if (GetParam().shown == nullptr) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(values().proxy_port, GetParam().stored);
    EXPECT_EQ(values().proxy_host, "proxy");
    EXPECT_EQ(values().proxy_enable, "1");
    return;
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "DSN Configuration Error");
  EXPECT_EQ(boxes[0].icon(), w::MB_ICONWARNING);
  EXPECT_EQ(boxes[0].text,
            std::string("[Korvel][Tarnwell] (1060) Invalid port: '") +
                GetParam().shown +
                "'.\nValid values are in the range [0, 65535].");
  EXPECT_EQ(values().proxy_enable, "1");
  // Host and port are still empty because the port is checked before either is written.
  EXPECT_EQ(values().proxy_port, "");
  EXPECT_EQ(values().proxy_host, "");
}

// Typing and pasting differ on purpose: typing "8a" leaves "8" in the digits-only box and is
// accepted, while typing "8" and pasting "a" gives "8a", which only the check on OK refuses.
// "000080" fails for its six characters, not for its value of 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyPortTest,
    ::testing::Values(PortCase{"TooLarge", "65536", nullptr, "65536"},
                      PortCase{"Zero", "0", nullptr, nullptr, "0"},
                      PortCase{"Largest", "65535", nullptr, nullptr, "65535"},
                      PortCase{"TypedLettersAreFiltered", "8a", nullptr,
                               nullptr, "8"},
                      PortCase{"PastedLetters", "8", "a", "8a"},
                      PortCase{"PastedWord", "1", "abc", "1abc"},
                      PortCase{"PastedMinus", "", "-1", "-1"},
                      PortCase{"SixDigits", "000080", nullptr, "000080"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows the OK button through each state: enabled with the box clear, disabled once it is
// ticked, still disabled with a host alone, enabled when the port is added. User name and password
// stay empty and do not matter.
TEST_F(ProxyOptionsWindowTest, OkNeedsHostAndPortOnly) {
  window_.LoadDefaults();
  Then([&] {
    EXPECT_TRUE(Enabled(Ids::kOk));
    EXPECT_TRUE(Click(Control(Ids::kUseProxy)));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_TRUE(Type(Control(Ids::kHost), "proxy"));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_TRUE(PressKey(Control(Ids::kHost), w::VK_RETURN));  // refused
  });
  Then([&] {
    // The window must have survived Return, since a disabled OK is not carried out from the
    // keyboard either.
    ASSERT_TRUE(w::IsWindow(window_.window()));
    EXPECT_TRUE(Type(Control(Ids::kPort), "8080"));
  });
  Then([&] {
    EXPECT_TRUE(Enabled(Ids::kOk));
    EXPECT_TRUE(PressKey(Control(Ids::kPort), w::VK_RETURN));
  });
  Open();
  EXPECT_EQ(values().proxy_enable, "1");
  EXPECT_EQ(values().proxy_port, "8080");
  EXPECT_EQ(values().proxy_uid, "");
  EXPECT_EQ(values().proxy_password, "");
}

TEST_F(ProxyOptionsWindowTest, CancelKeepsTheLoadedHost) {
  window_.Load({{"ProxyEnable", "1"}, {"ProxyHost", "old"},
                {"ProxyPort", "1"}});
  // Changes only the control. The working value stays "old", as typed text is not stored before
  // OK.
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kHost), "-new")); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kCancel))); });
  Open();
  EXPECT_EQ(values().proxy_host, "old");
  EXPECT_EQ(values().proxy_enable, "1");
}

// `kept` is both the value expected after loading and the one that would be stored again.
struct StoredCase {
  const char* name;
  const char* stored;
  const char* kept;
};

class StoredPasswordTest : public ProxyOptionsWindowTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredPasswordTest, UnopenedPasswordLoadsEmptyAndIsKept) {
  window_.Load({{"ProxyPwd_Enc", GetParam().stored}}, protector_);
  EXPECT_EQ(values().proxy_password, "");
  EXPECT_EQ(values().kept_password_enc, GetParam().kept);
  // Storing must hand back the unopened text unchanged, so that loading and saving a configuration
  // does not destroy a password this protector cannot open.
  auto stored = StoredProxyPassword(protector_);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, GetParam().kept);
}

// Covers no password, a text that this protector did not seal, and one that is not even
// hexadecimal. None may be altered or reported as an opened password.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPasswordTest,
    ::testing::Values(StoredCase{"Empty", "", ""},
                      StoredCase{"NotSealedHere", "0200AB", "0200AB"},
                      StoredCase{"NotHex", "secret?", "secret?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyOptionsWindowTest, TypedPasswordReplacesAKeptOne) {
  window_.Load({{"ProxyEnable", "1"}, {"ProxyHost", "h"}, {"ProxyPort", "1"},
                {"ProxyPwd_Enc", "0200AB"}},
               protector_);
  // Confirmed without a password: the kept value stays.
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  // The same window object is opened twice in this test, which also shows that it can be reused
  // after closing.
  Open();
  EXPECT_EQ(values().kept_password_enc, "0200AB");
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kPassword), "typed")); });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Open();
  // A typed password must clear the kept text; otherwise two candidates would compete when
  // storing.
  EXPECT_EQ(values().kept_password_enc, "");
  auto stored = StoredProxyPassword(protector_);
  ASSERT_TRUE(stored.ok());
  // The sealed text is opened again and compared as plain text, so the test does not depend on its
  // sealed form.
  auto opened = DecryptPassword(*stored, protector_);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, "typed");
}

TEST(ProxyPortRuleTest, DigitsOnlyUpTo65535) {
  // Leading zeros are fine within five characters.
  for (const char* good : {"0", "1", "65535", "00001"}) {
    EXPECT_TRUE(IsValidProxyPort(good)) << good;
  }
  // Signs, spaces and bytes outside ASCII are refused, as the rule accepts only '0' to '9' and
  // does no trimming.
  for (const char* bad : {"", "65536", "8a", "abc", "-1", "+1", " 1", "999999",
                          "\xd9\xa1"}) {
    EXPECT_FALSE(IsValidProxyPort(bad)) << bad;
  }
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
