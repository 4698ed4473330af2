// The data-source setup window: name, description, encryption scope,
// authentication, TLS and certificates, project and dataset, the buttons
// that open the logging, proxy and advanced option windows, and the
// connection test.
//
// It edits `SetupValues().main`; OK stores the ten main values (at most
// 255 characters each), Cancel reloads the option windows from the loaded
// key map and keeps the main values, Escape and the close box keep
// everything as it is. `RunDsnDialog` shows it and turns what it holds
// into a data source's value set. Without a display no window is made.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DRIVER_FORM_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DRIVER_FORM_H_

#include <functional>
#include <memory>
#include <string>

#include "cloud/odbc/tw_driver/internal/handles/diagnostics.h"
#include "cloud/odbc/tw_driver/internal/platform/data_protection.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"
#include "cloud/odbc/tw_driver/internal/setup/advanced_options_window.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "cloud/odbc/tw_driver/internal/setup/logging_options_window.h"
#include "cloud/odbc/tw_driver/internal/setup/proxy_options_window.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

inline constexpr char kServiceAuthentication[] = "Service Authentication";
inline constexpr char kApplicationDefaultCredentials[] =
    "Application Default Credentials";
inline constexpr char kExternalAccountAuthentication[] =
    "External Account Authentication";
inline constexpr char kDriverVersionLabel[] = "1.4.1 (64 bit)";

// The connection test behind "Test...": the test key map and the logging
// key map in, the record to show out (empty: success). The driver installs
// its own at load time; tests install theirs.
using ConnectionTester = std::function<odbc_internal::StatusRecord(
    const DsnKeyMap& test_map, const DsnKeyMap& logging_map)>;
void SetConnectionTester(ConnectionTester tester);

class DriverForm {
 public:
  static constexpr int kMechanism = 102;
  static constexpr int kOk = 103;
  static constexpr int kCancel = 106;
  static constexpr int kKeyFile = 108;
  static constexpr int kKeyFileBrowse = 109;
  static constexpr int kProject = 112;
  static constexpr int kDataset = 113;
  static constexpr int kName = 114;
  static constexpr int kTest = 115;
  static constexpr int kMinTls = 116;
  static constexpr int kTrustedCerts = 117;
  static constexpr int kTrustedCertsBrowse = 118;
  static constexpr int kDescription = 119;
  static constexpr int kEncryptData = 120;
  static constexpr int kLoggingOptions = 121;
  static constexpr int kProxyOptions = 122;
  static constexpr int kAdvancedOptions = 123;
  static constexpr int kUseSystemTrustStore = 126;
  static constexpr int kKeyFileLabel = 128;

  explicit DriverForm(widgets::HWND owner);
  // Destroys the window if it exists, then the option windows; unregisters
  // the window classes.
  ~DriverForm();
  DriverForm(const DriverForm&) = delete;
  DriverForm& operator=(const DriverForm&) = delete;

  // A new data source: empty name, key file, project, dataset and
  // description; "Service Authentication", "For Current User Only", "1.2",
  // the default CA file; the option windows' defaults.
  void LoadDefaults();
  // The main values from a data source's key map (kept for Cancel); the
  // mechanism number shown by name ("0", "3", "4"; else empty).
  void LoadMainValues(const DsnKeyMap& map);
  // Shows the window and runs its loop until the window is gone.
  void Show();

  widgets::HWND window() const { return window_; }

 private:
  friend struct OptionWindowRouting<DriverForm>;
  static widgets::LRESULT WindowProc(widgets::HWND window, widgets::UINT message,
                                     widgets::WPARAM w_param,
                                     widgets::LPARAM l_param);
  widgets::LRESULT Handle(widgets::UINT message, widgets::WPARAM w_param,
                          widgets::LPARAM l_param);
  void CreateControls();
  void OnCommand(int id, unsigned code);
  void OnOk();
  void OnCancel();
  void OnTest();
  void OpenOptionWindow(int id);
  void OpenList(int id);
  void UpdateAuthenticationControls();
  void UpdateOkAndTestButtons();
  void ApplyComboSelection(int id);
  std::string Field(int id) const;

  widgets::HWND window_ = nullptr;
  widgets::HFONT font_ = nullptr;
  std::unique_ptr<LoggingOptionsWindow> logging_;
  std::unique_ptr<ProxyOptionsWindow> proxy_;
  std::unique_ptr<AdvanceOptions> advanced_;
};

// Shows the form, pumps messages until the window's quit message, then
// copies the main, logging, advanced and proxy values into `values`
// (`ProxyPwd_Enc` the kept stored text or the typed password protected;
// `ProxyPwd` untouched). The data-source name; a protection failure is the
// record.
odbc_internal::StatusRecordOr<std::string> RunDsnDialog(
    DriverForm& form, DsnValueSet& values,
    const UserDataProtector& protector = UserDataProtector());

// The connection test's key map from the values shown (the mechanism by
// name) and the option windows' values, the proxy password in plain text
// (the caller wipes it). No DSN key: nothing stored is merged.
DsnKeyMap SaveDsnValues(const MainWindowValues& shown);

// The mechanism's display name for a stored number ("0", "3", "4"), else
// the empty text.
std::string MechanismNameOf(const std::string& number);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_DRIVER_FORM_H_
