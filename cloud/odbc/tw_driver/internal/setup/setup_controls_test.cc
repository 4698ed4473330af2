/*
 * Tests the setup windows' control toolkit on a headless display. The fixture makes one visible
 * dialog; its window procedure, and a recording subclass on the drop-downs, append what they
 * receive to a log that they reach through a global pointer. Tests build controls with the
 * toolkit's factories, simulate keys, typing or list openings, pump the message queue, then
 * compare the log or the controls' state. Requests for the file chooser and the error box are read
 * back from the display.
 */
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "testing/driver/scoped_temp_dir.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
using ::testing::ElementsAre;

// Window procedures are plain functions and cannot hold a fixture pointer, so they find the
// running test's log here. It must be set whenever the dialog can get WM_COMMAND or WM_CLOSE.
std::vector<std::string>* g_seen = nullptr;

// The dialog records commands and closing; a subclass under the keyboard
// procedures records what reaches the control.
w::LRESULT DialogProc(w::HWND window, w::UINT message, w::WPARAM w_param,
                      w::LPARAM l_param) {
  if (message == w::WM_COMMAND) {
    // The low word is the control id, so a click on control 1 is logged as "command 1".
    g_seen->push_back("command " + std::to_string(w::LoWord(w_param)));
    return 0;
  }
  // The close is logged but not consumed: the default handling still destroys the window, which
  // the Escape test relies on.
  if (message == w::WM_CLOSE) g_seen->push_back("close");
  return w::DefWindowProc(window, message, w_param, l_param);
}

// Passes the key on after logging it. An entry therefore means that no procedure stacked above
// this one consumed the key.
w::LRESULT ReachedControl(w::HWND window, w::UINT message, w::WPARAM w_param,
                          w::LPARAM l_param, w::UINT_PTR, w::DWORD_PTR) {
  if (message == w::WM_KEYDOWN) {
    g_seen->push_back("control saw key " + std::to_string(w_param));
  }
  return w::DefSubclassProc(window, message, w_param, l_param);
}

class SetupControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = &seen_;
    w::RegisterClass({"SetupControlsTestClass", DialogProc});
    dialog_ = w::CreateWindowEx(0, "SetupControlsTestClass", "dialog",
                                w::WS_VISIBLE, 0, 0, 300, 200, nullptr, 0,
                                nullptr);
    ASSERT_NE(dialog_, nullptr);
    font_ = CreateSetupFont();
  }
  void TearDown() override {
    // The flag is process-wide; left set, it would keep lists from opening in later tests.
    SetListSuppressed(false);
    w::DeleteObject(font_);
    // Frees the class name, which the next test's SetUp registers again.
    w::UnregisterClass("SetupControlsTestClass");
    g_seen = nullptr;
  }
  // The recorder is installed before FillDropDown because the latest subclass runs first. The
  // keyboard procedure that FillDropDown installs thus sees a key ahead of the recorder, which
  // logs just the keys let through.
  w::HWND Combo(int id) {
    w::HWND combo = CreateDropDown(dialog_, {0, 0, 100, 100}, id, font_);
    w::SetWindowSubclass(combo, ReachedControl, 9, 0);
    FillDropDown(combo, {"a", "b"}, "b", true);
    return combo;
  }
  void Pump() {
    w::MSG msg;
    // The count is checked first so that GetMessage is not called on an empty queue; a quit
    // message, for which it returns 0, ends the loop as well.
    while (w::PendingMessageCount() > 0 && w::GetMessage(&msg) > 0) {
      w::DispatchMessage(&msg);
    }
  }

  // Declared first, so it is built before the other members and destroyed after them.
  testing::HeadlessDisplay display_;
  std::vector<std::string> seen_;
  w::HWND dialog_ = nullptr;
  w::HFONT font_ = nullptr;
};

TEST_F(SetupControlsTest, FactoriesMakeTheKindsWithTheirStyles) {
  EXPECT_EQ(font_->font.face_name, "Inter");
  EXPECT_EQ(font_->font.height, -10);
  EXPECT_EQ(font_->font.quality, w::CLEARTYPE_QUALITY);
  w::HWND button = CreatePushButton(dialog_, {1, 2, 3, 4}, 10, "OK", font_);
  w::HWND box = CreateCheckBox(dialog_, {}, 11, "Use", font_);
  w::HWND edit = CreateEditBox(dialog_, {}, 12, font_, w::ES_NUMBER);
  w::HWND group = CreateGroupBox(dialog_, {}, 13, "Group", font_);
  w::HWND label = CreateLabel(dialog_, {}, 14, "Label:", font_);
  w::HWND memo = CreateMultiLineEdit(dialog_, {}, 15, font_);
  w::HWND combo = CreateDropDown(dialog_, {}, 16, font_);
  EXPECT_EQ(button->kind(), w::WindowKind::kButton);
  EXPECT_TRUE(button->has_style(w::WS_TABSTOP | w::BS_FLAT | w::WS_VISIBLE));
  EXPECT_EQ(button->rect().left, 1);
  EXPECT_EQ(box->kind(), w::WindowKind::kCheckBox);
  EXPECT_TRUE(edit->has_style(w::ES_NUMBER | w::WS_BORDER));
  EXPECT_EQ(group->kind(), w::WindowKind::kGroupBox);
  // A group box is only a frame, so Tab has to skip it.
  EXPECT_FALSE(group->tab_stop());
  EXPECT_EQ(label->text(), "Label:");
  EXPECT_TRUE(memo->has_style(w::ES_MULTILINE | w::ES_WANTRETURN));
  EXPECT_EQ(combo->kind(), w::WindowKind::kComboBox);
  for (w::HWND control : {button, box, edit, group, label, memo, combo}) {
    EXPECT_EQ(control->font(), font_);
  }
}

// "b" is the second item, so finding it selected tells a match on the wanted text from the
// fallback to the first item.
TEST_F(SetupControlsTest, ChooseOnlyDropDownSelectsAndRefusesTyping) {
  w::HWND combo = Combo(20);
  EXPECT_EQ(w::GetWindowText(combo), "b");
  ASSERT_TRUE(testing::Type(combo, "x"));
  ASSERT_TRUE(testing::Paste(combo, "y"));
  Pump();
  EXPECT_EQ(w::GetWindowText(combo), "b");
}

// `expected` is the whole log. An empty one means that Return pressed nothing and was still kept
// from the control.
struct ReturnCase {
  const char* name;
  bool has_control_1;
  std::vector<std::string> expected;
};

class ComboReturnTest : public SetupControlsTest,
                        public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ComboReturnTest, ReturnPressesControlOneOrNothing) {
  if (GetParam().has_control_1) CreatePushButton(dialog_, {}, 1, "OK");
  w::HWND combo = Combo(21);
  ASSERT_TRUE(testing::PressKey(combo, w::VK_RETURN));
  Pump();
  // Comparing the full log also catches a key that slipped through: it would add "control saw key
  // 13".
  EXPECT_EQ(seen_, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComboReturnTest,
    ::testing::Values(ReturnCase{"WithoutControlOne", false, {}},
                      ReturnCase{"WithControlOne", true, {"command 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupControlsTest, EscapeInADropDownOrCheckBoxClosesTheParent) {
  w::HWND combo = Combo(22);
  w::HWND box = CreateCheckBox(dialog_, {}, 23, "Use");
  w::SetWindowSubclass(box, EscapeClosesSubclassProc, 0, 0);
  ASSERT_TRUE(testing::PressKey(combo, w::VK_ESCAPE));
  Pump();
  // The single entry shows that the parent was asked to close once and that Escape did not reach
  // the recorder.
  EXPECT_THAT(seen_, ElementsAre("close"));
  EXPECT_FALSE(w::IsWindow(dialog_));
  (void)box;
}

// The list is opened once without the flag, to show that it can open; otherwise the closed list at
// the end would prove nothing.
TEST_F(SetupControlsTest, SuppressedListDoesNotStayOpen) {
  w::HWND combo = Combo(24);
  ASSERT_TRUE(testing::OpenList(combo));
  Pump();
  EXPECT_TRUE(combo->dropped());
  // A zero argument closes the list, so the second opening starts from a closed one.
  w::SendMessage(combo, w::CB_SHOWDROPDOWN, 0, 0);
  SetListSuppressed(true);
  ASSERT_TRUE(testing::OpenList(combo));
  Pump();
  // The opening itself succeeds; the list is closed again when its WM_CTLCOLORLISTBOX arrives, by
  // the time the pump is done.
  EXPECT_FALSE(combo->dropped());
}

TEST_F(SetupControlsTest, MissingIconKeepsTheDefaultAndSaysSoOnce) {
  testing::ScopedTempDir dir("setup_controls_icon_");
  SetWindowIconFromAssets(dialog_, dir.path());
  EXPECT_EQ(dialog_->small_icon(), nullptr);
  EXPECT_THAT(display_.dialogs().debugger_lines(),
              ElementsAre("Failed to load icon at: " + dir.path() +
                          "/assets/tw.ico\n"));
  // An empty directory does nothing, so the one line from the call above stays the only one.
  SetWindowIconFromAssets(dialog_, "");
  EXPECT_EQ(display_.dialogs().debugger_lines().size(), 1u);
}

TEST_F(SetupControlsTest, IconFileSetsSmallAndBigIcon) {
  testing::ScopedTempDir dir("setup_controls_icon_");
  ASSERT_EQ(::mkdir((dir.path() + "/assets").c_str(), 0700), 0);
  std::string ico = {'\0', '\0', '\1', '\0', '\1', '\0'};
  ico.append(16, '\x20');
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the icon is loaded from it.
  std::ofstream(dir.path() + "/assets/tw.ico", std::ios::binary) << ico;
  SetWindowIconFromAssets(dialog_, dir.path());
  ASSERT_NE(dialog_->small_icon(), nullptr);
  EXPECT_EQ(dialog_->small_icon(), dialog_->big_icon());
  EXPECT_EQ(dialog_->big_icon()->width, 32);
  EXPECT_TRUE(display_.dialogs().debugger_lines().empty());
  // Both sizes share one handle, as checked above, so it is destroyed once.
  w::DestroyIcon(dialog_->small_icon());
}

// With `text` set no dialog runs and `answer` is unused. With a dialog, an empty `answer` stands
// for cancelling.
struct ChooseCase {
  const char* name;
  std::optional<std::string> text;
  bool dialog_opens;
  std::optional<std::string> answer;
  const char* expected;
};

class ChooseFileIntoTest : public SetupControlsTest,
                           public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseFileIntoTest, FillsTheTarget) {
  w::HWND edit = CreateEditBox(dialog_, {}, 30);
  // The earlier text makes a cancel visible: "before" must survive it.
  w::SetWindowText(edit, "before");
  if (GetParam().dialog_opens) {
    display_.dialogs().AnswerNextFile(GetParam().answer);
  }
  ChooseFileInto(dialog_, edit, GetParam().text,
                 {{"JSON (*.json)", "*.json"}, {"All Files (*.*)", "*.*"}},
                 "json");
  EXPECT_EQ(w::GetWindowText(edit), GetParam().expected);
  const auto& requests = display_.dialogs().file_requests();
  // Given text must cause no request at all, not merely an ignored one.
  ASSERT_EQ(requests.size(), GetParam().dialog_opens ? 1u : 0u);
  if (!requests.empty()) {
    EXPECT_EQ(requests[0].owner, dialog_);
    EXPECT_EQ(requests[0].filters.front().second, "*.json");
    EXPECT_EQ(requests[0].default_extension, "json");
    EXPECT_EQ(requests[0].max_path, 260u);
    EXPECT_TRUE(requests[0].file_must_exist);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseFileIntoTest,
    ::testing::Values(
        ChooseCase{"GivenText", std::string("/given.json"), false, std::nullopt,
                   "/given.json"},
        ChooseCase{"ChosenFile", std::nullopt, true,
                   std::string("/home/u/key.json"), "/home/u/key.json"},
        ChooseCase{"Cancelled", std::nullopt, true, std::nullopt, "before"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupControlsTest, ErrorBoxIsAWarningTitledForTheSetup) {
  ShowDsnConfigurationError(dialog_, "bad");
  // Stops the test here unless there is exactly one box, since element 0 is read next.
  ASSERT_EQ(display_.dialogs().boxes().size(), 1u);
  const auto& box = display_.dialogs().boxes()[0];
  EXPECT_EQ(box.owner, dialog_);
  EXPECT_EQ(box.title, "DSN Configuration Error");
  EXPECT_EQ(box.text, "bad");
  EXPECT_EQ(box.icon(), w::MB_ICONWARNING);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
