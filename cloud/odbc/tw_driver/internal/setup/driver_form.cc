/*
 * Shows the data source setup window and turns what it holds into the values to be stored. The
 * state lives outside the window in the shared SetupValues(): LoadDefaults or LoadMainValues fills
 * it, Show copies it into the controls and runs a message loop, OK copies the controls back, and
 * the option windows edit their own parts of it. RunDsnDialog shows a form that has been loaded,
 * waits for the quit message and copies the state out, whichever way the window closed. The
 * connection test works on values of its own, so it leaves the main ones unchanged.
 */
#include "cloud/odbc/tw_driver/internal/setup/driver_form.h"

#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/gdi.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/setup/project_dataset_lists.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
using odbc_internal::StatusRecord;

// Registered by Show and unregistered by the destructor, so both have to use this one name.
constexpr char kClassName[] = "DriverFormClass";
constexpr char kTitle[] = "ODBC Driver for Tarnwell data source setup";
constexpr int kWidth = 506;
constexpr int kHeight = 611;
// Applies to text read back through Field, not to loaded values: a stored description of 300
// characters is cut to 255 by OK but stays whole when the window is cancelled.
constexpr std::size_t kFieldLimit = 255;  // a 256-byte read buffer
// This text and the next are not only labels: the chosen one is stored as the EncryptData value.
// With other wording, values already stored would no longer match an item of the list.
constexpr char kCurrentUserOnly[] = "For Current User Only";
constexpr char kAllUsers[] = "For All Users";

MainWindowValues& Main() { return SetupValues().main; }

// Holds the function behind the Test button, empty until SetConnectionTester is called. It is
// allocated once and not freed, so no destructor runs for it at process exit.
ConnectionTester& Tester() {
  static ConnectionTester* tester = new ConnectionTester();
  return *tester;
}

// One light grey brush is created on first use and handed out for every button colour request. It
// outlives each window, unlike the font, which is deleted with its window.
w::HBRUSH ButtonBrush() {
  static w::HBRUSH brush = w::CreateSolidBrush(w::RGB(224, 224, 224));
  return brush;
}

std::string Limited(std::string text) {
  if (text.size() > kFieldLimit) text.resize(kFieldLimit);
  return text;
}

}  // namespace

// Has to be called before Test is pressed; until then OnTest reports that the test is not
// available.
void SetConnectionTester(ConnectionTester tester) {
  Tester() = std::move(tester);
}

// Turns the stored number into the text of the mechanism list. A number the list does not offer,
// such as "1", gives an empty name, and OK then stays disabled until the user picks a mechanism.
std::string MechanismNameOf(const std::string& number) {
  if (number == "0") return kServiceAuthentication;
  if (number == "3") return kApplicationDefaultCredentials;
  if (number == "4") return kExternalAccountAuthentication;
  return std::string();
}

// The form is a top-level window of its own; the caller's window is not
// its parent.
DriverForm::DriverForm(w::HWND /*owner*/)
    : logging_(std::make_unique<LoggingOptionsWindow>()),
      proxy_(std::make_unique<ProxyOptionsWindow>()),
      advanced_(std::make_unique<AdvanceOptions>()) {}

// The window goes first, while the object is still whole: DestroyWindow calls back into Handle,
// which uses window_ and font_. The class is unregistered last because that cannot succeed while a
// window of the class exists.
DriverForm::~DriverForm() {
  if (w::IsWindow(window_)) w::DestroyWindow(window_);
  advanced_.reset();
  proxy_.reset();
  logging_.reset();
  w::UnregisterClass(kClassName);
}

// Prepares the shared values for a new data source, including the three option parts. The empty
// name leaves the name box editable.
void DriverForm::LoadDefaults() {
  MainWindowValues& main = Main();
  main.dsn.clear();
  main.key_file_path.clear();
  main.catalog.clear();
  main.dataset.clear();
  main.description.clear();
  // An empty map marks a new data source; OnCancel then goes back to the defaults instead of to
  // loaded values.
  main.loaded_map.clear();
  main.mechanism_name = kServiceAuthentication;
  main.encrypt_data = kCurrentUserOnly;
  main.min_tls = "1.2";
  main.trusted_certs = GetDefaultRootsPemPath();
  main.use_system_trust_store.clear();
  main.closed_by_ok = false;
  logging_->LoadDefaults();
  proxy_->LoadDefaults();
  advanced_->LoadDefaults();
}

// Prepares the main part for a stored data source. It does not touch the logging, proxy and
// advanced parts, and a key missing from the map becomes empty here, not the default that
// LoadDefaults would set.
void DriverForm::LoadMainValues(const DsnKeyMap& map) {
  MainWindowValues& main = Main();
  // Kept whole, because OnCancel reloads the proxy and advanced values from it.
  main.loaded_map = map;
  main.dsn = GetValueOrDefault(map, "DSN", "");
  main.key_file_path = GetValueOrDefault(map, "KeyFilePath", "");
  main.catalog = GetValueOrDefault(map, "Catalog", "");
  main.dataset = GetValueOrDefault(map, "DefaultDataset", "");
  main.encrypt_data = GetValueOrDefault(map, "EncryptData", "");
  main.description = GetValueOrDefault(map, "Description", "");
  main.min_tls = GetValueOrDefault(map, "Min_TLS", "");
  main.trusted_certs = GetValueOrDefault(map, "TrustedCerts", "");
  main.use_system_trust_store = GetValueOrDefault(map, "UseSystemTrustStore", "");
  main.mechanism_name =
      MechanismNameOf(GetValueOrDefault(map, "OAuthMechanism", ""));
  main.closed_by_ok = false;
}

// Blocks until the window is gone. If the window already exists, the call only brings it to the
// front and returns at once.
void DriverForm::Show() {
  if (w::IsWindow(window_)) {
    w::ShowWindow(window_, w::SW_SHOW);
    w::SetForegroundWindow(window_);
    return;
  }
  w::RegisterClass({kClassName, &DriverForm::WindowProc});
  // The last argument hands this object to the window procedure, which is static and has no other
  // way to reach it.
  window_ = w::CreateWindowEx(
      w::WS_EX_TOPMOST, kClassName, kTitle,
      w::WS_CAPTION | w::WS_SYSMENU | w::WS_MINIMIZEBOX | w::WS_MAXIMIZEBOX,
      CentredOnScreen(w::GetSystemMetrics(w::SM_CXSCREEN), kWidth),
      CentredOnScreen(w::GetSystemMetrics(w::SM_CYSCREEN), kHeight), kWidth,
      kHeight, nullptr, 0, this);
  if (window_ == nullptr) return;
  // Cleared again for each showing, so that only OnOk of this window can set it.
  Main().closed_by_ok = false;
  // Needs window_ as the parent of the controls, so it runs after the creation and before the
  // window is first shown.
  CreateControls();
  w::ShowWindow(window_, w::SW_SHOW);
  w::UpdateWindow(window_);
  w::MSG msg;
  // Ends when the window is gone; its quit message stays for the caller.
  while (w::IsWindow(window_) && w::GetMessage(&msg) > 0) {
    // Escape is caught ahead of the dialog handling, so it closes the window whichever control has
    // the focus. The message is sent, not posted: the window is already destroyed when the loop is
    // left.
    if (msg.message == w::WM_KEYDOWN &&
        msg.wParam == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
      w::SendMessage(window_, w::WM_CLOSE, 0, 0);
      break;
    }
    // Dialog navigation takes the keys it knows; a message it has handled must not be dispatched a
    // second time.
    if (!w::IsDialogMessage(window_, &msg)) {
      w::TranslateMessage(&msg);
      w::DispatchMessage(&msg);
    }
  }
}

w::LRESULT DriverForm::WindowProc(w::HWND window, w::UINT message,
                                  w::WPARAM w_param, w::LPARAM l_param) {
  return OptionWindowRouting<DriverForm>::Route(window, message, w_param,
                                                l_param);
}

// Gets the window's messages from WindowProc. Those it does not answer fall through to the default
// handling at the end.
w::LRESULT DriverForm::Handle(w::UINT message, w::WPARAM w_param,
                              w::LPARAM l_param) {
  switch (message) {
    case w::WM_CREATE:
      SetWindowIconFromAssets(window_);
      return 0;
    case w::WM_DESTROY:
      // Clearing the handle ends the loop in Show, while the quit message posted below ends the
      // one in RunDsnDialog; both are needed.
      window_ = nullptr;
      // The controls share this font. CreateControls makes a new one for each window, so it has to
      // be released with each window.
      w::DeleteObject(font_);
      font_ = nullptr;
      w::PostQuitMessage(0);
      return 0;
    case w::WM_CLOSE:
      // Closes without reading the controls, so the main values stay as loaded and closed_by_ok
      // stays false.
      w::DestroyWindow(window_);
      return 0;
    case w::WM_ERASEBKGND:
      return EraseSetupBackground(window_, w_param);
    case w::WM_CTLCOLORBTN:
      return reinterpret_cast<w::LRESULT>(ButtonBrush());
    case w::WM_KEYDOWN:
      if (w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
        w::DestroyWindow(window_);
        return 0;
      }
      if (w_param == static_cast<w::WPARAM>(w::VK_RETURN)) {
        // Return is OK only while OK could be pressed.
        if (w::IsWindowEnabled(w::GetDlgItem(window_, kOk))) OnOk();
        return 0;
      }
      // Tab counts as handled here and does not reach the default handling.
      if (w_param == static_cast<w::WPARAM>(w::VK_TAB)) return 0;
      break;
    case w::WM_COMMAND:
      // The low word is the control's id, the high word its notification code.
      OnCommand(static_cast<int>(w::LoWord(w_param)), w::HiWord(w_param));
      return 0;
    default:
      break;
  }
  return w::DefWindowProc(window_, message, w_param, l_param);
}

// Reads a control for use as a value, cut to kFieldLimit. The checks for enabling buttons call
// ReadControlText directly, as they only ask whether the text is empty.
std::string DriverForm::Field(int id) const {
  return Limited(ReadControlText(window_, id));
}

// Works in three stages that must keep their order: create the controls, fill them from the shared
// values, then bring the dependent controls and buttons into line with what was filled in.
void DriverForm::CreateControls() {
  const MainWindowValues& main = Main();
  font_ = CreateSetupFont();
  auto label = [&](int y, const char* text, int id = 0) {
    return CreateLabel(window_, {15, y, 165, 20}, id, text, font_);
  };
  auto edit = [&](int y, int id, int width = 203) {
    w::HWND box = CreateEditBox(window_, {185, y, width, 20}, id, font_);
    w::SetWindowSubclass(box, EditKeysSubclassProc, 0, 0);
    return box;
  };
  auto choose_only = [&](int y, int id, const std::vector<std::string>& items) {
    // The height of 100 includes the dropped list, not just the closed box.
    w::HWND combo = CreateDropDown(window_, {185, y, 203, 100}, id, font_);
    // The first item is only a starting choice; the select calls further down replace it with the
    // loaded value.
    FillDropDown(combo, items, items.front(), true);
    return combo;
  };
  // Project and dataset may be typed as well as chosen. Their lists start empty and are fetched by
  // OpenList when they are dropped down.
  auto typed_list = [&](int y, int id) {
    w::HWND combo = CreateDropDown(window_, {185, y, 203, 200}, id, font_);
    FillDropDown(combo, {}, "", false);
    return combo;
  };

  label(15, "Data source name:");
  w::HWND name = edit(15, kName);
  label(45, "Description:");
  edit(45, kDescription);
  label(75, "Encrypt sensitive data:");
  choose_only(75, kEncryptData, {kCurrentUserOnly, kAllUsers});
  CreateGroupBox(window_, {10, 105, 480, 110}, 107, "Authentication", font_);
  label(130, "OAuth mechanism:");
  choose_only(130, kMechanism,
              {kServiceAuthentication, kApplicationDefaultCredentials,
               kExternalAccountAuthentication});
  // This label has an id because UpdateAuthenticationControls hides it or changes its text. The
  // text given here is replaced as soon as the controls are filled.
  label(160, "Config File Path:", kKeyFileLabel);
  edit(160, kKeyFile, 203);
  CreatePushButton(window_, {395, 160, 80, 20}, kKeyFileBrowse, "Browse...",
                   font_);
  CreateGroupBox(window_, {10, 225, 480, 110}, 107, "SSL Options", font_);
  label(250, "Minimum TLS version:");
  choose_only(250, kMinTls, {"1.2"});
  w::HWND trust = CreateCheckBox(window_, {20, 275, 250, 20},
                                 kUseSystemTrustStore, "Use system trust store",
                                 font_);
  w::SetWindowSubclass(trust, EscapeClosesSubclassProc, 0, 0);
  label(300, "Trusted certificate:");
  edit(300, kTrustedCerts);
  CreatePushButton(window_, {395, 300, 80, 20}, kTrustedCertsBrowse,
                   "Browse...", font_);
  label(350, "Project:");
  typed_list(350, kProject);
  label(380, "Dataset:");
  typed_list(380, kDataset);
  CreatePushButton(window_, {15, 420, 150, 25}, kProxyOptions,
                   "Proxy options...", font_);
  CreatePushButton(window_, {175, 420, 150, 25}, kLoggingOptions,
                   "Logging options...", font_);
  CreatePushButton(window_, {335, 420, 150, 25}, kAdvancedOptions,
                   "Advanced options...", font_);
  CreateLabel(window_, {15, 530, 200, 20}, 0, kDriverVersionLabel, font_);
  // Test and OK start disabled and are enabled by UpdateOkAndTestButtons once the needed fields
  // are filled.
  w::EnableWindow(
      CreatePushButton(window_, {235, 530, 75, 25}, kTest, "Test...", font_),
      false);
  w::EnableWindow(
      CreatePushButton(window_, {320, 530, 75, 25}, kOk, "OK", font_), false);
  CreatePushButton(window_, {405, 530, 75, 25}, kCancel, "Cancel", font_);

  // The name first, the others once every control exists: each text
  // change notifies the window, which updates the dependent controls.
  w::SetWindowText(name, main.dsn);
  // A data source that already has a name keeps it; only a new one, whose name is empty, can be
  // named here.
  if (!main.dsn.empty()) w::SendMessage(name, w::EM_SETREADONLY, 1, 0);
  // Looks for a whole-text match from the start of the list (-1). "1.2" in the TLS list selects
  // item 0, while a text that is not listed clears the selection, so that the starting choice does
  // not pass for the stored value.
  auto select = [&](int id, const std::string& text) {
    w::HWND combo = w::GetDlgItem(window_, id);
    const auto found = w::SendMessage(
        combo, w::CB_FINDSTRINGEXACT, static_cast<w::WPARAM>(-1),
        reinterpret_cast<w::LPARAM>(text.c_str()));
    if (found != w::CB_ERR) {
      w::SendMessage(combo, w::CB_SETCURSEL, static_cast<w::WPARAM>(found), 0);
    } else {
      w::SendMessage(combo, w::CB_SETCURSEL, static_cast<w::WPARAM>(-1), 0);
    }
    w::SetWindowText(combo, text);
  };
  select(kEncryptData, main.encrypt_data);
  select(kMechanism, main.mechanism_name);
  select(kMinTls, main.min_tls);
  w::SetDlgItemText(window_, kKeyFile, main.key_file_path);
  w::SetDlgItemText(window_, kTrustedCerts, main.trusted_certs);
  w::SetDlgItemText(window_, kDescription, main.description);
  w::SetDlgItemText(window_, kProject, main.catalog);
  w::SetDlgItemText(window_, kDataset, main.dataset);
  // Only "1" ticks the box; "0" and the empty default both leave it clear.
  const bool system_store = main.use_system_trust_store == "1";
  w::CheckDlgButton(window_, kUseSystemTrustStore, system_store);
  // The system store and a certificate file exclude each other, so the file's controls are
  // disabled while the box is ticked. The click handler in OnCommand has to follow the same rule.
  w::EnableWindow(w::GetDlgItem(window_, kTrustedCerts), !system_store);
  w::EnableWindow(w::GetDlgItem(window_, kTrustedCertsBrowse), !system_store);
  // Called directly because setting a list's selection from code sends no selection notice.
  UpdateAuthenticationControls();
  UpdateOkAndTestButtons();
}

// Application Default Credentials need no file, so the three file controls are hidden for them.
// Hiding does not clear the box: a path typed earlier is still read by OnOk and OnTest.
void DriverForm::UpdateAuthenticationControls() {
  const std::string mechanism = ReadControlText(window_, kMechanism);
  const bool hidden = mechanism == kApplicationDefaultCredentials;
  for (int id : {kKeyFileLabel, kKeyFile, kKeyFileBrowse}) {
    w::ShowWindow(w::GetDlgItem(window_, id), hidden ? w::SW_HIDE : w::SW_SHOW);
  }
  if (!hidden) {
    w::SetDlgItemText(window_, kKeyFileLabel,
                      mechanism == kExternalAccountAuthentication
                          ? "Config File Path:"
                          : "Key File Path:");
  }
}

// Name, mechanism and project are needed in each case, the file path only for service and external
// account authentication. So with Application Default Credentials, "Sales" and "proj" are enough.
// A missing dataset does not matter. The Return key obeys the same rule, since it asks whether OK
// is enabled.
void DriverForm::UpdateOkAndTestButtons() {
  const std::string mechanism = ReadControlText(window_, kMechanism);
  bool ready = !ReadControlText(window_, kName).empty() && !mechanism.empty() &&
               !ReadControlText(window_, kProject).empty();
  if (mechanism == kServiceAuthentication ||
      mechanism == kExternalAccountAuthentication) {
    ready = ready && !ReadControlText(window_, kKeyFile).empty();
  }
  w::EnableWindow(w::GetDlgItem(window_, kOk), ready);
  w::EnableWindow(w::GetDlgItem(window_, kTest), ready);
}

// When a selection change is reported, the box may still show its former text. The chosen item is
// therefore copied into it first, because both updates read the text. With nothing selected, typed
// text is left as it is.
void DriverForm::ApplyComboSelection(int id) {
  w::HWND combo = w::GetDlgItem(window_, id);
  const auto selected = w::SendMessage(combo, w::CB_GETCURSEL, 0, 0);
  if (selected != w::CB_ERR) {
    w::SetWindowText(combo,
                     w::GetComboItemText(combo, static_cast<int>(selected)));
  }
  UpdateAuthenticationControls();
  UpdateOkAndTestButtons();
}

void DriverForm::OnCommand(int id, unsigned code) {
  // Runs for a text change in whichever control, before the control's own case below, so the
  // description and certificate boxes need no case of their own.
  if (code == w::EN_CHANGE || code == w::EN_UPDATE ||
      code == w::CBN_EDITCHANGE || code == w::CBN_EDITUPDATE) {
    UpdateAuthenticationControls();
    UpdateOkAndTestButtons();
  }
  switch (id) {
    case kMechanism:
      UpdateOkAndTestButtons();
      if (code == w::CBN_SELCHANGE) ApplyComboSelection(id);
      return;
    case kOk:
      if (code == w::BN_CLICKED) OnOk();
      return;
    case kCancel:
      if (code == w::BN_CLICKED) OnCancel();
      return;
    case kKeyFile:
    case kName:
      UpdateOkAndTestButtons();
      return;
    case kKeyFileBrowse:
      if (code != w::BN_CLICKED) return;
      // The chosen path goes into the edit box, and the change notice from that box then updates
      // OK and Test.
      ChooseFileInto(window_, w::GetDlgItem(window_, kKeyFile), std::nullopt,
                     {{"JSON (*.json)", "*.json"}, {"All Files (*.*)", "*.*"}},
                     "json");
      return;
    case kProject:
    case kDataset:
      UpdateOkAndTestButtons();
      if (code == w::CBN_SELCHANGE || code == w::CBN_EDITCHANGE) {
        ApplyComboSelection(id);
      }
      // The list is fetched at the moment it opens, with the credentials the form shows then.
      if (code == w::CBN_DROPDOWN) OpenList(id);
      return;
    case kTest:
      if (code == w::BN_CLICKED) OnTest();
      return;
    case kTrustedCertsBrowse:
      if (code != w::BN_CLICKED) return;
      ChooseFileInto(window_, w::GetDlgItem(window_, kTrustedCerts),
                     std::nullopt, {{"PEM Files (*.pem)", "*.pem"}}, "pem");
      return;
    case kLoggingOptions:
    case kProxyOptions:
    case kAdvancedOptions:
      if (code == w::BN_CLICKED) OpenOptionWindow(id);
      return;
    case kUseSystemTrustStore: {
      if (code != w::BN_CLICKED) return;
      const bool checked = w::IsDlgButtonChecked(window_, kUseSystemTrustStore);
      w::EnableWindow(w::GetDlgItem(window_, kTrustedCerts), !checked);
      w::EnableWindow(w::GetDlgItem(window_, kTrustedCertsBrowse), !checked);
      return;
    }
    default:
      return;
  }
}

// The one place that writes the controls into the main values. It must read everything before
// DestroyWindow, since the controls vanish with the window.
void DriverForm::OnOk() {
  MainWindowValues& main = Main();
  main.dsn = Field(kName);
  main.key_file_path = Field(kKeyFile);
  main.mechanism_name = Field(kMechanism);
  main.catalog = Field(kProject);
  main.dataset = Field(kDataset);
  main.encrypt_data = Field(kEncryptData);
  main.min_tls = Field(kMinTls);
  main.trusted_certs = Field(kTrustedCerts);
  // After OK the value is "1" or "0", even if it was loaded empty.
  main.use_system_trust_store =
      w::IsDlgButtonChecked(window_, kUseSystemTrustStore) ? "1" : "0";
  main.description = Field(kDescription);
  main.closed_by_ok = true;
  w::DestroyWindow(window_);
}

// The option windows put their changes straight into the shared values, so cancelling the form has
// to load those parts again. The main values need nothing, as only OnOk would have changed them.
void DriverForm::OnCancel() {
  const MainWindowValues& main = Main();
  if (main.loaded_map.empty()) {
    advanced_->LoadDefaults();
    proxy_->LoadDefaults();
  } else {
    advanced_->Load(main.loaded_map);
    proxy_->Load(main.loaded_map);
  }
  // A copy, so that the map being read stays apart from the shared logging values that the reload
  // fills.
  const DsnKeyMap driver_section = SetupValues().logging.driver_section;
  logging_->Load(driver_section);
  w::DestroyWindow(window_);
}

// Opens a new option window instead of the member of the same type; the members serve for loading.
// Both work on the shared values, which is how the changes reach the form.
void DriverForm::OpenOptionWindow(int id) {
  // With moving and sizing switched off, this call changes only the stacking order; the zeros are
  // ignored.
  w::SetWindowPos(window_, nullptr, 0, 0, 0, 0, w::SWP_NOMOVE | w::SWP_NOSIZE);
  // Keeps the form from taking input while the option window is open. It is enabled again before
  // it is brought to the front, since a disabled window cannot take the input.
  w::EnableWindow(window_, false);
  if (id == kLoggingOptions) {
    LoggingOptionsWindow window;
    window.Show();
  } else if (id == kProxyOptions) {
    ProxyOptionsWindow window;
    window.Show();
  } else {
    AdvanceOptions window;
    window.Show(window_);
  }
  w::EnableWindow(window_, true);
  w::SetForegroundWindow(window_);
}

// Uses the credentials and certificate settings as they stand in the controls, so the lists can be
// fetched before OK has stored anything.
void DriverForm::OpenList(int id) {
  const std::string key_file = Field(kKeyFile);
  const std::string mechanism = Field(kMechanism);
  ListContext context{Field(kTrustedCerts),
                      w::IsDlgButtonChecked(window_, kUseSystemTrustStore)};
  StatusRecord record;
  if (id == kProject) {
    record = LoadProjectOrDatasetList(window_, kProject, "Catalog", key_file,
                                      mechanism, "", context);
  } else {
    const std::string project = Field(kProject);
    if (project.empty()) {
      w::MessageBox(window_, "Please choose a Project first.",
                    "Missing Project", w::MB_OK | w::MB_ICONWARNING);
      // Empties the dataset list, so that entries fetched for an earlier project are not offered
      // when no project is set.
      w::SendDlgItemMessage(window_, kDataset, w::CB_RESETCONTENT, 0, 0);
      return;
    }
    record = LoadProjectOrDatasetList(window_, kDataset, "DefaultDataset",
                                      key_file, mechanism, project, context);
  }
  if (!record.sql_state.empty() || !record.message.empty()) {
    // A message box runs a message loop of its own, so the form can still be notified while it is
    // open. The flag is set for just that time and has to be cleared again afterwards.
    SetListSuppressed(true);
    w::MessageBox(window_, record.message, "Error", w::MB_OK | w::MB_ICONERROR);
    SetListSuppressed(false);
  }
  // Runs after a failed fetch too, so the text and the buttons match whatever the list now holds.
  ApplyComboSelection(id);
}

// Gathers the shown values in a local object instead of the shared one, so testing and then
// cancelling changes nothing. The name is left out, as the test map has no entry for it.
void DriverForm::OnTest() {
  MainWindowValues shown;
  shown.key_file_path = Field(kKeyFile);
  shown.mechanism_name = Field(kMechanism);
  shown.catalog = Field(kProject);
  shown.dataset = Field(kDataset);
  shown.encrypt_data = Field(kEncryptData);
  shown.min_tls = Field(kMinTls);
  shown.trusted_certs = Field(kTrustedCerts);
  shown.use_system_trust_store =
      w::IsDlgButtonChecked(window_, kUseSystemTrustStore) ? "1" : "0";
  shown.description = Field(kDescription);
  DsnKeyMap test_map = SaveDsnValues(shown);
  const LoggingOptionValues& logging = SetupValues().logging;
  // An empty level stays empty, while a level name that is not known counts as "0".
  DsnKeyMap logging_map{
      {"LogLevel",
       logging.level_name.empty()
           ? ""
           : MapLogLevelName(logging.level_name).value_or("0")},
      {"LogPath", logging.log_path},
      {"LogFileCount", logging.log_file_count},
      {"LogFileSize", logging.log_file_size}};
  // The tester reports through a status record; one with neither state nor message means success.
  // A missing tester yields an HY000 record and so takes the error path.
  StatusRecord record =
      Tester() ? Tester()(test_map, logging_map)
               : StatusRecord("HY000", "The connection test is not available");
  // The map holds the proxy password in plain text. It is wiped before a message box opens,
  // because the box may stay up for as long as the user likes.
  WipeText(test_map["ProxyPwd"]);
  if (!record.sql_state.empty() || !record.message.empty()) {
    w::MessageBox(window_, record.message, "Error", w::MB_OK | w::MB_ICONERROR);
    return;
  }
  w::MessageBox(window_,
                "SUCCESS!\n\nSuccessfully connected to data source!\n\n",
                "Test Results",
                w::MB_OK | w::MB_ICONINFORMATION | w::MB_TOPMOST);
}

// Builds the map for the connection test from the given main values and the shared proxy and
// advanced values. Unlike the values that get stored, it carries the mechanism by its name and the
// password unprotected, so the caller has to wipe ProxyPwd.
DsnKeyMap SaveDsnValues(const MainWindowValues& shown) {
  const ProxyOptionValues& proxy = SetupValues().proxy;
  const AdvancedOptionValues& a = SetupValues().advanced;
  return DsnKeyMap{
      {"KeyFilePath", shown.key_file_path},
      {"OAuthMechanism", shown.mechanism_name},
      {"Catalog", shown.catalog},
      {"DefaultDataset", shown.dataset},
      {"EncryptData", shown.encrypt_data},
      {"Min_TLS", shown.min_tls},
      {"TrustedCerts", shown.trusted_certs},
      {"UseSystemTrustStore", shown.use_system_trust_store},
      {"Description", shown.description},
      {"ProxyEnable", proxy.proxy_enable},
      {"ProxyHost", proxy.proxy_host},
      {"ProxyPort", proxy.proxy_port},
      {"ProxyUid", proxy.proxy_uid},
      {"ProxyPwd", proxy.proxy_password},
      {"SQLDialect", a.SQLDialect == "KorvelSQL"   ? "1"
                     : a.SQLDialect == "LegacySQL" ? "0"
                                                   : ""},
      {"LargeResultsDatasetId", a.LargeResultsDatasetId},
      {"KMSKeyName", a.KMSKeyName},
      {"RowsFetchedPerBlock", a.RowsFetchedPerBlock},
      {"DefaultStringColumnLength", a.DefaultStringColumnLength},
      {"LargeResultsTempTableExpirationTime",
       a.LargeResultsTempTableExpirationTime},
      {"LargeResultsMinRows", a.LargeResultsMinRows},
      {"SessionLocation", a.SessionLocation},
      {"MaxThreads", a.MaxThreads},
      {"AdditionalProjects", a.AdditionalProjects},
      {"AllowedProjects", a.AllowedProjects},
      {"QueryProperties", a.QueryProperties},
      {"UseWVarChar", ""},
      {"EnableSession", a.EnableSession},
      {"AllowHtapiForLargeResults", a.AllowHtapiForLargeResults},
      {"AllowLargeResults", a.AllowLargeResults},
      {"UseDefaultLargeResultsDataset", a.UseDefaultLargeResultsDataset},
      {"EncryptionType", a.EncryptionType},
      {"PrivateEndpointLinkUris", a.PrivateEndpointLinkUris},
      {"EnableKIR", a.EnableKIR},
      {"UniverseDomain", a.UniverseDomain},
      {"MaximumBytesBilled", a.MaximumBytesBilled},
  };
}

// Expects a form that has been loaded already. The values are copied on OK and on Cancel alike: a
// cancelled stored data source yields its loaded values, a cancelled new one an empty name, by
// which the caller can tell that there is nothing to store.
odbc_internal::StatusRecordOr<std::string> RunDsnDialog(
    DriverForm& form, DsnValueSet& values, const UserDataProtector& protector) {
  form.Show();
  w::MSG msg;
  // Show returns once the window is gone, but the quit message may still be queued. It has to be
  // taken here, or it would end the next message loop of this thread.
  while (w::GetMessage(&msg) > 0) {
    w::TranslateMessage(&msg);
    w::DispatchMessage(&msg);
  }
  const SetupDialogValues& setup = SetupValues();
  // Protecting the password can fail, so it comes before the first assignment; on an error the
  // caller's values are still untouched.
  auto sealed = StoredProxyPassword(protector);
  if (!sealed.ok()) return *sealed.record();
  const MainWindowValues& main = setup.main;
  values.DSN = main.dsn;
  values.KeyFilePath = main.key_file_path;
  // The form holds names where the store holds numbers: "Application Default Credentials" becomes
  // "3", and a name without a number becomes empty.
  values.OAuthMechanism =
      MapOAuthMechanismName(main.mechanism_name).value_or("");
  values.Catalog = main.catalog;
  values.DefaultDataset = main.dataset;
  values.EncryptData = main.encrypt_data;
  values.Min_TLS = main.min_tls;
  values.TrustedCerts = main.trusted_certs;
  values.UseSystemTrustStore = main.use_system_trust_store;
  values.Description = main.description;
  // Unlike the mechanism and the dialect, an unknown level does not become empty but "0".
  values.LogLevel = MapLogLevelName(setup.logging.level_name).value_or("0");
  values.LogPath = setup.logging.log_path;
  values.LogFileCount = setup.logging.log_file_count;
  values.LogFileSize = setup.logging.log_file_size;
  const AdvancedOptionValues& a = setup.advanced;
  values.SQLDialect = MapSqlDialectName(a.SQLDialect).value_or("");
  values.LargeResultsDatasetId = a.LargeResultsDatasetId;
  values.LargeResultsTempTableExpirationTime =
      a.LargeResultsTempTableExpirationTime;
  values.LargeResultsMinRows = a.LargeResultsMinRows;
  values.KMSKeyName = a.KMSKeyName;
  values.RowsFetchedPerBlock = a.RowsFetchedPerBlock;
  values.DefaultStringColumnLength = a.DefaultStringColumnLength;
  values.MaxThreads = a.MaxThreads;
  values.MaxRetries = a.MaxRetries;
  values.SessionLocation = a.SessionLocation;
  values.AdditionalProjects = a.AdditionalProjects;
  values.QueryProperties = a.QueryProperties;
  values.EnableSession = a.EnableSession;
  values.AllowHtapiForLargeResults = a.AllowHtapiForLargeResults;
  values.AllowLargeResults = a.AllowLargeResults;
  values.UseDefaultLargeResultsDataset = a.UseDefaultLargeResultsDataset;
  values.EncryptionType = a.EncryptionType;
  values.PrivateEndpointLinkUris = a.PrivateEndpointLinkUris;
  values.EnableKIR = a.EnableKIR;
  values.UniverseDomain = a.UniverseDomain;
  values.MaximumBytesBilled = a.MaximumBytesBilled;
  values.AllowedProjects = a.AllowedProjects;
  values.ProxyEnable = setup.proxy.proxy_enable;
  values.ProxyHost = setup.proxy.proxy_host;
  values.ProxyPort = setup.proxy.proxy_port;
  values.ProxyUid = setup.proxy.proxy_uid;
  // Only the protected form of the password is handed to the caller.
  values.ProxyPwd_Enc = *sealed;
  return main.dsn;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
