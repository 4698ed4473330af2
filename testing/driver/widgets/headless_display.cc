#include "testing/driver/widgets/headless_display.h"

#include <utility>

#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace testing {
namespace {

namespace w = widgets;

HeadlessDisplay* g_current = nullptr;

::testing::AssertionResult Usable(w::HWND control, const char* action) {
  if (control == nullptr) {
    return ::testing::AssertionFailure() << action << ": no such control";
  }
  if (!w::IsWindow(control)) {
    return ::testing::AssertionFailure() << action << ": window is gone";
  }
  if (!w::IsWindowVisible(control)) {
    return ::testing::AssertionFailure()
           << action << ": control " << control->id() << " is hidden";
  }
  if (!w::IsWindowAndParentsEnabled(control)) {
    return ::testing::AssertionFailure()
           << action << ": control " << control->id()
           << " or its window is disabled";
  }
  return ::testing::AssertionSuccess();
}

// Where typed characters and clipboard messages go.
w::HWND TextTarget(w::HWND control) {
  w::HWND edit = control->combo_edit();
  return edit != nullptr ? edit : control;
}

bool TakesText(w::HWND control) {
  return control->kind() == w::WindowKind::kEdit ||
         control->kind() == w::WindowKind::kComboBox;
}

}  // namespace

int RecordingDialogService::MessageBox(w::HWND owner, const std::string& text,
                                       const std::string& title,
                                       w::UINT type) {
  boxes_.push_back(RecordedBox{owner, title, text, type});
  return w::IDOK;
}

std::optional<std::string> RecordingDialogService::GetOpenFileName(
    const w::OpenFileRequest& request) {
  file_requests_.push_back(request);
  if (file_answers_.empty()) {
    ADD_FAILURE() << "a file dialog opened without a scripted answer";
    return std::nullopt;
  }
  auto answer = std::move(file_answers_.front());
  file_answers_.pop_front();
  return answer;
}

std::optional<std::string> RecordingDialogService::BrowseForFolder(
    const w::FolderRequest& request) {
  folder_requests_.push_back(request);
  if (folder_answers_.empty()) {
    ADD_FAILURE() << "a folder dialog opened without a scripted answer";
    return std::nullopt;
  }
  auto answer = std::move(folder_answers_.front());
  folder_answers_.pop_front();
  return answer;
}

void RecordingDialogService::OutputDebugString(const std::string& text) {
  debugger_lines_.push_back(text);
}

void RecordingDialogService::Clear() {
  boxes_.clear();
  file_requests_.clear();
  folder_requests_.clear();
  debugger_lines_.clear();
}

HeadlessDisplay::HeadlessDisplay(int screen_width, int screen_height)
    : width_(screen_width), height_(screen_height) {
  g_current = this;
  w::SetDisplay(this);
}

HeadlessDisplay::~HeadlessDisplay() {
  script_.clear();
  w::ReleaseThreadWindows();
  w::ClearMessageQueue();
  w::SetKeyDown(w::VK_SHIFT, false);
  w::SetFocus(nullptr);
  w::SetDisplay(nullptr);
  g_current = nullptr;
}

HeadlessDisplay& HeadlessDisplay::Then(std::function<void()> action) {
  script_.push_back(std::move(action));
  return *this;
}

void HeadlessDisplay::ThenFirst(std::function<void()> action) {
  script_.push_front(std::move(action));
}

bool HeadlessDisplay::Idle() {
  if (script_.empty()) {
    ran_dry_ = true;
    std::vector<w::HWND> open = w::ThreadTopLevelWindows();
    if (open.empty()) return false;
    ADD_FAILURE() << "a message loop waits with no scripted action left; "
                  << open.size() << " window(s) closed, newest \""
                  << open.back()->text() << "\"";
    for (w::HWND window : open) w::DestroyWindow(window);
    return false;
  }
  std::function<void()> action = std::move(script_.front());
  script_.pop_front();
  action();
  return true;
}

w::HWND HeadlessDisplay::ActiveWindow() const {
  std::vector<w::HWND> open = w::ThreadTopLevelWindows();
  return open.empty() ? nullptr : open.back();
}

w::HWND HeadlessDisplay::Control(int id) const {
  return w::GetDlgItem(ActiveWindow(), id);
}

HeadlessDisplay* HeadlessDisplay::Current() { return g_current; }

::testing::AssertionResult Click(w::HWND button) {
  auto usable = Usable(button, "Click");
  if (!usable) return usable;
  if (button->kind() != w::WindowKind::kButton &&
      button->kind() != w::WindowKind::kCheckBox) {
    return ::testing::AssertionFailure()
           << "Click: control " << button->id() << " is not a button";
  }
  w::SetFocus(button);
  w::PostMessage(button, w::BM_CLICK, 0, 0);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Type(w::HWND control, const std::string& text) {
  auto usable = Usable(control, "Type");
  if (!usable) return usable;
  if (!TakesText(control)) {
    return ::testing::AssertionFailure()
           << "Type: control " << control->id() << " takes no text";
  }
  w::SetFocus(control);
  w::HWND target = TextTarget(control);
  for (char c : text) {
    w::PostMessage(target, w::WM_CHAR,
                   static_cast<w::WPARAM>(static_cast<unsigned char>(c)), 0);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Paste(w::HWND control, const std::string& text) {
  auto usable = Usable(control, "Paste");
  if (!usable) return usable;
  if (!TakesText(control)) {
    return ::testing::AssertionFailure()
           << "Paste: control " << control->id() << " takes no text";
  }
  w::SetFocus(control);
  w::SetClipboardText(text);
  w::PostMessage(TextTarget(control), w::WM_PASTE, 0, 0);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Select(w::HWND combo, const std::string& item) {
  auto usable = Usable(combo, "Select");
  if (!usable) return usable;
  if (combo->kind() != w::WindowKind::kComboBox) {
    return ::testing::AssertionFailure()
           << "Select: control " << combo->id() << " is not a combo box";
  }
  const auto& items = combo->items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == item) {
      w::SetFocus(combo);
      w::PostMessage(combo, w::WM_TW_USER_SELECT, i, 0);
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure()
         << "Select: no item \"" << item << "\" in control " << combo->id();
}

::testing::AssertionResult OpenList(w::HWND combo) {
  auto usable = Usable(combo, "OpenList");
  if (!usable) return usable;
  if (combo->kind() != w::WindowKind::kComboBox) {
    return ::testing::AssertionFailure()
           << "OpenList: control " << combo->id() << " is not a combo box";
  }
  w::SetFocus(combo);
  w::PostMessage(combo, w::WM_TW_USER_OPEN_LIST, 0, 0);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PressKey(w::HWND target, int virtual_key,
                                    bool shift) {
  auto usable = Usable(target, "PressKey");
  if (!usable) return usable;
  // Key-downs of a combo box's edit part go to the combo box.
  if (target->edit_combo() != nullptr) target = target->edit_combo();
  w::SetFocus(target);
  if (shift) {
    w::SetKeyDown(w::VK_SHIFT, true);
    // The key is handled before the loop waits again.
    if (HeadlessDisplay* display = HeadlessDisplay::Current()) {
      display->ThenFirst([] { w::SetKeyDown(w::VK_SHIFT, false); });
    }
  }
  w::PostMessage(target, w::WM_KEYDOWN, static_cast<w::WPARAM>(virtual_key),
                 0);
  return ::testing::AssertionSuccess();
}

}  // namespace testing
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
