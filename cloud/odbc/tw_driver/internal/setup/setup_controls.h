// The toolkit every setup window builds its controls from.
//
// One font per window ("Inter", 10 units high), seven control factories,
// four keyboard procedures, the window icon, the configuration error box
// and the file chooser. The windows use these and nothing else, so they
// look and behave alike: Escape closes, Tab moves through the tab order,
// choose-only lists refuse typing.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_CONTROLS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_CONTROLS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"
#include "cloud/odbc/tw_driver/internal/setup/window_subclass_procs.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Title of the box that reports bad input.
inline constexpr char kDsnConfigurationErrorTitle[] = "DSN Configuration Error";

// The setup windows' background colour.
inline constexpr widgets::COLORREF kSetupBackground = widgets::RGB(240, 240, 240);

// Where and how big a control is, in pixels.
struct ControlBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// Face "Inter", height -10, normal weight, ClearType quality, Swiss family.
widgets::HFONT CreateSetupFont();

// Each factory makes a visible child with the module's instance and the
// given id, sends it `font` (when given) and returns it; null when the
// window could not be made.
widgets::HWND CreatePushButton(widgets::HWND parent, ControlBox box, int id,
                               const std::string& caption,
                               widgets::HFONT font = nullptr);
widgets::HWND CreateCheckBox(widgets::HWND parent, ControlBox box, int id,
                             const std::string& caption,
                             widgets::HFONT font = nullptr);
widgets::HWND CreateDropDown(widgets::HWND parent, ControlBox box, int id,
                             widgets::HFONT font = nullptr);
// `extra_style`: ES_NUMBER, ES_PASSWORD, ES_RIGHT as a window needs.
widgets::HWND CreateEditBox(widgets::HWND parent, ControlBox box, int id,
                            widgets::HFONT font = nullptr,
                            widgets::DWORD extra_style = 0);
widgets::HWND CreateGroupBox(widgets::HWND parent, ControlBox box, int id,
                             const std::string& caption,
                             widgets::HFONT font = nullptr);
widgets::HWND CreateLabel(widgets::HWND parent, ControlBox box, int id,
                          const std::string& caption,
                          widgets::HFONT font = nullptr);
// Installs EditKeysSubclassProc.
widgets::HWND CreateMultiLineEdit(widgets::HWND parent, ControlBox box, int id,
                                  widgets::HFONT font = nullptr);

// Fills a drop-down with `items`, selects the one equal to `selected` (the
// first when none is) and, for a choose-only list, blocks typing into its
// edit part. Installs ComboKeysSubclassProc.
void FillDropDown(widgets::HWND combo, const std::vector<std::string>& items,
                  const std::string& selected, bool choose_only);

// Check boxes: key-down Escape sends WM_CLOSE to the parent and is
// consumed.
widgets::LRESULT EscapeClosesSubclassProc(widgets::HWND window,
                                          widgets::UINT message,
                                          widgets::WPARAM w_param,
                                          widgets::LPARAM l_param,
                                          widgets::UINT_PTR subclass_id,
                                          widgets::DWORD_PTR reference_data);

// Drop-downs: while the list is suppressed, WM_CTLCOLORLISTBOX closes the
// list and answers the white stock brush; key-down Escape sends WM_CLOSE
// to the parent; key-down Return sends the parent's control 1, when it has
// one, as a click; both keys are consumed.
widgets::LRESULT ComboKeysSubclassProc(widgets::HWND window,
                                       widgets::UINT message,
                                       widgets::WPARAM w_param,
                                       widgets::LPARAM l_param,
                                       widgets::UINT_PTR subclass_id,
                                       widgets::DWORD_PTR reference_data);

// The edit part of choose-only drop-downs: typing, cut and paste are
// discarded (the read-only edit procedure).
inline constexpr widgets::SubclassProc BlockTextInputSubclassProc =
    &ReadOnlyEditSubclassProc;
// Edit boxes: Escape closes the parent, Tab and Shift+Tab move the focus.
inline constexpr widgets::SubclassProc EditKeysSubclassProc =
    &DialogKeySubclassProc;

// The process-wide flag that keeps drop-down lists from opening while an
// error about opening one is shown.
void SetListSuppressed(bool suppressed);
bool IsListSuppressed();

// Sets the window's small and big icon from <directory>/assets/tw.ico,
// loaded at 32 by 32. When it does not load, the window keeps the system
// icon and "Failed to load icon at: <path>\n" goes to the debugger output.
// An empty directory (the module's is unknown) does nothing.
void SetWindowIconFromAssets(widgets::HWND window,
                             const std::string& directory);
// The same with the driver module's directory.
void SetWindowIconFromAssets(widgets::HWND window);

// A warning box owned by `owner`, titled "DSN Configuration Error".
void ShowDsnConfigurationError(widgets::HWND owner, const std::string& message);

// With `text`, that becomes the target's text; otherwise the open-file
// dialog runs (260-character path, the filters with the first selected,
// the default extension, file and path must exist) and a chosen file's
// full path becomes the target's text; cancelling changes nothing.
void ChooseFileInto(
    widgets::HWND owner, widgets::HWND target,
    const std::optional<std::string>& text,
    std::vector<std::pair<std::string, std::string>> filters,
    const std::string& default_extension);

// The whole text of a control (no length limit); empty when it is missing.
std::string ReadControlText(widgets::HWND dialog, int id);

// Fills the client area with the setup background and answers 1: the
// windows' handling of WM_ERASEBKGND.
widgets::LRESULT EraseSetupBackground(widgets::HWND window,
                                      widgets::WPARAM device);

// The option windows' message loop: a key-down goes to the window itself
// first, then through dialog processing (Tab) or to its control. Ends at
// the quit message the window posts when it is destroyed.
void RunOptionWindowLoop(widgets::HWND window);

// Makes the option window's top-level window: topmost, caption and system
// menu, centred on the screen, `object` as its creation parameter.
widgets::HWND CreateOptionWindow(const std::string& class_name,
                                 const std::string& title, int width,
                                 int height, int centring_height,
                                 widgets::HWND owner, void* object);

// The object recorded on WM_NCCREATE by `RecordCreationObject`.
void RecordCreationObject(widgets::HWND window, widgets::LPARAM l_param);
void* CreationObject(widgets::HWND window);

// The body of an option window class's window procedure: the object
// recorded at creation learns its window on its first message and handles
// every message; messages before WM_NCCREATE get the default handling.
// `Window` names this a friend to reach its `window_` and `Handle`.
template <typename Window>
struct OptionWindowRouting {
  static widgets::LRESULT Route(widgets::HWND window, widgets::UINT message,
                                widgets::WPARAM w_param,
                                widgets::LPARAM l_param) {
    if (message == widgets::WM_NCCREATE) RecordCreationObject(window, l_param);
    auto* self = static_cast<Window*>(CreationObject(window));
    if (self == nullptr) {
      return widgets::DefWindowProc(window, message, w_param, l_param);
    }
    if (self->window_ == nullptr) self->window_ = window;
    return self->Handle(message, w_param, l_param);
  }
};

// ((screen - size) / 2) for each axis.
int CentredOnScreen(int screen_metric, int size);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_SETUP_SETUP_CONTROLS_H_
