// The logging options window: the driver-wide log level, log directory,
// number of log files and size of one file (kilobytes).
//
// It edits `SetupValues().logging`. The drop-down only chooses a level;
// the other boxes take effect on OK. Cancel and the close box keep a level
// already chosen (the choice is stored when made) but drop typed changes;
// Escape keeps the confirmed values. Nothing is validated.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_LOGGING_OPTIONS_WINDOW_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_LOGGING_OPTIONS_WINDOW_H_

#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"
#include "cloud/odbc/tw_driver/internal/setup/dsn_key_maps.h"
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

class LoggingOptionsWindow {
 public:
  // Control ids.
  static constexpr int kBrowse = 100;
  static constexpr int kOk = 101;
  static constexpr int kCancel = 102;
  static constexpr int kLogPath = 103;
  static constexpr int kLevel = 104;
  static constexpr int kFileCount = 105;
  static constexpr int kFileSize = 106;
  static constexpr int kRotationGroup = 107;

  LoggingOptionsWindow() = default;
  // Destroys the window if it exists; unregisters "LoggingTraceClass".
  ~LoggingOptionsWindow();
  LoggingOptionsWindow(const LoggingOptionsWindow&) = delete;
  LoggingOptionsWindow& operator=(const LoggingOptionsWindow&) = delete;

  // A new data source: "LOG_OFF", no path, 50 files of 2000 KB.
  void LoadDefaults();
  // The driver section: `LogLevel` "0" to "3" (absent is "0"; another text
  // keeps the level), `LogPath`, `LogFileCount`, `LogFileSize`.
  void Load(const DsnKeyMap& driver_section);
  // Shows the window and runs its loop until it is gone. Without a display
  // no window is made and it returns at once.
  void Show();

  widgets::HWND window() const { return window_; }

 private:
  friend struct OptionWindowRouting<LoggingOptionsWindow>;
  static widgets::LRESULT WindowProc(widgets::HWND window, widgets::UINT message,
                                     widgets::WPARAM w_param,
                                     widgets::LPARAM l_param);
  widgets::LRESULT Handle(widgets::UINT message, widgets::WPARAM w_param,
                          widgets::LPARAM l_param);
  void CreateControls();
  void OnCommand(int id, unsigned code);
  void PressButton(int id);
  void UpdateOkForPath();

  widgets::HWND window_ = nullptr;
  widgets::HFONT font_ = nullptr;
};

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_LOGGING_OPTIONS_WINDOW_H_
