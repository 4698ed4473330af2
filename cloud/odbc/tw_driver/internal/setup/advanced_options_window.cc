/*
 * Runs the advanced options window and keeps its values as text in the shared
 * `SetupValues().advanced`. `LoadDefaults` or `Load` fills these values, then `Show` creates the
 * window and `CreateControls` copies them into the controls. Messages reach `Handle` through
 * `AdvanceOptProc`, and `OnCommand` switches dependent controls as the user changes others. `OnOk`
 * reads the controls back and closes the window once its checks pass, while Cancel closes it
 * without reading them. Destroying the window releases the font and clears `window_`, so a later
 * `Show` starts again.
 */
#include "cloud/odbc/tw_driver/internal/setup/advanced_options_window.h"

#include <vector>

#include "cloud/odbc/tw_driver/internal/text/integer_options.h"
#include "cloud/odbc/tw_driver/internal/logging/log.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/text/query_properties.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_values.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;
using Ids = AdvanceOptions;

constexpr char kClassName[] = "AdvanceOptClass";
// Exists as a list item only; `OnOk` stores it as an empty text.
constexpr char kEmptyEncryption[] = "(Empty)";
// Serves as the item's caption and as the stored `EncryptionType`, so rewording it would stop
// saved settings from matching.
constexpr char kCustomerKey[] = "Customer-managed encryption key";
// The largest unsigned 32-bit number, 2^32 - 1. It is text because `IsValidUnsignedText` compares
// digits and `RangeMessage` prints it.
constexpr char kUnsignedBound[] = "4294967295";
constexpr char kDefaultMinRows[] = "100000";

// Returns a reference to the shared values, so what is written through it outlives this window.
AdvancedOptionValues& Values() { return SetupValues().advanced; }

// For example, "rows per block" gives "Invalid rows per block: Valid values are in range
// [0,4294967295]".
std::string RangeMessage(const std::string& what) {
  return "Invalid " + what + ": Valid values are in range [0," +
         kUnsignedBound + "]";
}

std::string SelectedItem(w::HWND combo) {
  return w::GetComboItemText(
      combo, static_cast<int>(w::SendMessage(combo, w::CB_GETCURSEL, 0, 0)));
}

// Shows `text` as the drop-down's text: its item when it is one, else no
// selection (an empty text).
void ShowAsText(w::HWND combo, const std::string& text) {
  // A start index of -1 makes the search cover the list from its first item.
  const w::LRESULT index =
      w::SendMessage(combo, w::CB_FINDSTRINGEXACT, static_cast<w::WPARAM>(-1),
                     reinterpret_cast<w::LPARAM>(text.c_str()));
  // CB_FINDSTRINGEXACT ignores case, so the item found is compared again: "korvelsql" would find
  // "KorvelSQL" but must not select it.
  const bool exact = index != w::CB_ERR &&
                     w::GetComboItemText(combo, static_cast<int>(index)) == text;
  w::SendMessage(combo, w::CB_SETCURSEL,
                 exact ? static_cast<w::WPARAM>(index)
                       : static_cast<w::WPARAM>(-1),
                 0);
}

}  // namespace

// Works on the digits instead of converting them, so a text of any length is judged without
// overflow. Signs, spaces and an empty text are refused.
bool IsValidUnsignedText(absl::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // Leading zeros do not count towards the length: "0004294967295" is compared as "4294967295" and
  // passes.
  const std::size_t first = text.find_first_not_of('0');
  if (first == absl::string_view::npos) return true;  // all zeros
  absl::string_view digits = text.substr(first);
  const absl::string_view bound = kUnsignedBound;
  // With leading zeros gone, fewer digits means a smaller number. At equal length, text order is
  // number order, so "4294967296" fails on its last digit.
  if (digits.size() != bound.size()) return digits.size() < bound.size();
  return digits <= bound;
}

// The window goes first, because a class cannot be unregistered while a window still uses it.
// Destroying it also runs the WM_DESTROY case, which frees the font while this object still
// exists.
AdvanceOptions::~AdvanceOptions() {
  if (w::IsWindow(window_)) w::DestroyWindow(window_);
  w::UnregisterClass(kClassName);
}

void AdvanceOptions::LoadDefaults() {
  // Starts from a fresh structure and assigns it whole, so fields not named here return to their
  // initial values instead of keeping earlier ones.
  AdvancedOptionValues values;
  values.SQLDialect = "KorvelSQL";
  values.LargeResultsDatasetId = "_odbc_temp_tables";
  values.LargeResultsTempTableExpirationTime = "3600000";
  values.LargeResultsMinRows = kDefaultMinRows;
  values.RowsFetchedPerBlock = "100000";
  values.DefaultStringColumnLength = "16384";
  values.MaxThreads = "8";
  values.MaxRetries = "6";
  values.EncryptionType = "Korvel-managed encryption key";
  Values() = values;
}

void AdvanceOptions::Load(const DsnKeyMap& map) {
  AdvancedOptionValues& v = Values();
  // The map holds the dialect as a digit, while the shared values hold the drop-down's caption:
  // "1" becomes "KorvelSQL" and "0" becomes "LegacySQL". A missing or different value becomes
  // empty, which leaves the drop-down without a selection.
  const std::string dialect = GetValueOrDefault(map, "SQLDialect", "");
  v.SQLDialect = dialect == "1"   ? "KorvelSQL"
                 : dialect == "0" ? "LegacySQL"
                                  : "";
  v.LargeResultsDatasetId =
      GetValueOrDefault(map, "LargeResultsDatasetId", "_odbc_temp_tables");
  v.LargeResultsTempTableExpirationTime =
      GetValueOrDefault(map, "LargeResultsTempTableExpirationTime", "3600000");
  v.LargeResultsMinRows =
      GetValueOrDefault(map, "LargeResultsMinRows", kDefaultMinRows);
  v.KMSKeyName = GetValueOrDefault(map, "KMSKeyName", "");
  v.RowsFetchedPerBlock =
      GetValueOrDefault(map, "RowsFetchedPerBlock", "100000");
  v.DefaultStringColumnLength =
      GetValueOrDefault(map, "DefaultStringColumnLength", "16384");
  v.MaxThreads = GetValueOrDefault(map, "MaxThreads", "8");
  v.MaxRetries = GetValueOrDefault(map, "MaxRetries", "6");
  v.SessionLocation = GetValueOrDefault(map, "SessionLocation", "");
  v.AdditionalProjects = GetValueOrDefault(map, "AdditionalProjects", "");
  v.QueryProperties = GetValueOrDefault(map, "QueryProperties", "");
  v.EnableSession = GetValueOrDefault(map, "EnableSession", "");
  v.AllowHtapiForLargeResults =
      GetValueOrDefault(map, "AllowHtapiForLargeResults", "");
  v.AllowLargeResults = GetValueOrDefault(map, "AllowLargeResults", "");
  v.UseDefaultLargeResultsDataset =
      GetValueOrDefault(map, "UseDefaultLargeResultsDataset", "");
  // A missing key gives an empty text here, unlike `LoadDefaults`, which picks the Korvel-managed
  // item.
  v.EncryptionType = GetValueOrDefault(map, "EncryptionType", "");
  v.PrivateEndpointLinkUris =
      GetValueOrDefault(map, "PrivateEndpointLinkUris", "");
  v.EnableKIR = GetValueOrDefault(map, "EnableKIR", "");
  v.UniverseDomain = GetValueOrDefault(map, "UniverseDomain", "");
  v.MaximumBytesBilled = GetValueOrDefault(map, "MaximumBytesBilled", "");
  v.AllowedProjects = GetValueOrDefault(map, "AllowedProjects", "");
}

void AdvanceOptions::Show(w::HWND owner) {
  // A window that is already open is brought forward with its current contents. Building the
  // controls again would replace what the user has typed.
  if (w::IsWindow(window_)) {
    w::ShowWindow(window_, w::SW_SHOW);
    w::SetForegroundWindow(window_);
    return;
  }
  w::RegisterClass({kClassName, &AdvanceOptions::AdvanceOptProc, nullptr,
                    nullptr});
  window_ = CreateOptionWindow(kClassName, "Advanced Options", 525, 745, 745,
                               owner, this);
  if (window_ == nullptr) return;
  // Needs `window_` as the parent of the controls, and runs before the window is shown so that it
  // appears filled in.
  CreateControls();
  w::ShowWindow(window_, w::SW_SHOW);
  w::UpdateWindow(window_);
  RunOptionWindowLoop(window_);
}

w::LRESULT AdvanceOptions::AdvanceOptProc(w::HWND window, w::UINT message,
                                          w::WPARAM w_param,
                                          w::LPARAM l_param) {
  return OptionWindowRouting<AdvanceOptions>::Route(window, message,
                                                    w_param, l_param);
}

w::LRESULT AdvanceOptions::Handle(w::UINT message, w::WPARAM w_param,
                                  w::LPARAM l_param) {
  switch (message) {
    case w::WM_CREATE:
      SetWindowIconFromAssets(window_);
      return 0;
    case w::WM_DESTROY:
      // With the handle cleared, `Show` creates a new window and the destructor does not destroy
      // this one again. The case returns instead of breaking, because the default handler below
      // would receive the cleared handle.
      window_ = nullptr;
      w::DeleteObject(font_);
      font_ = nullptr;
      w::PostQuitMessage(0);
      return 0;
    case w::WM_CLOSE:
      w::DestroyWindow(window_);
      return 0;
    case w::WM_ERASEBKGND:
      return EraseSetupBackground(window_, w_param);
    case w::WM_KEYDOWN:
      if (w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
        w::DestroyWindow(window_);
        return 0;
      }
      // Enter acts like the OK button, so the same checks apply and a bad value keeps the window
      // open.
      if (w_param == static_cast<w::WPARAM>(w::VK_RETURN)) {
        OnOk();
        return 0;
      }
      break;
    case w::WM_COMMAND:
      // The low word of the parameter is the control's id and the high word is the notification
      // code.
      OnCommand(static_cast<int>(w::LoWord(w_param)), w::HiWord(w_param));
      return 0;
    default:
      break;
  }
  return w::DefWindowProc(window_, message, w_param, l_param);
}

// Keeps dependent controls in step with the control that changed. The notification code is checked
// in each case, because a control sends other notifications under the same id, such as focus
// changes.
void AdvanceOptions::OnCommand(int id, unsigned code) {
  auto enable = [this](int control, bool on) {
    w::EnableWindow(w::GetDlgItem(window_, control), on);
  };
  const bool clicked = code == w::BN_CLICKED;
  switch (id) {
    case Ids::kUseDefaultDataset:
      if (clicked) {
        // The dataset name is editable only while the default dataset is not ticked, the reverse
        // of the session location below.
        enable(Ids::kDatasetName,
               !w::IsDlgButtonChecked(window_, Ids::kUseDefaultDataset));
      }
      return;
    case Ids::kEnableSession:
      if (clicked) {
        enable(Ids::kSessionLocation,
               w::IsDlgButtonChecked(window_, Ids::kEnableSession));
      }
      return;
    case Ids::kEnableKir:
      if (clicked) {
        const bool on = w::IsDlgButtonChecked(window_, Ids::kEnableKir);
        for (int control : {Ids::kPrivateEndpoint, Ids::kUniverseDomain}) {
          enable(control, on);
          // Emptied as well as disabled, because `OnOk` reads these two fields without looking at
          // the check box.
          if (!on) w::SetDlgItemText(window_, control, "");
        }
      }
      return;
    case Ids::kEncryption: {
      if (code != w::CBN_SELCHANGE) return;
      w::HWND combo = w::GetDlgItem(window_, Ids::kEncryption);
      const std::string item = SelectedItem(combo);
      const bool customer = item == kCustomerKey;
      // The key name belongs to the customer-managed choice alone. Clearing it here keeps `OnOk`
      // from storing a key name for another kind of encryption.
      if (!customer) w::SetDlgItemText(window_, Ids::kKmsKeyName, "");
      enable(Ids::kKmsKeyName, customer);
      // Choosing "(Empty)" removes the selection, so the drop-down shows no text. Setting the
      // selection from code sends no CBN_SELCHANGE, so this case does not run again.
      if (item == kEmptyEncryption) {
        w::SendMessage(combo, w::CB_SETCURSEL, static_cast<w::WPARAM>(-1), 0);
      }
      return;
    }
    case Ids::kOk:
      if (clicked) OnOk();
      return;
    case Ids::kCancel:
      if (clicked) w::DestroyWindow(window_);
      return;
    default:
      return;
  }
}

// Checks run in the order of the fields in the window, so the message concerns the topmost bad
// value. A failed check returns before the window is destroyed, and the user can correct the
// entry.
void AdvanceOptions::OnOk() {
  AdvancedOptionValues& v = Values();
  auto text = [this](int id) { return ReadControlText(window_, id); };
  auto fail = [this](const std::string& message) {
    ShowDsnConfigurationError(window_, message);
  };
  v.SQLDialect = text(Ids::kDialect);
  v.LargeResultsDatasetId = text(Ids::kDatasetName);
  // Ties a control to the shared field it fills and to the wording of its error, so fields with
  // the same range share one loop.
  struct Checked {
    int id;
    std::string* value;
    const char* what;
  };
  const Checked first[] = {
      {Ids::kExpiration, &v.LargeResultsTempTableExpirationTime,
       "temporary table expiry"},
  };
  for (const Checked& c : first) {
    const std::string t = text(c.id);
    if (!IsValidUnsignedText(t)) return fail(RangeMessage(c.what));
    *c.value = t;
  }
  // The driver reads it as a whole number of at least 1.
  const std::string min_rows = text(Ids::kLargeResultsMinRows);
  auto rows = ParseIntegerOption(min_rows);
  // The shared check does not fit this field: it would accept 0 and refuse 5000000000. `ok()` is
  // tested before the number is read.
  if (min_rows.empty() || !rows.ok() || *rows < 1) {
    return fail(
        "Invalid minimum rows for the storage read: Valid values are in "
        "range [1,9223372036854775807]");
  }
  v.LargeResultsMinRows = min_rows;
  v.KMSKeyName = text(Ids::kKmsKeyName);
  const Checked sizes[] = {
      {Ids::kRowsPerBlock, &v.RowsFetchedPerBlock, "rows per block"},
      {Ids::kStringLength, &v.DefaultStringColumnLength,
       "default string length"},
  };
  for (const Checked& c : sizes) {
    const std::string t = text(c.id);
    if (!IsValidUnsignedText(t)) return fail(RangeMessage(c.what));
    *c.value = t;
  }
  const std::string encryption = text(Ids::kEncryption);
  // "(Empty)" and no selection are both stored as an empty text.
  v.EncryptionType = encryption == kEmptyEncryption ? "" : encryption;
  // A location typed while the session box is not ticked is dropped.
  v.SessionLocation = w::IsDlgButtonChecked(window_, Ids::kEnableSession)
                          ? text(Ids::kSessionLocation)
                          : "";
  const Checked counts[] = {
      {Ids::kMaxThreads, &v.MaxThreads, "number of max threads"},
      {Ids::kMaxRetries, &v.MaxRetries, "number of max retries"},
  };
  for (const Checked& c : counts) {
    const std::string t = text(c.id);
    if (!IsValidUnsignedText(t)) return fail(RangeMessage(c.what));
    *c.value = t;
  }
  const std::string billed = text(Ids::kBytesBilled);
  // An empty text means no limit and is stored as such, which differs from "0", a limit of zero
  // bytes.
  if (billed.empty()) {
    v.MaximumBytesBilled.clear();
  } else {
    auto number = ParseIntegerOption(billed);
    if (!number.ok() || *number < 0) {
      return fail(
          "Invalid maximum bytes billed: Valid values are in range "
          "[0,9223372036854775807] or leave it empty for no limit");
    }
    v.MaximumBytesBilled = billed;
  }
  v.AdditionalProjects = text(Ids::kAdditionalProjects);
  v.AllowedProjects = text(Ids::kAllowedProjects);
  v.QueryProperties = text(Ids::kQueryProperties);
  // Parsing serves as a check here; the stored value is the text as typed, not the parsed result.
  auto properties = ParseQueryProperties(v.QueryProperties);
  if (!properties.ok()) {
    const std::string message = properties.record_or_success().message;
    TW_LOG(ERROR) << "AdvanceOptions::AdvanceOptProc::ParseQueryProperties:: "
                  << message;
    w::MessageBox(window_, message, "Error", w::MB_OK | w::MB_ICONERROR);
    return;
  }
  v.PrivateEndpointLinkUris = text(Ids::kPrivateEndpoint);
  v.UniverseDomain = text(Ids::kUniverseDomain);
  // An unticked box is stored as "0" rather than as an empty text, so the choice is explicit.
  auto flag = [this](int id) {
    return std::string(w::IsDlgButtonChecked(window_, id) ? "1" : "0");
  };
  v.EnableSession = flag(Ids::kEnableSession);
  v.AllowHtapiForLargeResults = flag(Ids::kAllowHtapi);
  v.EnableKIR = flag(Ids::kEnableKir);
  v.AllowLargeResults = flag(Ids::kAllowLargeResults);
  v.UseDefaultLargeResultsDataset = flag(Ids::kUseDefaultDataset);
  // Comes last, because the reads above need the live controls and WM_DESTROY clears `window_`.
  w::DestroyWindow(window_);
}

// Builds the controls from the shared values without changing them. Initial states repeat rules
// that `OnCommand` applies on later changes, so a changed rule must be updated in both places.
void AdvanceOptions::CreateControls() {
  const AdvancedOptionValues& v = Values();
  // Created before the controls, which are all given this one font. It must last as long as they
  // do and is released in WM_DESTROY.
  font_ = CreateSetupFont();
  constexpr int kEditX = 237;
  constexpr int kEditWidth = 260;
  auto label = [this](int x, int y, const char* caption) {
    CreateLabel(window_, {x, y, 220, 17}, 0, caption, font_);
  };
  auto check = [this](int id, int y, const char* caption, bool checked) {
    w::HWND box =
        CreateCheckBox(window_, {15, y, 480, 17}, id, caption, font_);
    // Key presses go to the control with the focus, not to its parent, so `Handle` would not see
    // Escape pressed here without the subclass procedure.
    w::SetWindowSubclass(box, EscapeClosesSubclassProc, 0, 0);
    w::CheckDlgButton(window_, id, checked);
  };
  auto edit = [&](int id, int x, int y, const char* caption,
                  const std::string& value, w::DWORD style) {
    label(x, y, caption);
    w::HWND box = CreateEditBox(window_, {kEditX, y, kEditWidth, 17}, id,
                                font_, style);
    w::SetWindowText(box, value);
    w::SetWindowSubclass(box, EditKeysSubclassProc, 0, 0);
    return box;
  };
  // ES_NUMBER limits typing to digits, but other text can still be pasted in, so `OnOk` checks
  // these fields again.
  const w::DWORD digits = w::ES_NUMBER | w::ES_RIGHT;

  label(10, 20, "Language dialect");
  w::HWND dialect =
      CreateDropDown(window_, {kEditX, 20, kEditWidth, 100}, Ids::kDialect, font_);
  FillDropDown(dialect, {"KorvelSQL", "LegacySQL"}, v.SQLDialect, true);
  // Sets the final selection: a stored value that matches no item exactly leaves the drop-down
  // empty instead of showing another choice.
  ShowAsText(dialect, v.SQLDialect);
  CreateGroupBox(window_, {10, 45, 495, 173}, Ids::kLargeResultsGroup,
                 "Large results options", font_);
  check(Ids::kAllowLargeResults, 70, "Allow large result sets",
        v.AllowLargeResults == "1");
  check(Ids::kUseDefaultDataset, 95,
        "Use default \"_twodbc_temp_tables\" large results dataset",
        v.UseDefaultLargeResultsDataset == "1");
  w::HWND dataset = edit(Ids::kDatasetName, 15, 120,
                         "Dataset name for large result sets:",
                         v.LargeResultsDatasetId, 0);
  w::EnableWindow(dataset, v.UseDefaultLargeResultsDataset != "1");
  edit(Ids::kExpiration, 15, 145, "Default temp table expiration time (ms):",
       v.LargeResultsTempTableExpirationTime, digits);
  check(Ids::kAllowHtapi, 170,
        "Allow Tarnwell Storage API for large results queries",
        v.AllowHtapiForLargeResults == "1");
  edit(Ids::kLargeResultsMinRows, 15, 195,
       "Minimum rows for Storage API reads:", v.LargeResultsMinRows, digits);
  CreateGroupBox(window_, {10, 231, 495, 92}, 0,
                 "Private Endpoint Link and Korvel Isolated Region Options",
                 font_);
  // Accepts "true" as well as "1"; `OnOk` writes the setting back as "1".
  const bool kir = v.EnableKIR == "1" || v.EnableKIR == "true";
  check(Ids::kEnableKir, 246, "Enable PEL and KIR Configuration", kir);
  // Without the option, the stored name is not shown, which matches the clearing done when the box
  // is unticked. Pressing OK then stores an empty name.
  w::HWND endpoint = edit(Ids::kPrivateEndpoint, 15, 270,
                          "Private Endpoint name:",
                          kir ? v.PrivateEndpointLinkUris : "", 0);
  w::HWND domain = edit(Ids::kUniverseDomain, 15, 298, "Universe Domain:",
                        kir ? v.UniverseDomain : "", 0);
  w::EnableWindow(endpoint, kir);
  w::EnableWindow(domain, kir);
  label(10, 326, "Encryption");
  w::HWND encryption = CreateDropDown(
      window_, {kEditX, 326, kEditWidth, 100}, Ids::kEncryption, font_);
  FillDropDown(encryption,
               {kEmptyEncryption, "Korvel-managed encryption key", kCustomerKey},
               v.EncryptionType, true);
  ShowAsText(encryption, v.EncryptionType);
  // The key name is shown and editable only for the customer-managed choice, as in the drop-down's
  // handler.
  const bool customer = v.EncryptionType == kCustomerKey;
  w::HWND kms = edit(Ids::kKmsKeyName, 10, 355,
                     "Customer-managed encryption key:",
                     customer ? v.KMSKeyName : "", 0);
  w::EnableWindow(kms, customer);
  edit(Ids::kRowsPerBlock, 10, 380, "Rows per block:", v.RowsFetchedPerBlock,
       digits);
  edit(Ids::kStringLength, 10, 405, "Default string column length:",
       v.DefaultStringColumnLength, digits);
  check(Ids::kEnableSession, 430, "Enable session", v.EnableSession == "1");
  edit(Ids::kSessionLocation, 10, 455, "Session location:", v.SessionLocation,
       0);
  edit(Ids::kMaxThreads, 10, 480, "Default number of Threads:", v.MaxThreads,
       digits);
  edit(Ids::kMaxRetries, 10, 505, "Max Retries:", v.MaxRetries, digits);
  edit(Ids::kBytesBilled, 10, 530, "Maximum bytes billed (bytes):",
       v.MaximumBytesBilled, digits);
  edit(Ids::kAllowedProjects, 10, 555, "Allowed projects:", v.AllowedProjects,
       0);
  label(10, 580, "Additional projects:");
  w::HWND additional =
      CreateMultiLineEdit(window_, {10, 600, 495, 26}, Ids::kAdditionalProjects,
                          font_);
  // The list is shown as stored, and `OnOk` reads it back without a check, unlike the query
  // properties below.
  w::SetWindowText(additional, v.AdditionalProjects);
  label(10, 630, "Query properties:");
  w::HWND properties = CreateMultiLineEdit(
      window_, {10, 650, 495, 26}, Ids::kQueryProperties, font_);
  w::SetWindowText(properties, v.QueryProperties);
  CreatePushButton(window_, {342, 682, 68, 17}, Ids::kOk, "OK", font_);
  CreatePushButton(window_, {420, 682, 68, 17}, Ids::kCancel, "Cancel", font_);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
