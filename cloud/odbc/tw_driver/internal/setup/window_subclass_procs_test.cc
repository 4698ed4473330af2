/*
 * Tests the two subclass procedures by sending messages straight to windows made in the test, so
 * results can be checked right after each call, without pumping a queue. The read-only tests
 * compare an edit's text after blocked and allowed messages. The dialog-key tests share a parent
 * with four controls and watch the focus, a count of WM_CLOSE messages and whether the parent was
 * destroyed.
 */
#include "cloud/odbc/tw_driver/internal/setup/window_subclass_procs.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

using widgets::HWND;
using widgets::LPARAM;
using widgets::LRESULT;
using widgets::UINT;
using widgets::Window;
using widgets::WindowKind;
using widgets::WPARAM;

struct EditCase {
  const char* name;
  UINT message;
  WPARAM w_param;
  std::string expected_text;
};

class ReadOnlyEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ReadOnlyEditTest, IgnoresEditsKeepsTheRest) {
  auto dialog = Window::CreateTopLevel("dialog");
  HWND edit = dialog->CreateChild(WindowKind::kEdit, 1, "value");
  ASSERT_TRUE(widgets::SetWindowSubclass(edit, ReadOnlyEditSubclassProc, 1, 0));
  // Without text on the clipboard, a paste that got through could not be told from a blocked one.
  widgets::SetClipboardText("pasted");
  EXPECT_EQ(widgets::SendMessage(edit, GetParam().message, GetParam().w_param,
                                 0),
            0);
  EXPECT_EQ(edit->text(), GetParam().expected_text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyEditTest,
    ::testing::Values(EditCase{"Char", widgets::WM_CHAR, 'x', "value"},
                      EditCase{"Backspace", widgets::WM_CHAR, widgets::VK_BACK,
                               "value"},
                      EditCase{"Cut", widgets::WM_CUT, 0, "value"},
                      EditCase{"Paste", widgets::WM_PASTE, 0, "value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadOnlyEditTest, CopyAndProgrammaticTextStillWork) {
  auto dialog = Window::CreateTopLevel("dialog");
  HWND edit = dialog->CreateChild(WindowKind::kEdit, 1, "value");
  widgets::SetWindowSubclass(edit, ReadOnlyEditSubclassProc, 1, 0);
  // Emptied first, so that "value" can only come from the copy below and not from an earlier test.
  widgets::SetClipboardText("");
  widgets::SendMessage(edit, widgets::WM_COPY, 0, 0);
  EXPECT_EQ(widgets::GetClipboardText(), "value");
  widgets::SendMessage(edit, widgets::WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>("new"));
  EXPECT_EQ(edit->text(), "new");
}

// The dialog procedure is a plain function without access to the fixture, so the count is global
// and SetUp zeroes it for each test.
int g_close_count = 0;
LRESULT CountingDialogProc(HWND window, UINT message, WPARAM w_param,
                           LPARAM l_param) {
  if (message == widgets::WM_CLOSE) ++g_close_count;
  return widgets::DefWindowProc(window, message, w_param, l_param);
}

class DialogKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_close_count = 0;
    // The key state is set through a free function and is not part of the fixture, so it is
    // cleared here and again in TearDown, lest a held Shift reverse Tab in another test.
    widgets::SetKeyDown(widgets::VK_SHIFT, false);
    // Makes edits 1, 2 and 4 as tab stops and 3 as a static that is none, so the tab order is 1,
    // 2, 4.
    for (int id = 1; id <= 4; ++id) {
      HWND control = dialog_->CreateChild(id == 3 ? WindowKind::kStatic
                                                  : WindowKind::kEdit,
                                          id, "", id != 3);
      widgets::SetWindowSubclass(control, DialogKeySubclassProc, 1, 0);
    }
  }
  void TearDown() override { widgets::SetKeyDown(widgets::VK_SHIFT, false); }

  HWND Control(int id) { return widgets::GetDlgItem(dialog_.get(), id); }
  LRESULT KeyDown(HWND control, int key) {
    return widgets::SendMessage(control, widgets::WM_KEYDOWN,
                                static_cast<WPARAM>(key), 0);
  }

  // Initialised before SetUp runs, which adds the children to it.
  std::unique_ptr<Window> dialog_ =
      Window::CreateTopLevel("dialog", CountingDialogProc);
};

TEST_F(DialogKeyTest, TabMovesFocusInTabOrder) {
  widgets::SetFocus(Control(1));
  EXPECT_EQ(KeyDown(Control(1), widgets::VK_TAB), 0);
  EXPECT_EQ(widgets::GetFocus(), Control(2));
  KeyDown(Control(2), widgets::VK_TAB);  // 3 is no tab stop
  EXPECT_EQ(widgets::GetFocus(), Control(4));
  // 4 is the last stop, so the order wraps round to 1.
  KeyDown(Control(4), widgets::VK_TAB);
  EXPECT_EQ(widgets::GetFocus(), Control(1));
}

// Going back from 1 wraps to 4, and from 4 skips the static 3 to reach 2.
TEST_F(DialogKeyTest, ShiftTabMovesBackward) {
  widgets::SetKeyDown(widgets::VK_SHIFT, true);
  widgets::SetFocus(Control(1));
  KeyDown(Control(1), widgets::VK_TAB);
  EXPECT_EQ(widgets::GetFocus(), Control(4));
  KeyDown(Control(4), widgets::VK_TAB);
  EXPECT_EQ(widgets::GetFocus(), Control(2));
}

TEST_F(DialogKeyTest, EscapeClosesTheParent) {
  EXPECT_EQ(KeyDown(Control(2), widgets::VK_ESCAPE), 0);
  EXPECT_EQ(g_close_count, 1);
  // The window object is still owned by `dialog_`, so its state can be read after the close has
  // destroyed the window.
  EXPECT_TRUE(dialog_->destroyed());
}

TEST_F(DialogKeyTest, OtherMessagesPassOn) {
  widgets::SetFocus(Control(1));
  // Return is a key-down that the procedure does not handle, so it passes on without moving the
  // focus or closing the parent.
  EXPECT_EQ(KeyDown(Control(1), widgets::VK_RETURN), 0);
  EXPECT_EQ(widgets::GetFocus(), Control(1));
  EXPECT_EQ(g_close_count, 0);
  widgets::SendMessage(Control(1), widgets::WM_CHAR, 'z', 0);
  EXPECT_EQ(Control(1)->text(), "z");
}

// The read-only procedure is installed last and so runs first. It swallows the 'z' but lets the
// Tab key-down through to the dialog-key procedure beneath it, so the text stays empty while the
// focus moves to 2.
TEST_F(DialogKeyTest, StacksWithReadOnlyEdit) {
  HWND edit = Control(1);
  widgets::SetWindowSubclass(edit, ReadOnlyEditSubclassProc, 2, 0);
  widgets::SetFocus(edit);
  widgets::SendMessage(edit, widgets::WM_CHAR, 'z', 0);
  KeyDown(edit, widgets::VK_TAB);
  EXPECT_EQ(edit->text(), "");
  EXPECT_EQ(widgets::GetFocus(), Control(2));
}

// A top-level window has no parent, so Tab finds no stop to move to and Escape has no window to
// close. Both keys are still consumed with 0, and the window itself must survive.
TEST(DialogKeyStandaloneTest, ControlWithoutParentIsSafe) {
  auto lone = Window::CreateTopLevel("lone");
  widgets::SetWindowSubclass(lone.get(), DialogKeySubclassProc, 1, 0);
  EXPECT_EQ(widgets::SendMessage(lone.get(), widgets::WM_KEYDOWN,
                                 widgets::VK_TAB, 0),
            0);
  EXPECT_EQ(widgets::SendMessage(lone.get(), widgets::WM_KEYDOWN,
                                 widgets::VK_ESCAPE, 0),
            0);
  EXPECT_FALSE(lone->destroyed());
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
