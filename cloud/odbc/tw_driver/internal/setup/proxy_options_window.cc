/*
 * Keeps the proxy settings of the shared setup values in two copies, a working one and a saved
 * one, and lets the user edit them in a window of its own. Loading fills both copies. While the
 * window runs, the controls hold the edits; nothing typed reaches the working values until OK
 * accepts it, and OK then copies them to the saved ones. Cancel and the close box copy the saved
 * values back. Showing the window blocks in a message loop, which ends when the window's
 * destruction posts the quit message.
 */
#include "cloud/odbc/tw_driver/internal/setup/proxy_options_window.h"

#include "cloud/odbc/tw_driver/internal/connection/password_protection.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;

// Registration, creation and unregistration must all use this one name.
constexpr char kClassName[] = "ProxyOptClass";

// Returns a reference into the shared setup values, so a write through it is seen at once by other
// users of `SetupValues()`.
ProxyOptionValues& Values() { return SetupValues().proxy; }

// Replaces a password text, wiping the old bytes.
void SetPassword(std::string& target, const std::string& value) {
  // Wiping comes first because a plain assignment may reallocate or write fewer bytes, leaving
  // part of the old password in memory. `value` must therefore not be the same string as `target`.
  WipeText(target);
  target = value;
}

}  // namespace

bool IsValidProxyPort(const std::string& text) {
  // The length limit also keeps the sum below small: five digits reach 99999 at most, so `value`
  // cannot overflow. It refuses "000080" although its number is only 80.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Five digits can still be too large: "65536" passes the loop and fails here, while "00001"
  // gives 1 and is accepted.
  return value <= 65535;
}

// The window goes before its class, since a class with a live window cannot be unregistered.
// Destroying it also runs the WM_DESTROY branch of `Handle`, which still needs this object's
// members.
ProxyOptionsWindow::~ProxyOptionsWindow() {
  if (w::IsWindow(window_)) w::DestroyWindow(window_);
  w::UnregisterClass(kClassName);
}

// Resets the saved copies along with the working ones; otherwise a later Cancel would bring back
// settings from an earlier load.
void ProxyOptionsWindow::LoadDefaults() {
  ProxyOptionValues& values = Values();
  values.proxy_enable = "0";
  values.proxy_host.clear();
  values.proxy_port.clear();
  values.proxy_uid.clear();
  WipeText(values.proxy_password);
  values.kept_password_enc.clear();
  values.saved_proxy_enable = values.proxy_enable;
  values.saved_proxy_host.clear();
  values.saved_proxy_port.clear();
  values.saved_proxy_uid.clear();
  WipeText(values.saved_proxy_password);
  values.saved_kept_password_enc.clear();
}

void ProxyOptionsWindow::Load(const DsnKeyMap& map,
                              const UserDataProtector& protector) {
  ProxyOptionValues& values = Values();
  // A missing key gives an empty text. `CreateControls` ticks the box only for "1", so an absent
  // `ProxyEnable` counts as off.
  values.proxy_enable = GetValueOrDefault(map, "ProxyEnable", "");
  values.proxy_host = GetValueOrDefault(map, "ProxyHost", "");
  values.proxy_port = GetValueOrDefault(map, "ProxyPort", "");
  values.proxy_uid = GetValueOrDefault(map, "ProxyUid", "");
  const std::string stored = GetValueOrDefault(map, "ProxyPwd_Enc", "");
  auto opened = DecryptPassword(stored, protector);
  values.kept_password_enc.clear();
  if (opened.ok()) {
    SetPassword(values.proxy_password, *opened);
    // The decrypted text is a second plain copy of the password, so it is wiped as soon as it has
    // been stored.
    WipeText(*opened);
  } else {
    TW_LOG(WARNING) << "ProxyOptionsWindow::Load:: the stored ProxyPwd_Enc "
                       "could not be opened; it is kept as it is";
    WipeText(values.proxy_password);
    // Keeping the stored text unchanged means that confirming the dialog without typing a password
    // does not lose it.
    values.kept_password_enc = stored;
  }
  // From here on both copies agree, so Cancel right after loading changes nothing.
  values.saved_proxy_enable = values.proxy_enable;
  values.saved_proxy_host = values.proxy_host;
  values.saved_proxy_port = values.proxy_port;
  values.saved_proxy_uid = values.proxy_uid;
  SetPassword(values.saved_proxy_password, values.proxy_password);
  values.saved_kept_password_enc = values.kept_password_enc;
}

void ProxyOptionsWindow::Show() {
  // A call while the window is open only brings it to the front; it starts no second loop and
  // returns at once.
  if (w::IsWindow(window_)) {
    w::ShowWindow(window_, w::SW_SHOW);
    w::SetForegroundWindow(window_);
    return;
  }
  w::RegisterClass({kClassName, &ProxyOptionsWindow::WindowProc});
  // The last number, 207, is used for vertical centring only; the window itself is 213 high.
  // Passing `this` lets the static window procedure find the object again.
  window_ = CreateOptionWindow(kClassName, "Proxy options", 462, 213, 207,
                               nullptr, this);
  if (window_ == nullptr) return;
  CreateControls();
  w::ShowWindow(window_, w::SW_SHOW);
  w::UpdateWindow(window_);
  // Blocks until the window is gone. Code after `Show` can therefore read the final values.
  RunOptionWindowLoop(window_);
}

w::LRESULT ProxyOptionsWindow::WindowProc(w::HWND window, w::UINT message,
                                          w::WPARAM w_param,
                                          w::LPARAM l_param) {
  return OptionWindowRouting<ProxyOptionsWindow>::Route(window, message,
                                                        w_param, l_param);
}

w::LRESULT ProxyOptionsWindow::Handle(w::UINT message, w::WPARAM w_param,
                                      w::LPARAM l_param) {
  switch (message) {
    case w::WM_CREATE:
      SetWindowIconFromAssets(window_);
      return 0;
    case w::WM_DESTROY:
      // The handle and font are dropped here, so the object holds no stale handles and `Show` can
      // open a fresh window later. The controls use the font, so it must live as long as the
      // window does.
      window_ = nullptr;
      w::DeleteObject(font_);
      font_ = nullptr;
      // Ends `RunOptionWindowLoop`; without it `Show` would not return.
      w::PostQuitMessage(0);
      return 0;
    case w::WM_CLOSE:
      RestoreSaved();
      w::DestroyWindow(window_);
      return 0;
    case w::WM_ERASEBKGND:
      return EraseSetupBackground(window_, w_param);
    // Keys pressed in a child control arrive here too, because `RunOptionWindowLoop` sends each
    // key press to the window first.
    case w::WM_KEYDOWN:
      if (w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
        w::DestroyWindow(window_);
        return 0;
      }
      if (w_param == static_cast<w::WPARAM>(w::VK_RETURN)) {
        // A disabled OK cannot be pressed, by the mouse or by Return.
        if (w::IsWindowEnabled(w::GetDlgItem(window_, kOk))) OnOk();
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

// OK is available when no proxy is wanted, or when both host and port have text. With the box
// ticked, host "proxy" and an empty port, `filled` is false and OK is disabled. The range of the
// port is left to `OnOk`.
void ProxyOptionsWindow::UpdateOk() {
  const bool checked = w::IsDlgButtonChecked(window_, kUseProxy);
  const bool filled = !ReadControlText(window_, kHost).empty() &&
                      !ReadControlText(window_, kPort).substr(0, 9).empty();
  w::EnableWindow(w::GetDlgItem(window_, kOk), !checked || filled);
}

void ProxyOptionsWindow::OnCommand(int id, unsigned code) {
  switch (id) {
    case kUseProxy: {
      if (code != w::BN_CLICKED) return;
      // The check box toggles itself before it notifies, so this reads the new state.
      const bool checked = w::IsDlgButtonChecked(window_, kUseProxy);
      for (int edit : {kHost, kPort, kUser, kPassword}) {
        w::EnableWindow(w::GetDlgItem(window_, edit), checked);
      }
      UpdateOk();
      return;
    }
    case kHost:
    case kPort:
      if (code == w::EN_CHANGE) UpdateOk();
      return;
    case kOk:
      if (code == w::BN_CLICKED) OnOk();
      return;
    case kCancel:
      if (code != w::BN_CLICKED) return;
      // Cancel goes through WM_CLOSE so that it shares the restoring step with the close box.
      w::SendMessage(window_, w::WM_CLOSE, 0, 0);
      return;
    default:
      return;
  }
}

void ProxyOptionsWindow::OnOk() {
  ProxyOptionValues& values = Values();
  const bool checked = w::IsDlgButtonChecked(window_, kUseProxy);
  values.proxy_enable = checked ? "1" : "0";
  values.saved_proxy_enable = values.proxy_enable;
  // Turning the proxy off discards both copies of each setting, including a stored password that
  // could not be opened. Nothing is left for a later Cancel to restore.
  if (!checked) {
    for (std::string* text :
         {&values.proxy_host, &values.proxy_port, &values.proxy_uid,
          &values.saved_proxy_host, &values.saved_proxy_port,
          &values.saved_proxy_uid, &values.kept_password_enc,
          &values.saved_kept_password_enc}) {
      text->clear();
    }
    WipeText(values.proxy_password);
    WipeText(values.saved_proxy_password);
    w::DestroyWindow(window_);
    return;
  }
  // The port is checked before any of the four texts is stored, so a refused port leaves host,
  // port, user name and password as they were, and the window stays open for a correction.
  const std::string port = ReadControlText(window_, kPort);
  if (!IsValidProxyPort(port)) {
    w::MessageBox(window_,
                  "[Korvel][Tarnwell] (1060) Invalid port: '" + port +
                      "'.\nValid values are in the range [0, 65535].",
                  kDsnConfigurationErrorTitle, w::MB_OK | w::MB_ICONWARNING);
    return;
  }
  values.proxy_port = port;
  values.proxy_host = ReadControlText(window_, kHost);
  values.proxy_uid = ReadControlText(window_, kUser);
  std::string typed = ReadControlText(window_, kPassword);
  // A typed password replaces a kept stored one that could not be opened.
  if (!typed.empty()) values.kept_password_enc.clear();
  SetPassword(values.proxy_password, typed);
  WipeText(typed);
  // The confirmed values become the ones that a later Cancel returns to.
  values.saved_proxy_port = values.proxy_port;
  values.saved_proxy_host = values.proxy_host;
  values.saved_proxy_uid = values.proxy_uid;
  SetPassword(values.saved_proxy_password, values.proxy_password);
  values.saved_kept_password_enc = values.kept_password_enc;
  w::DestroyWindow(window_);
}

void ProxyOptionsWindow::RestoreSaved() {
  ProxyOptionValues& values = Values();
  values.proxy_enable = values.saved_proxy_enable;
  values.proxy_host = values.saved_proxy_host;
  values.proxy_port = values.saved_proxy_port;
  values.proxy_uid = values.saved_proxy_uid;
  SetPassword(values.proxy_password, values.saved_proxy_password);
  values.kept_password_enc = values.saved_kept_password_enc;
}

void ProxyOptionsWindow::CreateControls() {
  const ProxyOptionValues& values = Values();
  font_ = CreateSetupFont();
  w::HWND box = CreateCheckBox(window_, {15, 10, 150, 20}, kUseProxy,
                               "Use proxy server", font_);
  w::SetWindowSubclass(box, EscapeClosesSubclassProc, 0, 0);
  // Decides the tick and, further down, whether the edit boxes start enabled.
  const bool enabled = values.proxy_enable == "1";
  w::CheckDlgButton(window_, kUseProxy, enabled);
  struct Row {
    const char* label;
    int id;
    int y;
    w::DWORD style;
    const std::string* text;
  };
  // Each row points at the working value that it shows. ES_NUMBER filters typed characters only;
  // pasted text can still hold letters, which is why `OnOk` checks the port again.
  const Row rows[] = {
      {"Proxy host:", kHost, 43, 0, &values.proxy_host},
      {"Proxy port:", kPort, 67, w::ES_NUMBER, &values.proxy_port},
      {"Proxy username:", kUser, 91, 0, &values.proxy_uid},
      {"Proxy password:", kPassword, 115, w::ES_PASSWORD,
       &values.proxy_password},
  };
  for (const Row& row : rows) {
    CreateLabel(window_, {15, row.y, 180, 20}, 0, row.label, font_);
    w::HWND edit =
        CreateEditBox(window_, {230, row.y, 203, 17}, row.id, font_, row.style);
    w::SetWindowText(edit, *row.text);
    w::SetWindowSubclass(edit, EditKeysSubclassProc, 0, 0);
    // Edit boxes start disabled and are enabled below only when the proxy is on, matching what a
    // click on the check box does.
    w::EnableWindow(edit, false);
  }
  CreatePushButton(window_, {285, 148, 68, 17}, kOk, "OK", font_);
  CreatePushButton(window_, {365, 148, 68, 17}, kCancel, "Cancel", font_);
  if (enabled) {
    for (int edit : {kHost, kPort, kUser, kPassword}) {
      w::EnableWindow(w::GetDlgItem(window_, edit), true);
    }
    // Applies the rule of `UpdateOk` to the opening state, reading the saved values. With the
    // proxy off this is skipped and OK stays enabled, so that "no proxy" can be confirmed.
    w::EnableWindow(w::GetDlgItem(window_, kOk),
                    !values.saved_proxy_host.empty() &&
                        !values.saved_proxy_port.empty());
  }
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
