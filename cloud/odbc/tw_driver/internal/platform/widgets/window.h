// A minimal headless window layer for the driver's setup windows.
//
// There is no display where the driver runs, yet its setup and prompting
// windows are written as window procedures: window classes, controls with
// ids, text and tab order, messages sent to them, control procedures
// stacked as subclasses over a default procedure. This layer gives exactly
// that without drawing anything, so the windows behave as designed and
// tests drive them by sending messages and reading control state.
//
//   RegisterClass({"SetupClass", SetupProc});
//   HWND dialog = CreateWindowEx(WS_EX_TOPMOST, "SetupClass", "Setup",
//                                WS_CAPTION, x, y, 400, 300, nullptr, 0, form);
//   HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, ...,
//                              dialog, 101, nullptr);
//
// `CreateWindowEx` makes windows only while a display is installed
// (display.h); production has none, so it returns null and the setup code
// takes its "no window" paths. The default procedures follow Win32's
// notification rules: WM_SETTEXT on an edit sends EN_UPDATE and EN_CHANGE
// to its parent, WM_SETTEXT and CB_SETCURSEL on a combo box send nothing, an
// automatic check box toggles before BN_CLICKED, a digits-only edit filters
// typed characters but not pastes.
//
// Windows are owned by their parent; top-level windows by the caller
// (`Window::CreateTopLevel`) or by the thread's window list
// (`CreateWindowEx`), which frees them when `ReleaseThreadWindows` runs.
// `DestroyWindow` sends WM_DESTROY once per window and only marks them, so a
// handle never dangles while its owner is alive. Focus, the key state, the
// clipboard and the foreground window are per thread, as for a GUI thread.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_

#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/widgets/gdi.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/messages.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

class Window;
using HWND = Window*;
using HINSTANCE = const void*;

// Special window-order positions for SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST =
    reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST =
    reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// A window's own procedure (its class procedure), and a subclass procedure
// stacked over it.
using WindowProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using SubclassProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                 DWORD_PTR);

enum class WindowKind {
  kTopLevel,
  kStatic,
  kEdit,
  kButton,
  kCheckBox,
  kGroupBox,
  kComboBox,
};

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  int id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  const char* lpszName = "";
  const char* lpszClass = "";
};

struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Window {
 public:
  // A window without parent (a dialog), owned by the caller. `procedure`
  // handles its messages first; null means `DefWindowProc`.
  static std::unique_ptr<Window> CreateTopLevel(std::string text,
                                                WindowProc procedure = nullptr);

  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A control owned by this window, made without messages. Controls take
  // part in the tab order in creation order when `tab_stop` is set.
  HWND CreateChild(WindowKind kind, int id, std::string text,
                   bool tab_stop = true, WindowProc procedure = nullptr);

  WindowKind kind() const { return kind_; }
  int id() const { return id_; }
  HWND parent() const { return parent_; }
  HWND owner() const { return owner_; }
  const std::string& class_name() const { return class_name_; }
  // The window's own text; a combo box's text lives in its edit part (see
  // GetWindowText).
  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  bool tab_stop() const { return tab_stop_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  bool destroyed() const { return destroyed_; }
  DWORD style() const { return style_; }
  DWORD ex_style() const { return ex_style_; }
  bool has_style(DWORD bits) const { return (style_ & bits) == bits; }
  bool topmost() const { return (ex_style_ & WS_EX_TOPMOST) != 0; }
  const RECT& rect() const { return rect_; }
  HFONT font() const { return font_; }
  HICON small_icon() const { return small_icon_; }
  HICON big_icon() const { return big_icon_; }
  // The colour of the last FillRect over the window, -1 before any.
  long background_fill() const { return background_fill_; }
  bool checked() const { return checked_; }
  // Combo box state.
  const std::vector<std::string>& items() const { return items_; }
  int current_selection() const { return current_selection_; }
  bool dropped() const { return dropped_; }
  int horizontal_extent() const { return horizontal_extent_; }
  // The edit part of a combo box (null for other kinds).
  HWND combo_edit() const;
  // The combo box whose edit part this is (null otherwise).
  HWND edit_combo() const;
  const std::vector<std::unique_ptr<Window>>& children() const {
    return children_;
  }

 private:
  friend struct WindowAccess;
  friend LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT DefSubclassProc(HWND, UINT, WPARAM, LPARAM);
  friend bool SetWindowSubclass(HWND, SubclassProc, UINT_PTR, DWORD_PTR);
  friend bool RemoveWindowSubclass(HWND, SubclassProc, UINT_PTR);
  friend HWND CreateWindowEx(DWORD, const std::string&, const std::string&,
                             DWORD, int, int, int, int, HWND, int, void*);

  struct Subclass {
    SubclassProc procedure;
    UINT_PTR id;
    DWORD_PTR reference_data;
  };

  Window(HWND parent, WindowKind kind, int id, std::string text, bool tab_stop,
         WindowProc procedure);

  // Runs the chain from `level` down: level n calls the n-th installed
  // subclass (1-based), level 0 the window's own procedure.
  LRESULT Dispatch(std::size_t level, UINT message, WPARAM w_param,
                   LPARAM l_param);

  HWND parent_;
  WindowProc procedure_;
  std::vector<Subclass> subclasses_;  // in installation order
  std::size_t current_level_ = 0;     // where DefSubclassProc continues

 public:
  // The state below is the layer's own (window.cc); read it through the
  // accessors above.

  HWND owner_ = nullptr;
  WindowKind kind_;
  int id_;
  std::string class_name_;
  std::string text_;
  bool tab_stop_;
  bool enabled_ = true;
  bool visible_ = true;
  bool destroying_ = false;
  bool destroyed_ = false;
  DWORD style_ = 0;
  DWORD ex_style_ = 0;
  RECT rect_;
  LONG_PTR user_data_ = 0;
  HFONT font_ = nullptr;
  HICON small_icon_ = nullptr;
  HICON big_icon_ = nullptr;
  long background_fill_ = -1;
  bool checked_ = false;
  std::vector<std::string> items_;
  int current_selection_ = -1;
  bool dropped_ = false;
  int horizontal_extent_ = 0;
  std::vector<std::unique_ptr<Window>> children_;
};

// A window class: its name and procedure; the rest is recorded.
struct WNDCLASS {
  std::string name;
  WindowProc procedure = nullptr;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
};

// Registers a class for this process; false when the name is taken (the
// built-in "BUTTON", "EDIT", "STATIC" and "COMBOBOX" always are).
bool RegisterClass(const WNDCLASS& window_class);
bool UnregisterClass(const std::string& name);
bool IsClassRegistered(const std::string& name);

// Makes a window of a registered or built-in class. Null without a
// display, for an unknown class, or when WM_NCCREATE answers 0 or
// WM_CREATE answers -1 (the window is destroyed then). A child (WS_CHILD)
// belongs to `parent`; any other window is top-level and `parent` is its
// owner. A combo box gets its edit part as child `kComboEditId`.
HWND CreateWindowEx(DWORD ex_style, const std::string& class_name,
                    const std::string& text, DWORD style, int x, int y,
                    int width, int height, HWND parent, int id,
                    void* create_param);

// Frees the top-level windows this thread made with CreateWindowEx, after
// destroying those still alive. Handles to them are invalid afterwards.
void ReleaseThreadWindows();
// The live top-level windows this thread made, oldest first.
std::vector<HWND> ThreadTopLevelWindows();

// Sends a message through the window's subclass chain (the most recently
// installed subclass first). A null or destroyed window gives 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM w_param,
                           LPARAM l_param);

// Installs, or with the same procedure and id updates, a subclass.
bool SetWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id,
                       DWORD_PTR reference_data);
bool RemoveWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id);

// Called from a subclass procedure: passes the message on to the next
// subclass below it, and finally to the window's own procedure.
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM w_param,
                        LPARAM l_param);

// The default handling of every kind: WM_NCCREATE accepts, WM_SETTEXT sets
// the text, WM_CLOSE destroys the window, WM_SETFONT and WM_SETICON record.
// Edits take WM_CHAR (a byte appended, VK_BACK removes the last one; a
// single-line edit ignores Return and Tab, a multi-line one turns Return
// into a line break), WM_CUT, WM_COPY and WM_PASTE with the whole text as
// the selection; read-only edits refuse all but copying, digits-only edits
// drop typed non-digits. Buttons answer BM_CLICK (an automatic check box
// toggles first) with BN_CLICKED to the parent. Combo boxes keep a list of
// strings, a selection, a dropped flag and a horizontal extent and pass
// WM_CTLCOLORLISTBOX on to their parent.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM w_param,
                      LPARAM l_param);

// Sends WM_DESTROY to the window and then to each of its children, once
// per window, and marks them destroyed; they stay allocated until their
// owner goes. Focus inside them is dropped.
bool DestroyWindow(HWND window);
// True for a window of this thread that exists and is not destroyed.
bool IsWindow(HWND window);

HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);

// Whole texts, never cut; a combo box's is its edit part's.
std::string GetWindowText(HWND window);
std::size_t GetWindowTextLength(HWND window);
std::string GetDlgItemText(HWND dialog, int id);
bool SetWindowText(HWND window, const std::string& text);  // WM_SETTEXT
bool SetDlgItemText(HWND dialog, int id, const std::string& text);
// A list item of a combo box; empty for a bad index.
std::string GetComboItemText(HWND combo, int index);

bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
// True when the window and every parent above it are enabled.
bool IsWindowAndParentsEnabled(HWND window);
bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
bool UpdateWindow(HWND window);
// Moves, sizes and orders the window; HWND_TOPMOST and HWND_NOTOPMOST set
// and clear the topmost style.
bool SetWindowPos(HWND window, HWND insert_after, int x, int y, int width,
                  int height, UINT flags);
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
bool GetClientRect(HWND window, RECT* rect);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND window, int index);

bool IsDlgButtonChecked(HWND dialog, int id);
bool CheckDlgButton(HWND dialog, int id, bool checked);

// Keyboard focus of the calling thread.
HWND GetFocus();
// Returns the window that had the focus. A destroyed window cannot take it.
HWND SetFocus(HWND window);

// The next (or previous) control of `dialog` after `control` that is a
// visible, enabled tab stop, wrapping around; `control` itself when it is
// the only one; null when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);

// The key state of the calling thread: negative while the key is down, as
// GetKeyState reports it. Tests and scripted input set it.
short GetKeyState(int virtual_key);
void SetKeyDown(int virtual_key, bool down);

// The clipboard of the calling thread.
std::string GetClipboardText();
void SetClipboardText(std::string text);

// Records a fill of the window's client area with the brush's colour.
bool FillRect(HDC device, const RECT& rect, HBRUSH brush);
// The device of a window (the window itself; nothing is drawn).
HDC GetDC(HWND window);

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_
