/*
 * Drives message loops with scripted user actions and checks where they end, how Tab moves the
 * focus and which simulated input is accepted. A HeadlessDisplay on the test's stack supplies the
 * next action whenever a loop finds its queue empty. The window procedure logs destroyed windows
 * and posts the quit that ends the loop, so the log shows the order in which nested loops finish.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "testing/driver/widgets/headless_display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

using testing::HeadlessDisplay;

// Runs a loop until WM_QUIT; returns the messages dispatched, as numbers.
std::vector<UINT> RunLoop(HWND dialog) {
  std::vector<UINT> seen;
  MSG msg;
  // Ends at the first quit message, and also when the queue is empty and the display has nothing
  // more to do.
  while (GetMessage(&msg) > 0) {
    seen.push_back(msg.message);
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  }
  return seen;
}

// The window procedure is a plain function without access to the fixture, so it writes through
// this pointer. It is set only between SetUp and TearDown, and windows of the class must be
// destroyed within that time.
std::vector<std::string>* g_log = nullptr;

// Posts a quit message when destroyed; WM_COMMAND 1 runs a nested loop
// over a second window of the same class.
LRESULT LoopWindowProc(HWND window, UINT message, WPARAM w_param,
                       LPARAM l_param) {
  switch (message) {
    case WM_DESTROY:
      g_log->push_back("destroyed " + window->text());
      // Each destroyed window posts one quit, and one quit ends one loop: the innermost one
      // running.
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      if (w_param == 1) {
        HWND inner = CreateWindowEx(0, "LoopClass", "inner", 0, 0, 0, 1, 1,
                                    nullptr, 0, nullptr);
        // The outer loop is still inside its dispatch of WM_COMMAND while this runs, so the next
        // scripted actions are taken by the inner loop.
        RunLoop(inner);
        g_log->push_back("nested loop ended");
      }
      return 0;
    default:
      return DefWindowProc(window, message, w_param, l_param);
  }
}

class MessageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    RegisterClass({"LoopClass", LoopWindowProc});
  }
  void TearDown() override {
    UnregisterClass("LoopClass");
    g_log = nullptr;
  }
  std::vector<std::string> log_;
};

TEST_F(MessageLoopTest, NestedLoopEndsOnItsOwnQuit) {
  HeadlessDisplay display;
  HWND outer = CreateWindowEx(0, "LoopClass", "outer", 0, 0, 0, 1, 1, nullptr,
                              0, nullptr);
  ASSERT_NE(outer, nullptr);
  // An action runs only when the queue is empty. The first opens the inner window and its loop;
  // the second runs in that loop and closes the active window, the inner one; its quit ends the
  // nested loop. The third then runs in the outer loop and closes the outer window.
  display
      .Then([&] { PostMessage(outer, WM_COMMAND, 1, 0); })
      .Then([&] { PostMessage(display.ActiveWindow(), WM_CLOSE, 0, 0); })
      .Then([&] { PostMessage(outer, WM_CLOSE, 0, 0); });
  RunLoop(outer);
  EXPECT_THAT(log_, ::testing::ElementsAre("destroyed inner",
                                           "nested loop ended",
                                           "destroyed outer"));
  EXPECT_EQ(display.pending_actions(), 0u);
  EXPECT_FALSE(display.ran_dry());
}

TEST_F(MessageLoopTest, DryScriptFailsTheTestAndClosesTheWindows) {
  HeadlessDisplay display;
  HWND outer = CreateWindowEx(0, "LoopClass", "left open", 0, 0, 0, 1, 1,
                              nullptr, 0, nullptr);
  ASSERT_NE(outer, nullptr);
  // With no action scripted, the display reports a test failure as soon as the loop would wait.
  // The macro expects that failure, so this test passes only if it is reported.
  EXPECT_NONFATAL_FAILURE(RunLoop(outer), "no scripted action left");
  EXPECT_TRUE(display.ran_dry());
  EXPECT_FALSE(IsWindow(outer));
  EXPECT_THAT(log_, ::testing::ElementsAre("destroyed left open"));
}

TEST(MessageQueueTest, WithoutDisplayAnEmptyQueueEndsTheLoop) {
  ASSERT_FALSE(HasDisplay());
  MSG msg;
  // This 0 comes from the empty queue and leaves `msg` unchanged; the later 0 comes from WM_QUIT
  // and does fill it in.
  EXPECT_EQ(GetMessage(&msg), 0);
  PostMessage(nullptr, WM_USER, 7, 8);
  PostQuitMessage(3);
  ASSERT_EQ(GetMessage(&msg), 1);
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(DispatchMessage(&msg), 0);  // a thread message goes nowhere
  EXPECT_EQ(GetMessage(&msg), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(PendingMessageCount(), 0u);
}

struct DialogTabCase {
  const char* name;
  int from;
  bool shift;
  int expected;
};

// Edits 1 to 5 in a dialog: 2 is disabled, 4 hidden.
class DialogTabTest : public ::testing::TestWithParam<DialogTabCase> {};

TEST_P(DialogTabTest, TabSkipsDisabledAndHiddenControls) {
  HeadlessDisplay display;
  HWND dialog = CreateWindowEx(0, "STATIC", "dialog", WS_VISIBLE, 0, 0, 1, 1,
                               nullptr, 0, nullptr);
  ASSERT_NE(dialog, nullptr);
  for (int id = 1; id <= 5; ++id) {
    // Edits 2 and 4 keep WS_TABSTOP, so only being disabled or hidden can take them out of the
    // order. The stops left are 1, 3 and 5.
    DWORD style = WS_CHILD | WS_TABSTOP | (id == 4 ? 0 : WS_VISIBLE) |
                  (id == 2 ? WS_DISABLED : 0);
    ASSERT_NE(CreateWindowEx(0, "EDIT", "", style, 0, 0, 1, 1, dialog, id,
                             nullptr),
              nullptr);
  }
  ASSERT_TRUE(testing::PressKey(GetDlgItem(dialog, GetParam().from), VK_TAB,
                                GetParam().shift));
  display.Then([] {});  // Shift is released before this runs
  MSG msg;
  // The count is checked first, so GetMessage is not called on an empty queue, where it would turn
  // to the display for more input.
  while (PendingMessageCount() > 0 && GetMessage(&msg) > 0) {
    if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  }
  ASSERT_NE(GetFocus(), nullptr);
  EXPECT_EQ(GetFocus()->id(), GetParam().expected);
}

// Both directions wrap around: Tab from 5 finds no later stop and goes to 1, and Shift+Tab from 1
// goes to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogTabTest,
    ::testing::Values(DialogTabCase{"Forward", 1, false, 3},
                      DialogTabCase{"ForwardSkipsHidden", 3, false, 5},
                      DialogTabCase{"ForwardWraps", 5, false, 1},
                      DialogTabCase{"Backward", 3, true, 1},
                      DialogTabCase{"BackwardSkipsHidden", 5, true, 3},
                      DialogTabCase{"BackwardWraps", 1, true, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserInputTest, OnlyWhatAUserCouldDo) {
  HeadlessDisplay display;
  HWND dialog = CreateWindowEx(0, "STATIC", "dialog", WS_VISIBLE, 0, 0, 1, 1,
                               nullptr, 0, nullptr);
  HWND button = CreateWindowEx(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE, 0, 0,
                               1, 1, dialog, 1, nullptr);
  HWND hidden = CreateWindowEx(0, "EDIT", "", WS_CHILD, 0, 0, 1, 1, dialog, 2,
                               nullptr);
  // Visible and enabled, so input to it is refused for what it is: a static text takes no typing
  // and has no items to select.
  HWND label = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1,
                              1, dialog, 3, nullptr);
  EXPECT_TRUE(testing::Click(button));
  EXPECT_FALSE(testing::Type(hidden, "x"));
  EXPECT_FALSE(testing::Type(label, "x"));
  EXPECT_FALSE(testing::Select(label, "x"));
  EXPECT_FALSE(testing::Click(nullptr));
  EnableWindow(button, false);
  EXPECT_FALSE(testing::Click(button));
  EnableWindow(button, true);
  // The button is enabled again by now, so the refusals that follow come from its disabled parent.
  EnableWindow(dialog, false);
  EXPECT_FALSE(testing::Click(button));
  EXPECT_FALSE(testing::PressKey(button, VK_RETURN));
  // Refused input must leave nothing in the queue, not merely return false.
  EXPECT_EQ(PendingMessageCount(), 1u);  // only the first click
}

}  // namespace
}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
