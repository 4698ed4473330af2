// The advanced options window: SQL dialect, large results, the storage
// read option and the fewest rows it is used for, private endpoint and
// universe domain, encryption, block and string sizes, sessions, threads,
// retries, the billing limit, project lists and query properties.
//
// It edits `SetupValues().advanced`. OK stores the values in a fixed order
// and checks the numbers as it goes: the first bad one is reported in a
// warning box and stops the sequence with the window open, the values
// stored before it keeping their new texts. Escape, Cancel and the close
// box leave the values as they are.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_ADVANCED_OPTIONS_WINDOW_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_ADVANCED_OPTIONS_WINDOW_H_

#include <string>

#include "absl/strings/string_view.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// True for ASCII digits (at least one) whose number, leading zeros
// dropped, is at most 4294967295.
bool IsValidUnsignedText(absl::string_view text);

class AdvanceOptions {
 public:
  static constexpr int kUseDefaultDataset = 128;
  static constexpr int kDatasetName = 129;
  static constexpr int kExpiration = 130;
  static constexpr int kAllowHtapi = 131;
  static constexpr int kKmsKeyName = 133;
  static constexpr int kRowsPerBlock = 134;
  static constexpr int kStringLength = 135;
  static constexpr int kEnableSession = 136;
  static constexpr int kSessionLocation = 137;
  static constexpr int kAllowLargeResults = 138;
  static constexpr int kAdditionalProjects = 139;
  static constexpr int kQueryProperties = 140;
  static constexpr int kOk = 141;
  static constexpr int kCancel = 142;
  static constexpr int kDialect = 143;
  static constexpr int kLargeResultsGroup = 145;
  static constexpr int kEncryption = 146;
  static constexpr int kMaxThreads = 148;
  static constexpr int kMaxRetries = 149;
  static constexpr int kEnableKir = 150;
  static constexpr int kPrivateEndpoint = 151;
  static constexpr int kUniverseDomain = 152;
  static constexpr int kBytesBilled = 153;
  static constexpr int kAllowedProjects = 154;
  static constexpr int kLargeResultsMinRows = 155;

  AdvanceOptions() = default;
  // Destroys the window if it exists; unregisters "AdvanceOptClass".
  ~AdvanceOptions();
  AdvanceOptions(const AdvanceOptions&) = delete;
  AdvanceOptions& operator=(const AdvanceOptions&) = delete;

  // A new data source's values.
  void LoadDefaults();
  // Each value from the data source's key map with its default; the
  // dialect "1" is "KorvelSQL", "0" "LegacySQL", anything else empty.
  void Load(const DsnKeyMap& map);
  // Shows the window owned by `owner` and runs its loop until it is gone;
  // without a display it returns at once.
  void Show(widgets::HWND owner);

  widgets::HWND window() const { return window_; }

 private:
  friend struct OptionWindowRouting<AdvanceOptions>;
  static widgets::LRESULT AdvanceOptProc(widgets::HWND window,
                                         widgets::UINT message,
                                         widgets::WPARAM w_param,
                                         widgets::LPARAM l_param);
  widgets::LRESULT Handle(widgets::UINT message, widgets::WPARAM w_param,
                          widgets::LPARAM l_param);
  void CreateControls();
  void OnCommand(int id, unsigned code);
  void OnOk();

  widgets::HWND window_ = nullptr;
  widgets::HFONT font_ = nullptr;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_ADVANCED_OPTIONS_WINDOW_H_
