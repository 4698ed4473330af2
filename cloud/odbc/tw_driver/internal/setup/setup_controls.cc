/*
 * Supplies the building blocks that setup windows share: creating controls with one font, handling
 * keys in them, centring a window, and running its message loop. The control creators go through
 * one helper that places the child and applies the font. An option window passes its object at
 * creation; the object is recorded in the window's user data and read back for later messages. The
 * only state kept here is a flag that suppresses drop-down lists.
 */
#include "cloud/odbc/tw_driver/internal/setup/setup_controls.h"

#include <atomic>

#include "cloud/odbc/tw_driver/internal/platform/module_files.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"
#include "cloud/odbc/tw_driver/internal/text/utf_conversion.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace {

namespace w = widgets;

// One flag for the whole process, read by the combo box procedure. It is atomic, so setting and
// reading it from different threads is not a data race.
std::atomic<bool> g_list_suppressed{false};

// Creates a visible child at `box`, in client coordinates of `parent`. A null result means that
// creation failed and is passed on to the caller. `style` is added to the child and visible bits,
// so callers give only what is special to their control.
w::HWND MakeControl(w::HWND parent, const char* class_name,
                    const std::string& text, w::DWORD style, ControlBox box,
                    int id, w::HFONT font) {
  w::HWND control = w::CreateWindowEx(
      0, class_name, text, w::WS_CHILD | w::WS_VISIBLE | style, box.x, box.y,
      box.width, box.height, parent, id, nullptr);
  if (control != nullptr && font != nullptr) {
    // The final 1 asks for an immediate redraw. The control does not take ownership of the font,
    // so the caller has to keep it alive while the control exists and delete it afterwards.
    w::SendMessage(control, w::WM_SETFONT, reinterpret_cast<w::WPARAM>(font),
                   1);
  }
  return control;
}

}  // namespace

// The caller owns the returned font and must delete it, as the proxy window does when it is
// destroyed.
w::HFONT CreateSetupFont() {
  w::LOGFONT font;
  // A negative height asks for the character height; a positive one would mean the whole cell,
  // including internal leading, and give smaller letters.
  font.height = -10;
  font.weight = w::FW_NORMAL;
  font.char_set = w::DEFAULT_CHARSET;
  font.out_precision = w::OUT_OUTLINE_PRECIS;
  font.clip_precision = w::CLIP_DEFAULT_PRECIS;
  font.quality = w::CLEARTYPE_QUALITY;
  font.pitch_and_family = w::FF_SWISS;
  font.face_name = "Inter";
  return w::CreateFontIndirect(font);
}

w::HWND CreatePushButton(w::HWND parent, ControlBox box, int id,
                         const std::string& caption, w::HFONT font) {
  // Flat, with the visual theme off: nothing to draw here either way.
  return MakeControl(parent, "BUTTON", caption,
                     w::BS_PUSHBUTTON | w::WS_TABSTOP | w::BS_FLAT, box, id,
                     font);
}

w::HWND CreateCheckBox(w::HWND parent, ControlBox box, int id,
                       const std::string& caption, w::HFONT font) {
  // The automatic style makes the box toggle itself on a click, so a click handler only reads the
  // state.
  return MakeControl(parent, "BUTTON", caption,
                     w::BS_AUTOCHECKBOX | w::WS_TABSTOP, box, id, font);
}

w::HWND CreateDropDown(w::HWND parent, ControlBox box, int id, w::HFONT font) {
  return MakeControl(parent, "COMBOBOX", "",
                     w::CBS_DROPDOWN | w::CBS_HASSTRINGS | w::CBS_AUTOHSCROLL |
                         w::WS_VSCROLL | w::WS_HSCROLL | w::WS_TABSTOP,
                     box, id, font);
}

// `extra_style` is added to the common bits, for example ES_NUMBER for a port or ES_PASSWORD for
// hidden text. No key handling is attached here; the caller adds it.
w::HWND CreateEditBox(w::HWND parent, ControlBox box, int id, w::HFONT font,
                      w::DWORD extra_style) {
  return MakeControl(
      parent, "EDIT", "",
      w::WS_BORDER | w::ES_AUTOHSCROLL | w::WS_TABSTOP | extra_style, box, id,
      font);
}

w::HWND CreateGroupBox(w::HWND parent, ControlBox box, int id,
                       const std::string& caption, w::HFONT font) {
  return MakeControl(parent, "BUTTON", caption, w::BS_GROUPBOX, box, id, font);
}

w::HWND CreateLabel(w::HWND parent, ControlBox box, int id,
                    const std::string& caption, w::HFONT font) {
  // SS_NOTIFY makes the label report clicks to its parent, which a static control does not do by
  // default.
  return MakeControl(parent, "STATIC", caption, w::SS_NOTIFY, box, id, font);
}

w::HWND CreateMultiLineEdit(w::HWND parent, ControlBox box, int id,
                            w::HFONT font) {
  // ES_WANTRETURN lets Return start a new line instead of pressing the dialog's default button.
  w::HWND edit = MakeControl(
      parent, "EDIT", "",
      w::ES_MULTILINE | w::WS_BORDER | w::WS_VSCROLL | w::ES_AUTOVSCROLL |
          w::ES_WANTRETURN | w::WS_TABSTOP,
      box, id, font);
  if (edit != nullptr) w::SetWindowSubclass(edit, EditKeysSubclassProc, 0, 0);
  return edit;
}

// Expects an empty combo box: items are appended, while the selected index is counted from the
// start of `items`.
void FillDropDown(w::HWND combo, const std::vector<std::string>& items,
                  const std::string& selected, bool choose_only) {
  if (combo == nullptr) return;
  // Falls back to the first item when `selected` is not in the list. With duplicates the last
  // match wins, since the loop does not stop: "a" in {"a", "b", "a"} selects index 2.
  int chosen = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    w::SendMessage(combo, w::CB_ADDSTRING, 0,
                   reinterpret_cast<w::LPARAM>(items[i].c_str()));
    if (items[i] == selected) chosen = static_cast<int>(i);
  }
  if (!items.empty()) {
    w::SendMessage(combo, w::CB_SETCURSEL, static_cast<w::WPARAM>(chosen), 0);
  }
  w::SetWindowSubclass(combo, ComboKeysSubclassProc, 0, 0);
  // The text part of the combo box is a separate child window, so blocking typed text needs a
  // subclass on that child and not on the combo box.
  if (choose_only && combo->combo_edit() != nullptr) {
    w::SetWindowSubclass(combo->combo_edit(), BlockTextInputSubclassProc, 0,
                         0);
  }
}

w::LRESULT EscapeClosesSubclassProc(w::HWND window, w::UINT message,
                                    w::WPARAM w_param, w::LPARAM l_param,
                                    w::UINT_PTR, w::DWORD_PTR) {
  if (message == w::WM_KEYDOWN &&
      w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
    // Sent as WM_CLOSE so that the parent runs its own closing steps. Returning 0 keeps the key
    // from the control.
    w::SendMessage(w::GetParent(window), w::WM_CLOSE, 0, 0);
    return 0;
  }
  return w::DefSubclassProc(window, message, w_param, l_param);
}

w::LRESULT ComboKeysSubclassProc(w::HWND window, w::UINT message,
                                 w::WPARAM w_param, w::LPARAM l_param,
                                 w::UINT_PTR, w::DWORD_PTR) {
  // This message comes when the list is about to be painted, which is the moment to close it
  // again. The sender expects a brush as the result; a stock brush serves, as it need not be
  // deleted.
  if (message == w::WM_CTLCOLORLISTBOX && IsListSuppressed()) {
    w::SendMessage(window, w::CB_SHOWDROPDOWN, 0, 0);
    return reinterpret_cast<w::LRESULT>(w::GetStockObject(w::WHITE_BRUSH));
  }
  if (message == w::WM_KEYDOWN) {
    w::HWND parent = w::GetParent(window);
    if (w_param == static_cast<w::WPARAM>(w::VK_ESCAPE)) {
      w::SendMessage(parent, w::WM_CLOSE, 0, 0);
      return 0;
    }
    if (w_param == static_cast<w::WPARAM>(w::VK_RETURN)) {
      // Return acts as a click on the control with id 1, if the parent has one. The key is
      // swallowed in either case.
      if (w::HWND first = w::GetDlgItem(parent, 1)) {
        w::SendMessage(parent, w::WM_COMMAND, w::MakeWParam(1, w::BN_CLICKED),
                       reinterpret_cast<w::LPARAM>(first));
      }
      return 0;
    }
  }
  return w::DefSubclassProc(window, message, w_param, l_param);
}

void SetListSuppressed(bool suppressed) { g_list_suppressed = suppressed; }

bool IsListSuppressed() { return g_list_suppressed; }

void SetWindowIconFromAssets(w::HWND window, const std::string& directory) {
  // Without a window or a directory there is nothing to load, so no message is written either.
  if (window == nullptr || directory.empty()) return;
  const std::string path = directory + "/assets/tw.ico";
  w::HICON icon = w::LoadIconFile(path, 32, 32);
  // A missing icon is only reported to the debugger; the window stays usable without it.
  if (icon == nullptr) {
    w::OutputDebugString("Failed to load icon at: " + path + "\n");
    return;
  }
  w::SendMessage(window, w::WM_SETICON, w::ICON_SMALL,
                 reinterpret_cast<w::LPARAM>(icon));
  w::SendMessage(window, w::WM_SETICON, w::ICON_BIG,
                 reinterpret_cast<w::LPARAM>(icon));
}

void SetWindowIconFromAssets(w::HWND window) {
  SetWindowIconFromAssets(window, TranscodeUtf16ToUtf8(GetModuleDirectory()));
}

void ShowDsnConfigurationError(w::HWND owner, const std::string& message) {
  w::MessageBox(owner, message, kDsnConfigurationErrorTitle,
                w::MB_OK | w::MB_ICONWARNING);
}

void ChooseFileInto(w::HWND owner, w::HWND target,
                    const std::optional<std::string>& text,
                    std::vector<std::pair<std::string, std::string>> filters,
                    const std::string& default_extension) {
  // A given text replaces the file dialog altogether, even when it is empty; only an absent one
  // opens the dialog.
  if (text.has_value()) {
    w::SetWindowText(target, *text);
    return;
  }
  w::OpenFileRequest request;
  request.owner = owner;
  request.filters = std::move(filters);
  request.default_extension = default_extension;
  std::optional<std::string> chosen = w::Dialogs().GetOpenFileName(request);
  // No choice means that the user cancelled, and the target then keeps its text.
  if (chosen.has_value()) w::SetWindowText(target, *chosen);
}

std::string ReadControlText(w::HWND dialog, int id) {
  return w::GetDlgItemText(dialog, id);
}

// Meant for WM_ERASEBKGND, whose first parameter is the device context to paint on. The brush is
// made and deleted on each call, so repeated repaints leak nothing. The result 1 tells the system
// that the background is done.
w::LRESULT EraseSetupBackground(w::HWND window, w::WPARAM device) {
  w::HBRUSH brush = w::CreateSolidBrush(kSetupBackground);
  w::RECT client;
  w::GetClientRect(window, &client);
  w::FillRect(reinterpret_cast<w::HDC>(device), client, brush);
  w::DeleteObject(brush);
  return 1;
}

void RunOptionWindowLoop(w::HWND window) {
  w::MSG msg;
  // Stops on the quit message, for which the result is 0, and also on an error, reported as a
  // negative number.
  while (w::GetMessage(&msg) > 0) {
    if (msg.message == w::WM_KEYDOWN && w::IsWindow(window)) {
      // A key press is addressed to the focused child, so the window would not see Return or
      // Escape. It is sent to the window first; if it was meant for the window itself, the
      // `continue` below keeps it from being handled twice.
      w::SendMessage(window, w::WM_KEYDOWN, msg.wParam, msg.lParam);
      if (msg.hwnd == window) continue;  // handled by the window itself
    }
    // The forwarded key may have destroyed the window, so it is checked again before the message
    // goes any further.
    if (!w::IsWindow(window)) continue;  // gone: its quit message follows
    if (!w::IsDialogMessage(window, &msg)) {
      w::TranslateMessage(&msg);
      w::DispatchMessage(&msg);
    }
  }
}

// `centring_height` may differ from `height`. For 213 and 207 on a screen 1080 high, the top is
// (1080 - 207) / 2 = 436, not 433. `object` travels in the creation data to `RecordCreationObject`
// and must outlive the window.
w::HWND CreateOptionWindow(const std::string& class_name,
                           const std::string& title, int width, int height,
                           int centring_height, w::HWND owner, void* object) {
  return w::CreateWindowEx(
      w::WS_EX_TOPMOST, class_name, title, w::WS_CAPTION | w::WS_SYSMENU,
      CentredOnScreen(w::GetSystemMetrics(w::SM_CXSCREEN), width),
      CentredOnScreen(w::GetSystemMetrics(w::SM_CYSCREEN), centring_height),
      width, height, owner, 0, object);
}

// `l_param` must come from a creation message, as it is read as a CREATESTRUCT. Later messages can
// then find the object through `CreationObject`.
void RecordCreationObject(w::HWND window, w::LPARAM l_param) {
  const auto* create = reinterpret_cast<const w::CREATESTRUCT*>(l_param);
  if (create == nullptr) return;
  w::SetWindowLongPtr(window, w::GWLP_USERDATA,
                      reinterpret_cast<w::LONG_PTR>(create->lpCreateParams));
}

// Gives null until an object has been recorded, because a window's user data starts at zero. The
// type is lost on the way, so the caller must cast back to the type it passed in.
void* CreationObject(w::HWND window) {
  return reinterpret_cast<void*>(w::GetWindowLongPtr(window, w::GWLP_USERDATA));
}

int CentredOnScreen(int screen_metric, int size) {
  // For a width of 462 on a screen 1920 wide this gives 729. A window larger than the screen gets
  // a negative position and sticks out equally on both sides.
  return (screen_metric - size) / 2;
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
