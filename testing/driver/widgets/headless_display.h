// A display for tests of the setup windows.
//
// While a `HeadlessDisplay` lives, windows are created and message loops
// run. Whenever a loop would wait (its queue is empty) the display runs
// the next action of its script; a loop that waits with no action left
// fails the test and closes every window, so no test can hang on a window
// left open. Boxes, dialogs and debugger output go to a
// `RecordingDialogService`, whose file and folder answers are scripted.
//
//   HeadlessDisplay display;
//   display.Then([&] { EXPECT_TRUE(Click(display.Control(kOkId))); });
//   window.Show();  // returns once OK closed the window
//
// The user-input functions act only as a user could: on visible, enabled
// controls of an enabled window; otherwise they change nothing and fail.
// Input is posted, so the window's own message loop handles it.
#ifndef TW_TESTING_DRIVER_WIDGETS_HEADLESS_DISPLAY_H_
#define TW_TESTING_DRIVER_WIDGETS_HEADLESS_DISPLAY_H_

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {

struct RecordedBox {
  widgets::HWND owner = nullptr;
  std::string title;
  std::string text;
  widgets::UINT type = 0;
  widgets::UINT icon() const { return type & 0xF0u; }
  bool topmost() const { return (type & widgets::MB_TOPMOST) != 0; }
};

class RecordingDialogService : public widgets::DialogService {
 public:
  int MessageBox(widgets::HWND owner, const std::string& text,
                 const std::string& title, widgets::UINT type) override;
  std::optional<std::string> GetOpenFileName(
      const widgets::OpenFileRequest& request) override;
  std::optional<std::string> BrowseForFolder(
      const widgets::FolderRequest& request) override;
  void OutputDebugString(const std::string& text) override;

  // The answer of the next file (or folder) dialog; nothing = cancelled.
  // A dialog without a scripted answer fails the test and is cancelled.
  void AnswerNextFile(std::optional<std::string> path) {
    file_answers_.push_back(std::move(path));
  }
  void AnswerNextFolder(std::optional<std::string> path) {
    folder_answers_.push_back(std::move(path));
  }

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  const std::vector<widgets::OpenFileRequest>& file_requests() const {
    return file_requests_;
  }
  const std::vector<widgets::FolderRequest>& folder_requests() const {
    return folder_requests_;
  }
  const std::vector<std::string>& debugger_lines() const {
    return debugger_lines_;
  }
  void Clear();

 private:
  std::vector<RecordedBox> boxes_;
  std::vector<widgets::OpenFileRequest> file_requests_;
  std::vector<widgets::FolderRequest> folder_requests_;
  std::vector<std::string> debugger_lines_;
  std::deque<std::optional<std::string>> file_answers_;
  std::deque<std::optional<std::string>> folder_answers_;
};

class HeadlessDisplay : public widgets::Display {
 public:
  // Installs itself as the process's display.
  explicit HeadlessDisplay(int screen_width = 1920, int screen_height = 1080);
  // Destroys and frees the windows left, drops waiting messages, releases
  // the keys and removes the display.
  ~HeadlessDisplay() override;
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  // Appends an action to the script.
  HeadlessDisplay& Then(std::function<void()> action);
  // Runs the given action before any other waiting one.
  void ThenFirst(std::function<void()> action);
  std::size_t pending_actions() const { return script_.size(); }
  // True once a loop waited with nothing left to do.
  bool ran_dry() const { return ran_dry_; }

  bool Idle() override;
  RecordingDialogService& dialogs() override { return dialogs_; }
  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }

  // The newest live top-level window, and a control of it by id.
  widgets::HWND ActiveWindow() const;
  widgets::HWND Control(int id) const;

  // The display installed now, or null.
  static HeadlessDisplay* Current();

 private:
  int width_;
  int height_;
  std::deque<std::function<void()>> script_;
  bool ran_dry_ = false;
  RecordingDialogService dialogs_;
};

// User input. Each returns failure, and does nothing, when no user could
// do it (a missing, hidden or disabled control, or a disabled window).
// A click on a button (push button or check box): focus, then BM_CLICK.
::testing::AssertionResult Click(widgets::HWND button);
// Characters typed into an edit box or a combo box's edit part.
::testing::AssertionResult Type(widgets::HWND control, const std::string& text);
// `text` put on the clipboard and pasted into the edit (part).
::testing::AssertionResult Paste(widgets::HWND control,
                                 const std::string& text);
// The list item equal to `item` picked in a combo box.
::testing::AssertionResult Select(widgets::HWND combo, const std::string& item);
// The combo box's arrow clicked: CBN_DROPDOWN, then the list asks for its
// colours (WM_CTLCOLORLISTBOX).
::testing::AssertionResult OpenList(widgets::HWND combo);
// A key pressed while `target` has the focus (it takes the focus first).
// With `shift`, Shift is held until the key has been handled.
::testing::AssertionResult PressKey(widgets::HWND target, int virtual_key,
                                    bool shift = false);

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_TESTING_DRIVER_WIDGETS_HEADLESS_DISPLAY_H_
