// The proxy options window: whether a proxy is used, its host, port, user
// name and password.
//
// It edits `SetupValues().proxy`. The password is held in plain text only
// in memory while the dialog runs and is stored protected (see
// `StoredProxyPassword`). OK checks the port (1 to 5 digits, at most
// 65535); Cancel and the close box restore the values as last loaded or
// confirmed.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROXY_OPTIONS_WINDOW_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROXY_OPTIONS_WINDOW_H_

#include <string>

#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// True for 1 to 5 ASCII digits whose number is at most 65535.
bool IsValidProxyPort(const std::string& text);

class ProxyOptionsWindow {
 public:
  static constexpr int kOk = 125;
  static constexpr int kCancel = 126;
  static constexpr int kHost = 127;
  static constexpr int kUseProxy = 128;
  static constexpr int kPort = 129;
  static constexpr int kUser = 130;
  static constexpr int kPassword = 131;

  ProxyOptionsWindow() = default;
  // Destroys the window if it exists; unregisters "ProxyOptClass".
  ~ProxyOptionsWindow();
  ProxyOptionsWindow(const ProxyOptionsWindow&) = delete;
  ProxyOptionsWindow& operator=(const ProxyOptionsWindow&) = delete;

  // No proxy; everything empty.
  void LoadDefaults();
  // `ProxyEnable`, `ProxyHost`, `ProxyPort`, `ProxyUid` and the password
  // opened from `ProxyPwd_Enc`. A stored password that does not open loads
  // as an empty one (a WARNING names the key) and is kept to be stored
  // again.
  void Load(const DsnKeyMap& map,
            const UserDataProtector& protector = UserDataProtector());
  // Shows the window and runs its loop until it is gone; without a display
  // it returns at once.
  void Show();

  widgets::HWND window() const { return window_; }

 private:
  friend struct OptionWindowRouting<ProxyOptionsWindow>;
  static widgets::LRESULT WindowProc(widgets::HWND window, widgets::UINT message,
                                     widgets::WPARAM w_param,
                                     widgets::LPARAM l_param);
  widgets::LRESULT Handle(widgets::UINT message, widgets::WPARAM w_param,
                          widgets::LPARAM l_param);
  void CreateControls();
  void OnCommand(int id, unsigned code);
  void OnOk();
  void RestoreSaved();
  void UpdateOk();

  widgets::HWND window_ = nullptr;
  widgets::HFONT font_ = nullptr;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_PROXY_OPTIONS_WINDOW_H_
