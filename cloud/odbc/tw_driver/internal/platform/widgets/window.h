// A minimal headless window layer for the driver's setup windows.
//
// There is no display where the driver runs, yet its setup and prompting
// windows are written as window procedures: controls with ids, text and tab
// order, messages sent to them, control procedures stacked as subclasses
// over a default procedure. This layer gives exactly that without drawing
// anything, so the windows behave as designed and tests drive them by
// sending messages and reading control state.
//
//   auto dialog = Window::CreateTopLevel("Setup");
//   HWND edit = dialog->CreateChild(WindowKind::kEdit, 101, "text");
//   SetWindowSubclass(edit, ReadOnlyEditSubclassProc, 1, 0);
//   SendMessage(edit, WM_CHAR, 'x', 0);   // goes through the subclass chain
//
// Windows are owned by their parent (top-level windows by the caller) and
// stay valid until the owner is destroyed; `DestroyWindow` only marks them,
// so a handle never dangles while its tree is alive. Focus, the key state
// and the clipboard are per thread, as they are for a GUI thread.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_

#include <memory>
#include <string>
#include <vector>

#include "cloud/odbc/tw_driver/internal/platform/widgets/messages.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

class Window;
using HWND = Window*;

// A window's own procedure (its class procedure), and a subclass procedure
// stacked over it.
using WindowProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using SubclassProc = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                 DWORD_PTR);

enum class WindowKind { kTopLevel, kStatic, kEdit, kButton, kCheckBox };

class Window {
 public:
  // A window without parent (a dialog). `procedure` handles its messages
  // first; null means `DefWindowProc`.
  static std::unique_ptr<Window> CreateTopLevel(std::string text,
                                                WindowProc procedure = nullptr);

  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A control owned by this window. Controls take part in the tab order
  // in creation order when `tab_stop` is set.
  HWND CreateChild(WindowKind kind, int id, std::string text,
                   bool tab_stop = true, WindowProc procedure = nullptr);

  WindowKind kind() const { return kind_; }
  int id() const { return id_; }
  HWND parent() const { return parent_; }
  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  bool tab_stop() const { return tab_stop_; }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }
  bool destroyed() const { return destroyed_; }
  const std::vector<std::unique_ptr<Window>>& children() const {
    return children_;
  }

 private:
  friend LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT DefSubclassProc(HWND, UINT, WPARAM, LPARAM);
  friend bool SetWindowSubclass(HWND, SubclassProc, UINT_PTR, DWORD_PTR);
  friend bool RemoveWindowSubclass(HWND, SubclassProc, UINT_PTR);
  friend bool DestroyWindow(HWND);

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
  void MarkDestroyed();

  HWND parent_;
  WindowKind kind_;
  int id_;
  std::string text_;
  bool tab_stop_;
  bool enabled_ = true;
  bool visible_ = true;
  bool destroyed_ = false;
  WindowProc procedure_;
  std::vector<Subclass> subclasses_;  // in installation order
  std::size_t current_level_ = 0;     // where DefSubclassProc continues
  std::vector<std::unique_ptr<Window>> children_;
};

// Sends a message through the window's subclass chain (the most recently
// installed subclass first). A null or destroyed window gives 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param);

// Installs, or with the same procedure and id updates, a subclass.
bool SetWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id,
                       DWORD_PTR reference_data);
bool RemoveWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id);

// Called from a subclass procedure: passes the message on to the next
// subclass below it, and finally to the window's own procedure.
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM w_param,
                        LPARAM l_param);

// The default handling: WM_SETTEXT sets the text; WM_CLOSE destroys the
// window; edit controls take WM_CHAR (a byte appended, VK_BACK removes
// the last one), WM_CUT, WM_COPY and WM_PASTE with the whole text as the
// selection. Everything else gives 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM w_param,
                      LPARAM l_param);

// Marks the window and its children destroyed; they stay allocated until
// their owner goes. Focus inside them is dropped.
bool DestroyWindow(HWND window);

HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);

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

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_WINDOW_H_
