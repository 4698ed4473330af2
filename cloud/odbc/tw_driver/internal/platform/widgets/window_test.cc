#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

// Records which subclass saw a message; reference data selects whether it
// passes the message on.
std::vector<std::string>* g_trace = nullptr;

LRESULT TracingSubclass(HWND window, UINT message, WPARAM w_param,
                        LPARAM l_param, UINT_PTR id, DWORD_PTR pass_on) {
  g_trace->push_back("sub" + std::to_string(id));
  if (pass_on == 0) return static_cast<LRESULT>(100 + id);
  return DefSubclassProc(window, message, w_param, l_param);
}

LRESULT TracingWindowProc(HWND window, UINT message, WPARAM w_param,
                          LPARAM l_param) {
  g_trace->push_back("proc");
  if (message == WM_COMMAND) return 7;
  return DefWindowProc(window, message, w_param, l_param);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace_; }
  void TearDown() override { g_trace = nullptr; }

  std::vector<std::string> trace_;
  std::unique_ptr<Window> dialog_ =
      Window::CreateTopLevel("dialog", TracingWindowProc);
};

TEST_F(WindowTest, SubclassChainRunsNewestFirstDownToWindowProc) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  SetWindowSubclass(dialog_.get(), TracingSubclass, 2, 1);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub2", "sub1", "proc"));
}

TEST_F(WindowTest, SubclassThatSwallowsStopsTheChain) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  SetWindowSubclass(dialog_.get(), TracingSubclass, 2, 0);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 102);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub2"));
}

TEST_F(WindowTest, UpdateAndRemoveSubclass) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 0);
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);  // update only
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  EXPECT_THAT(trace_, ::testing::ElementsAre("sub1", "proc"));
  EXPECT_TRUE(RemoveWindowSubclass(dialog_.get(), TracingSubclass, 1));
  EXPECT_FALSE(RemoveWindowSubclass(dialog_.get(), TracingSubclass, 1));
  trace_.clear();
  SendMessage(dialog_.get(), WM_COMMAND, 0, 0);
  EXPECT_THAT(trace_, ::testing::ElementsAre("proc"));
}

LRESULT ReentrantSubclass(HWND window, UINT message, WPARAM w_param,
                          LPARAM l_param, UINT_PTR, DWORD_PTR) {
  g_trace->push_back("outer:" + std::to_string(message));
  if (message == WM_COMMAND) {
    // A nested message starts from the top of the chain again, and the
    // outer call still continues below this subclass afterwards.
    SendMessage(window, WM_SETTEXT, 0,
                reinterpret_cast<LPARAM>("set during command"));
  }
  return DefSubclassProc(window, message, w_param, l_param);
}

TEST_F(WindowTest, NestedSendMessageKeepsChainPosition) {
  SetWindowSubclass(dialog_.get(), TracingSubclass, 1, 1);
  SetWindowSubclass(dialog_.get(), ReentrantSubclass, 2, 0);
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 7);
  EXPECT_THAT(trace_, ::testing::ElementsAre(
                          "outer:273", "outer:12", "sub1", "proc", "sub1",
                          "proc"));
  EXPECT_EQ(dialog_->text(), "set during command");
}

TEST_F(WindowTest, CloseDestroysWindowAndChildren) {
  HWND edit = dialog_->CreateChild(WindowKind::kEdit, 10, "x");
  SetFocus(edit);
  SendMessage(dialog_.get(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(dialog_->destroyed());
  EXPECT_TRUE(edit->destroyed());
  EXPECT_EQ(GetFocus(), nullptr);
  trace_.clear();
  EXPECT_EQ(SendMessage(dialog_.get(), WM_COMMAND, 0, 0), 0);
  EXPECT_TRUE(trace_.empty());
  EXPECT_EQ(SendMessage(nullptr, WM_COMMAND, 0, 0), 0);
}

TEST_F(WindowTest, EditDefaultsEditTextAndClipboard) {
  HWND edit = dialog_->CreateChild(WindowKind::kEdit, 10, "ab");
  SendMessage(edit, WM_CHAR, 'c', 0);
  EXPECT_EQ(edit->text(), "abc");
  SendMessage(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(edit->text(), "ab");
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(edit->text(), "");
  EXPECT_EQ(GetClipboardText(), "ab");
  SendMessage(edit, WM_PASTE, 0, 0);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(edit->text(), "abab");
  EXPECT_EQ(GetDlgItem(dialog_.get(), 10), edit);
  EXPECT_EQ(GetDlgItem(dialog_.get(), 11), nullptr);
}

struct TabCase {
  const char* name;
  int from;  // control id, 0 for none
  bool previous;
  int expected;  // control id, 0 for none
};

// Controls 1..5: 3 is no tab stop, 4 is disabled; the rest are tab stops.
class TabOrderTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrderTest, NextEligibleControl) {
  auto dialog = Window::CreateTopLevel("dialog");
  for (int id = 1; id <= 5; ++id) {
    dialog->CreateChild(WindowKind::kEdit, id, "", id != 3);
  }
  GetDlgItem(dialog.get(), 4)->set_enabled(false);
  HWND next = GetNextDlgTabItem(dialog.get(),
                                GetDlgItem(dialog.get(), GetParam().from),
                                GetParam().previous);
  EXPECT_EQ(next != nullptr ? next->id() : 0, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrderTest,
    ::testing::Values(TabCase{"Forward", 1, false, 2},
                      TabCase{"SkipsNonTabStopAndDisabled", 2, false, 5},
                      TabCase{"WrapsForward", 5, false, 1},
                      TabCase{"Backward", 5, true, 2},
                      TabCase{"WrapsBackward", 1, true, 5},
                      TabCase{"FromNonTabStop", 3, false, 5},
                      TabCase{"NoControlForward", 0, false, 1},
                      TabCase{"NoControlBackward", 0, true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TabOrderTest, OnlyOrNoTabStop) {
  auto dialog = Window::CreateTopLevel("dialog");
  HWND only = dialog->CreateChild(WindowKind::kEdit, 1, "");
  HWND label = dialog->CreateChild(WindowKind::kStatic, 2, "", false);
  EXPECT_EQ(GetNextDlgTabItem(dialog.get(), only, false), only);
  only->set_visible(false);
  EXPECT_EQ(GetNextDlgTabItem(dialog.get(), label, false), nullptr);
  EXPECT_EQ(GetNextDlgTabItem(nullptr, label, false), nullptr);
}

TEST(KeyStateTest, ScriptedKeysReadAsDown) {
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  SetKeyDown(VK_SHIFT, true);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  SetKeyDown(VK_SHIFT, false);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  SetKeyDown(-1, true);
  SetKeyDown(100000, true);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(100000), 0);
}

}  // namespace
}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
