// The display the setup windows would appear on, and the dialogs it offers.
//
// Where the driver runs there is no display: `HasDisplay()` is false,
// `CreateWindowEx` makes no window, `GetMessage` on an empty queue answers
// 0 at once (the host is never blocked), message boxes are logged at
// WARNING and answer OK, file and folder dialogs answer "cancelled", and
// debugger output goes to the log. Tests install a display of their own
// (testing/driver/widgets/headless_display.h) that runs scripted user input
// whenever a message loop would wait, and records boxes and dialogs.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_DISPLAY_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_DISPLAY_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

// Message box types and answers.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;

// Folder chooser flags.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

struct OpenFileRequest {
  HWND owner = nullptr;
  // Description and pattern of each filter, the first one selected.
  std::vector<std::pair<std::string, std::string>> filters;
  std::string default_extension;
  std::size_t max_path = 260;
  bool file_must_exist = true;
  bool path_must_exist = true;
};

struct FolderRequest {
  HWND owner = nullptr;
  std::string title;
  UINT flags = 0;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Answers the button pressed (IDOK for an OK box).
  virtual int MessageBox(HWND owner, const std::string& text,
                         const std::string& title, UINT type) = 0;
  // The chosen file's full path, or nothing when cancelled.
  virtual std::optional<std::string> GetOpenFileName(
      const OpenFileRequest& request) = 0;
  // The chosen folder, or nothing when cancelled.
  virtual std::optional<std::string> BrowseForFolder(
      const FolderRequest& request) = 0;
  virtual void OutputDebugString(const std::string& text) = 0;
};

// The answers where there is no display (see above).
class HeadlessDialogService : public DialogService {
 public:
  int MessageBox(HWND owner, const std::string& text, const std::string& title,
                 UINT type) override;
  std::optional<std::string> GetOpenFileName(
      const OpenFileRequest& request) override;
  std::optional<std::string> BrowseForFolder(
      const FolderRequest& request) override;
  void OutputDebugString(const std::string& text) override;
};

class Display {
 public:
  virtual ~Display() = default;
  // Called by GetMessage when the queue is empty. Returns false when it has
  // nothing more to do; GetMessage then answers 0 unless something was
  // posted meanwhile.
  virtual bool Idle() = 0;
  virtual DialogService& dialogs() = 0;
  virtual int screen_width() const = 0;
  virtual int screen_height() const = 0;
};

// Installs (or with null removes) the process's display. Tests only.
void SetDisplay(Display* display);
bool HasDisplay();
Display* GetDisplay();

// The display's dialogs, or the headless answers.
DialogService& Dialogs();

// The primary screen's size; 0 without a display.
int GetSystemMetrics(int index);

// Shortcuts to Dialogs().
int MessageBox(HWND owner, const std::string& text, const std::string& title,
               UINT type);
void OutputDebugString(const std::string& text);

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_DISPLAY_H_
