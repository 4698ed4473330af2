/*
 * Plays scripted user actions against the logging options window on a headless display and checks
 * the shared logging values afterwards. Show does not return while the window is open, so a test
 * queues its steps with Then before it calls Open. Checks on controls belong inside the steps,
 * where the controls exist, and checks on stored values follow Open. The load tests need no window
 * and compare the values straight after Load.
 */
#include "cloud/odbc/tw_driver/internal/setup/logging_options_window.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"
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
using Ids = LoggingOptionsWindow;

// The display is declared before the window, so it is constructed first and destroyed last, and
// the window's destructor still has a display to work with.
class LoggingOptionsWindowTest : public ::testing::Test {
 protected:
  // The setup values are shared by the whole process, so they are reset on both sides of a test to
  // keep one test's level or path out of the next.
  void SetUp() override { ResetSetupValues(); }
  void TearDown() override { ResetSetupValues(); }

  // Controls are looked up by id at each call, because they exist only while the window is open.
  w::HWND Control(int id) { return display_.Control(id); }
  std::string Text(int id) { return w::GetWindowText(Control(id)); }
  bool Enabled(int id) { return w::IsWindowEnabled(Control(id)); }
  // Adds a step to the script.
  void Then(std::function<void()> step) { display_.Then(std::move(step)); }
  // Runs the queued script. Its last step has to close the window: the checks demand that no step
  // is left over and that the handle is gone.
  void Open() {
    window_.Show();
    EXPECT_EQ(display_.pending_actions(), 0u);
    EXPECT_FALSE(w::IsWindow(window_.window()));
  }
  const LoggingOptionValues& values() { return SetupValues().logging; }

  HeadlessDisplay display_;
  LoggingOptionsWindow window_;
};

TEST_F(LoggingOptionsWindowTest, NewDataSourceShowsTheDefaults) {
  window_.LoadDefaults();
  Then([&] {
    w::HWND top = display_.ActiveWindow();
    EXPECT_EQ(top->text(), "Logging options");
    EXPECT_TRUE(top->topmost());
    // The window is 462 by 232 and centred on a 1920 by 1080 screen, which puts its corner at 729,
    // 424.
    EXPECT_EQ(top->rect().left, (1920 - 462) / 2);
    EXPECT_EQ(top->rect().top, (1080 - 232) / 2);
    EXPECT_EQ(Text(Ids::kLevel), "LOG_OFF");
    EXPECT_EQ(Text(Ids::kLogPath), "");
    EXPECT_EQ(Text(Ids::kFileCount), "50");
    EXPECT_EQ(Text(Ids::kFileSize), "2000");
    for (int id : {Ids::kLogPath, Ids::kBrowse, Ids::kFileCount,
                   Ids::kFileSize}) {
      EXPECT_FALSE(Enabled(id)) << id;
    }
    // OK starts enabled despite the empty path, because CreateControls does not look at the path
    // for it.
    EXPECT_TRUE(Enabled(Ids::kOk));
    // Type reports false for a disabled box, and the text is not entered.
    EXPECT_FALSE(Type(Control(Ids::kLogPath), "/x"));
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  EXPECT_EQ(values().level_name, "LOG_OFF");
  EXPECT_EQ(values().log_file_count, "50");
}

TEST_F(LoggingOptionsWindowTest, ChoosingALevelEnablesTheBoxesAndNeedsAPath) {
  window_.LoadDefaults();
  Then([&] { EXPECT_TRUE(Select(Control(Ids::kLevel), "LOG_INFO")); });
  Then([&] {
    for (int id : {Ids::kLogPath, Ids::kBrowse, Ids::kFileCount,
                   Ids::kFileSize}) {
      EXPECT_TRUE(Enabled(id)) << id;
    }
    // The level is on and the path still empty, so the selection has disabled OK. Typing a path
    // enables it again through the kLogPath case of OnCommand.
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_FALSE(Click(Control(Ids::kOk)));
    EXPECT_TRUE(Type(Control(Ids::kLogPath), "/var/log/tw"));
  });
  Then([&] {
    EXPECT_TRUE(Enabled(Ids::kOk));
    // Typing adds to the text already there: "50" and "0" give the "500" expected below.
    EXPECT_TRUE(Type(Control(Ids::kFileCount), "0"));
  });
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kOk))); });
  Open();
  EXPECT_EQ(values().level_name, "LOG_INFO");
  EXPECT_EQ(values().log_path, "/var/log/tw");
  EXPECT_EQ(values().log_file_count, "500");
  EXPECT_EQ(values().log_file_size, "2000");
}

// Selecting a level checks the path whichever level it is, so "LOG_OFF" with an empty path
// disables OK here. Cancel still closes the window, and WM_CLOSE confirms the level stored at the
// selection.
TEST_F(LoggingOptionsWindowTest, OffWithEmptyPathDisablesOkAndCancelKeepsOff) {
  window_.Load({{"LogLevel", "3"}});
  Then([&] {
    EXPECT_EQ(Text(Ids::kLevel), "LOG_INFO");
    EXPECT_TRUE(Select(Control(Ids::kLevel), "LOG_OFF"));
  });
  Then([&] {
    EXPECT_FALSE(Enabled(Ids::kOk));
    EXPECT_TRUE(Click(Control(Ids::kCancel)));
  });
  Open();
  EXPECT_EQ(values().level_name, "LOG_OFF");
}

// One driver section and the values it should give; level is expected in both the edited and the
// confirmed field.
struct LoadCase {
  const char* name;
  DsnKeyMap section;
  const char* level;
  const char* count;
  const char* size;
};

class LoggingLoadTest : public LoggingOptionsWindowTest,
                        public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoggingLoadTest, ReadsTheDriverSection) {
  // A level other than the default tells a kept level, "LOG_ERROR", from the "LOG_OFF" of an
  // absent key.
  SetupValues().logging.edit_level_name = "LOG_ERROR";  // the level before
  window_.Load(GetParam().section);
  EXPECT_EQ(values().edit_level_name, GetParam().level);
  EXPECT_EQ(values().level_name, GetParam().level);
  EXPECT_EQ(values().log_file_count, GetParam().count);
  EXPECT_EQ(values().log_file_size, GetParam().size);
  EXPECT_EQ(values().driver_section, GetParam().section);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggingLoadTest,
    ::testing::Values(
        LoadCase{"WarningWithoutCount",
                 {{"LogLevel", "2"}, {"LogFileSize", "10"}},
                 "LOG_WARNING", "50", "10"},
        LoadCase{"UnknownLevelKeepsThePrevious", {{"LogLevel", "7"}},
                 "LOG_ERROR", "50", "2000"},
        LoadCase{"AbsentLevelIsOff", {{"LogFileCount", "3"}}, "LOG_OFF", "3",
                 "2000"},
        LoadCase{"EmptyCountGivesTheDefault",
                 {{"LogLevel", "0"}, {"LogFileCount", ""}}, "LOG_OFF", "50",
                 "2000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection puts "LOG_INFO" in edit_level_name at once, but "/b" stays in the box. Escape
// copies neither, so the confirmed values are still those from Load.
TEST_F(LoggingOptionsWindowTest, EscapeKeepsTheConfirmedValues) {
  window_.Load({{"LogLevel", "1"}, {"LogPath", "/a"}});
  Then([&] { EXPECT_TRUE(Select(Control(Ids::kLevel), "LOG_INFO")); });
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kLogPath), "/b")); });
  Then([&] { EXPECT_TRUE(PressKey(Control(Ids::kLogPath), w::VK_ESCAPE)); });
  Open();
  EXPECT_EQ(values().level_name, "LOG_ERROR");
  EXPECT_EQ(values().log_path, "/a");
  // Opened again, the window shows the last chosen level.
  Then([&] {
    EXPECT_EQ(Text(Ids::kLevel), "LOG_INFO");
    EXPECT_EQ(Text(Ids::kLogPath), "/a");
    EXPECT_TRUE(PressKey(display_.ActiveWindow(), w::VK_ESCAPE));
  });
  // The same object is shown a second time, which works because WM_DESTROY cleared its handle.
  Open();
}

// WM_CLOSE copies edit_log_path, which still holds "/a" because only OK reads the box.
TEST_F(LoggingOptionsWindowTest, CloseBoxKeepsTheLevelAndDropsTheTypedPath) {
  window_.Load({{"LogLevel", "1"}, {"LogPath", "/a"}});
  Then([&] { EXPECT_TRUE(Select(Control(Ids::kLevel), "LOG_WARNING")); });
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kLogPath), "/typed")); });
  Then([&] { w::PostMessage(display_.ActiveWindow(), w::WM_CLOSE, 0, 0); });
  Open();
  EXPECT_EQ(values().level_name, "LOG_WARNING");
  EXPECT_EQ(values().log_path, "/a");
}

// focused is the id of the control that gets Return, and expected_path is the confirmed path
// afterwards.
struct ReturnCase {
  const char* name;
  int focused;
  const char* expected_path;
};

class LoggingReturnTest : public LoggingOptionsWindowTest,
                          public ::testing::WithParamInterface<ReturnCase> {};

// Typing "/b" after "/a" makes "/a/b" in the box. OK stores that and Cancel leaves "/a", so the
// path shows which button was pressed. The size box stands for focus on something that is not a
// button.
TEST_P(LoggingReturnTest, ReturnPressesTheFocusedButtonElseOk) {
  window_.Load({{"LogLevel", "3"}, {"LogPath", "/a"}});
  Then([&] { EXPECT_TRUE(Type(Control(Ids::kLogPath), "/b")); });
  Then([&] {
    EXPECT_TRUE(PressKey(Control(GetParam().focused), w::VK_RETURN));
  });
  Open();
  EXPECT_EQ(values().log_path, GetParam().expected_path);
  EXPECT_EQ(values().level_name, "LOG_INFO");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggingReturnTest,
    ::testing::Values(ReturnCase{"OnCancel", LoggingOptionsWindow::kCancel,
                                 "/a"},
                      ReturnCase{"OnOk", LoggingOptionsWindow::kOk, "/a/b"},
                      ReturnCase{"InTheSizeBox", LoggingOptionsWindow::kFileSize,
                                 "/a/b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggingOptionsWindowTest, BrowseFillsThePathWhenAFolderIsChosen) {
  window_.Load({{"LogLevel", "2"}, {"LogPath", "/old"}});
  // The answers are used in order. The first stands for a dialog closed without a choice, which
  // must leave "/old" in the box.
  display_.dialogs().AnswerNextFolder(std::nullopt);
  display_.dialogs().AnswerNextFolder(std::string("/chosen"));
  Then([&] { EXPECT_TRUE(Click(Control(Ids::kBrowse))); });
  Then([&] {
    EXPECT_EQ(Text(Ids::kLogPath), "/old");
    EXPECT_TRUE(Click(Control(Ids::kBrowse)));
  });
  Then([&] {
    EXPECT_EQ(Text(Ids::kLogPath), "/chosen");
    EXPECT_TRUE(Click(Control(Ids::kOk)));
  });
  Open();
  EXPECT_EQ(values().log_path, "/chosen");
  ASSERT_EQ(display_.dialogs().folder_requests().size(), 2u);
  EXPECT_EQ(display_.dialogs().folder_requests()[0].title, "Select a Folder");
  EXPECT_EQ(display_.dialogs().folder_requests()[0].flags,
            w::BIF_RETURNONLYFSDIRS | w::BIF_NEWDIALOGSTYLE);
}

// With "LOG_OFF" the path, Browse, count and size controls are disabled, so Tab goes from the
// level straight to OK, and Shift with Tab goes straight back.
TEST_F(LoggingOptionsWindowTest, TabSkipsTheDisabledBoxes) {
  window_.LoadDefaults();
  Then([&] { EXPECT_TRUE(PressKey(Control(Ids::kLevel), w::VK_TAB)); });
  Then([&] {
    EXPECT_EQ(w::GetFocus(), Control(Ids::kOk));
    EXPECT_TRUE(PressKey(w::GetFocus(), w::VK_TAB, /*shift=*/true));
  });
  Then([&] {
    EXPECT_EQ(w::GetFocus(), Control(Ids::kLevel));
    EXPECT_TRUE(PressKey(Control(Ids::kOk), w::VK_TAB));
  });
  Then([&] {
    EXPECT_EQ(w::GetFocus(), Control(Ids::kCancel));
    EXPECT_TRUE(PressKey(w::GetFocus(), w::VK_RETURN));
  });
  Open();
  EXPECT_EQ(values().level_name, "LOG_OFF");
}

// Stands outside the fixture, whose HeadlessDisplay member would provide a display. Show must
// return before its loop and leave no message behind, as a stray quit message would end the loop
// of the next window.
TEST(LoggingOptionsWindowHeadlessTest, WithoutDisplayNoWindowIsShown) {
  ResetSetupValues();
  LoggingOptionsWindow window;
  window.LoadDefaults();
  window.Show();
  EXPECT_EQ(window.window(), nullptr);
  EXPECT_EQ(w::PendingMessageCount(), 0u);
}

}  // namespace
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
