/*
 * Fills the shared logging values from defaults or a driver section, shows them in a window and
 * writes the user's changes back. The level and path are held twice: the edit_ fields are what the
 * window shows, while level_name and log_path are the confirmed values. LoadDefaults or Load sets
 * both pairs before Show, which builds the controls and runs a message loop. Route passes messages
 * to Handle, and notifications from the controls go on to OnCommand. The ways of closing differ in
 * what they copy into the confirmed pair before DestroyWindow.
 */
#include "cloud/odbc/tw_driver/internal/setup/logging_options_window.h"

#include <optional>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;

constexpr char kClassName[] = "LoggingTraceClass";
constexpr char kLogOff[] = "LOG_OFF";

// The order follows the stored digits in LevelNameOf, from "LOG_OFF" for "0" to "LOG_INFO" for
// "3". The vector is built on first use and never destroyed, so the reference stays valid until
// the process ends.
const std::vector<std::string>& LevelNames() {
  static const auto* const names = new std::vector<std::string>{
      "LOG_OFF", "LOG_ERROR", "LOG_WARNING", "LOG_INFO"};
  return *names;
}

LoggingOptionValues& Values() { return SetupValues().logging; }

// The level name of a stored digit; nothing for another text.
std::optional<std::string> LevelNameOf(const std::string& digit) {
  // The match is exact, so "01" or "4" gives nothing.
  if (digit == "0") return std::string("LOG_OFF");
  if (digit == "1") return std::string("LOG_ERROR");
  if (digit == "2") return std::string("LOG_WARNING");
  if (digit == "3") return std::string("LOG_INFO");
  return std::nullopt;
}

}  // namespace

LoggingOptionsWindow::~LoggingOptionsWindow() {
  // The window goes first because, as in Win32, a class cannot be unregistered while a window of
  // it exists.
  if (w::IsWindow(window_)) w::DestroyWindow(window_);
  w::UnregisterClass(kClassName);
}

void LoggingOptionsWindow::LoadDefaults() {
  LoggingOptionValues& values = Values();
  values.edit_level_name = kLogOff;
  values.edit_log_path.clear();
  // Escape copies nothing on closing, so the confirmed pair must hold the defaults before the
  // window opens.
  values.level_name = values.edit_level_name;
  values.log_path = values.edit_log_path;
  values.log_file_count = "50";
  values.log_file_size = "2000";
}

void LoggingOptionsWindow::Load(const DsnKeyMap& driver_section) {
  LoggingOptionValues& values = Values();
  values.driver_section = driver_section;
  auto level = driver_section.find("LogLevel");
  // A known digit sets the level, "2" giving "LOG_WARNING". Text such as "7" matches no branch, so
  // edit_level_name stays as it was and is confirmed below.
  if (level == driver_section.end()) {
    values.edit_level_name = kLogOff;
  } else if (auto name = LevelNameOf(level->second)) {
    values.edit_level_name = *name;
  }
  // Unlike an unknown level, an absent path is not kept from before: the box is emptied.
  auto path = driver_section.find("LogPath");
  values.edit_log_path =
      path != driver_section.end() ? path->second : std::string();
  // An empty stored value counts as absent here, so LogFileCount "" gives "50".
  values.log_file_count =
      GetValueOrDefault(driver_section, "LogFileCount", "50");
  values.log_file_size =
      GetValueOrDefault(driver_section, "LogFileSize", "2000");
  values.level_name = values.edit_level_name;
  values.log_path = values.edit_log_path;
}

void LoggingOptionsWindow::Show() {
  // The first Show call is still running the loop of an open window, so a second call only brings
  // that window to the front.
  if (w::IsWindow(window_)) {
    w::ShowWindow(window_, w::SW_SHOW);
    w::SetForegroundWindow(window_);
    return;
  }
  w::RegisterClass({kClassName, &LoggingOptionsWindow::WindowProc});
  window_ = CreateOptionWindow(kClassName, "Logging options", 462, 232, 232,
                               nullptr, this);
  if (window_ == nullptr) return;
  CreateControls();
  w::ShowWindow(window_, w::SW_SHOW);
  w::SetForegroundWindow(window_);
  w::UpdateWindow(window_);
  RunOptionWindowLoop(window_);
}

w::LRESULT LoggingOptionsWindow::WindowProc(w::HWND window, w::UINT message,
                                            w::WPARAM w_param,
                                            w::LPARAM l_param) {
  return OptionWindowRouting<LoggingOptionsWindow>::Route(window, message,
                                                          w_param, l_param);
}

w::LRESULT LoggingOptionsWindow::Handle(w::UINT message, w::WPARAM w_param,
                                        w::LPARAM l_param) {
  LoggingOptionValues& values = Values();
  switch (message) {
    case w::WM_CREATE:
      SetWindowIconFromAssets(window_);
      return 0;
    case w::WM_DESTROY:
      // Clearing the handle lets a later Show build a new window. The font goes too, since
      // CreateControls makes one for each opening, and the quit message ends the loop that Show is
      // waiting in.
      window_ = nullptr;
      w::DeleteObject(font_);
      font_ = nullptr;
      w::PostQuitMessage(0);
      return 0;
    case w::WM_CLOSE:
      // Only the edit_ fields are copied, not the text in the boxes. The level is already there
      // from its selection, but a typed path is not.
      values.level_name = values.edit_level_name;
      values.log_path = values.edit_log_path;
      w::DestroyWindow(window_);
      return 0;
    case w::WM_ERASEBKGND:
      return EraseSetupBackground(window_, w_param);
    case w::WM_GETDLGCODE:
      return w::DLGC_WANTALLKEYS;
    case w::WM_KEYDOWN:
      // Nothing is copied here, so level_name keeps its last confirmed value while edit_level_name
      // keeps the last choice and is shown at the next opening.
      if (w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
        w::DestroyWindow(window_);
        return 0;
      }
      if (w_param == static_cast<w::WPARAM>(w::VK_RETURN)) {
        // Return acts on Browse or Cancel when one of them has the focus. Focus on another
        // control, or outside this window, counts as OK.
        w::HWND focus = w::GetFocus();
        const int focused = focus != nullptr && focus->parent() == window_
                                ? focus->id()
                                : 0;
        PressButton(focused == kBrowse || focused == kCancel ? focused : kOk);
        return 0;
      }
      break;
    case w::WM_COMMAND:
      OnCommand(static_cast<int>(w::LoWord(w_param)), w::HiWord(w_param));
      return 0;
    default:
      break;
  }
  return w::DefWindowProc(window_, message, w_param, l_param);
}

// Gives a key press the same path as a mouse click, which arrives as WM_COMMAND.
void LoggingOptionsWindow::PressButton(int id) {
  // A disabled button cannot be pressed, by the mouse or by Return.
  if (!w::IsWindowEnabled(w::GetDlgItem(window_, id))) return;
  OnCommand(id, w::BN_CLICKED);
}

void LoggingOptionsWindow::UpdateOkForPath() {
  w::EnableWindow(w::GetDlgItem(window_, kOk),
                  !ReadControlText(window_, kLogPath).empty());
}

void LoggingOptionsWindow::OnCommand(int id, unsigned code) {
  LoggingOptionValues& values = Values();
  switch (id) {
    case kBrowse:
      if (code != w::BN_CLICKED) return;
      if (auto folder = w::Dialogs().BrowseForFolder(
              {window_, "Select a Folder",
               w::BIF_RETURNONLYFSDIRS | w::BIF_NEWDIALOGSTYLE})) {
        // Only the box changes; edit_log_path waits for OK.
        w::SetDlgItemText(window_, kLogPath, *folder);
      }
      return;
    case kOk: {
      if (code != w::BN_CLICKED) return;
      w::HWND level = w::GetDlgItem(window_, kLevel);
      // All controls are read before DestroyWindow, as their contents are gone afterwards. The
      // file count and size have no edit_ copies, so this is the one place where typed limits are
      // stored.
      values.edit_level_name = w::GetComboItemText(
          level, static_cast<int>(w::SendMessage(level, w::CB_GETCURSEL, 0, 0)));
      values.edit_log_path = ReadControlText(window_, kLogPath);
      values.level_name = values.edit_level_name;
      values.log_path = values.edit_log_path;
      values.log_file_count = ReadControlText(window_, kFileCount);
      values.log_file_size = ReadControlText(window_, kFileSize);
      w::DestroyWindow(window_);
      return;
    }
    case kCancel:
      if (code != w::BN_CLICKED) return;
      // Cancel goes through WM_CLOSE so that it stores the same as the close box.
      w::SendMessage(window_, w::WM_CLOSE, 0, 0);
      return;
    case kLogPath:
      // The code is not checked, so a notification of another kind from the path box also rechecks
      // OK. With "LOG_OFF" the button is left alone, since no path is needed.
      if (ReadControlText(window_, kLevel) != kLogOff) UpdateOkForPath();
      return;
    case kLevel: {
      if (code != w::CBN_SELCHANGE) return;
      w::HWND level = w::GetDlgItem(window_, kLevel);
      const std::string item = w::GetComboItemText(
          level, static_cast<int>(w::SendMessage(level, w::CB_GETCURSEL, 0, 0)));
      const bool on = item != kLogOff;
      for (int control : {kLogPath, kBrowse, kFileCount, kFileSize}) {
        w::EnableWindow(w::GetDlgItem(window_, control), on);
      }
      // Stored at once, before OK, which is why Cancel and the close box keep the choice.
      values.edit_level_name = item;
      UpdateOkForPath();
      return;
    }
    default:
      return;
  }
}

// Creation order is also the Tab order: level, path, Browse, count, size, OK, Cancel.
void LoggingOptionsWindow::CreateControls() {
  const LoggingOptionValues& values = Values();
  font_ = CreateSetupFont();
  CreateLabel(window_, {20, 10, 80, 16}, 0, "Log level:", font_);
  w::HWND level = CreateDropDown(window_, {225, 10, 202, 100}, kLevel, font_);
  FillDropDown(level, LevelNames(), values.edit_level_name, true);
  CreateLabel(window_, {20, 40, 80, 16}, 0, "Log path:", font_);
  w::HWND path = CreateEditBox(window_, {225, 40, 203, 17}, kLogPath, font_);
  w::SetWindowText(path, values.edit_log_path);
  CreatePushButton(window_, {225, 65, 66, 16}, kBrowse, "Browse...", font_);
  CreateGroupBox(window_, {10, 85, 427, 75}, kRotationGroup, "Log rotation",
                 font_);
  CreateLabel(window_, {20, 105, 140, 16}, 0, "Max number of files:", font_);
  w::HWND count = CreateEditBox(window_, {225, 105, 203, 17}, kFileCount, font_);
  w::SetWindowText(count, values.log_file_count);
  CreateLabel(window_, {20, 135, 140, 16}, 0, "Max file size (KB):", font_);
  w::HWND size = CreateEditBox(window_, {225, 135, 203, 17}, kFileSize, font_);
  w::SetWindowText(size, values.log_file_size);
  CreatePushButton(window_, {282, 170, 66, 17}, kOk, "OK", font_);
  CreatePushButton(window_, {361, 170, 66, 17}, kCancel, "Cancel", font_);
  for (w::HWND edit : {path, count, size}) {
    w::SetWindowSubclass(edit, EditKeysSubclassProc, 0, 0);
  }
  // Filling the list is not a user selection, so the state that OnCommand sets on CBN_SELCHANGE is
  // set here for the first display. OK is not touched: "LOG_OFF" with an empty path can be
  // confirmed straight away.
  const bool on = values.edit_level_name != kLogOff;
  for (int control : {kLogPath, kBrowse, kFileCount, kFileSize}) {
    w::EnableWindow(w::GetDlgItem(window_, control), on);
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
