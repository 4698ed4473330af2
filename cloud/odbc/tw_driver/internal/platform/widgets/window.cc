#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "absl/strings/ascii.h"
#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

// Gives the free functions below access to a window's state.
struct WindowAccess {
  static Window& Of(HWND window) { return *window; }
};

namespace {

constexpr std::size_t kVirtualKeyCount = 256;

struct ThreadWindowState {
  HWND focus = nullptr;
  HWND foreground = nullptr;
  std::array<bool, kVirtualKeyCount> keys_down{};
  std::string clipboard;
  std::set<const Window*> live;
  std::vector<std::unique_ptr<Window>> top_level;  // made by CreateWindowEx

  // Windows left at thread exit go while the rest of the state is intact.
  ~ThreadWindowState() {
    std::vector<std::unique_ptr<Window>> windows;
    windows.swap(top_level);
    windows.clear();
  }
};

ThreadWindowState& State() {
  thread_local ThreadWindowState state;
  return state;
}

struct ClassRegistry {
  std::mutex mu;
  std::map<std::string, WNDCLASS> classes;  // by upper-case name
};

ClassRegistry& Classes() {
  static auto* const registry = new ClassRegistry;
  return *registry;
}

std::string ClassKey(const std::string& name) {
  return absl::AsciiStrToUpper(name);
}

bool IsBuiltInClass(const std::string& key) {
  return key == "BUTTON" || key == "EDIT" || key == "STATIC" ||
         key == "COMBOBOX";
}

bool CanTakeTabStop(const Window& window) {
  return window.tab_stop() && window.enabled() && window.visible() &&
         !window.destroyed();
}

// Sends a WM_COMMAND notification from `control` to its parent.
void Notify(HWND control, UINT code) {
  HWND parent = control->parent();
  if (parent == nullptr) return;
  SendMessage(parent, WM_COMMAND,
              MakeWParam(static_cast<unsigned>(control->id()), code),
              reinterpret_cast<LPARAM>(control));
}

// A text change of an edit: the combo box of an edit part tells its own
// parent (CBN_EDITUPDATE, CBN_EDITCHANGE), a plain edit its parent.
void NotifyEditChanged(HWND edit) {
  HWND combo = edit->edit_combo();
  if (combo != nullptr) {
    SendMessage(combo, WM_COMMAND, MakeWParam(kComboEditId, EN_UPDATE),
                reinterpret_cast<LPARAM>(edit));
    Notify(combo, CBN_EDITUPDATE);
    Notify(combo, CBN_EDITCHANGE);
    return;
  }
  Notify(edit, EN_UPDATE);
  Notify(edit, EN_CHANGE);
}

bool IsChooseOnlyEdit(const Window& edit) {
  HWND combo = edit.edit_combo();
  return combo != nullptr &&
         (combo->style() & 0x3u) == CBS_DROPDOWNLIST;
}

// A user edit of the text: the combo box's list selection no longer holds.
void SetEditedText(HWND edit, std::string text) {
  if (text == edit->text()) return;
  edit->set_text(std::move(text));
  if (HWND combo = edit->edit_combo()) {
    WindowAccess::Of(combo).current_selection_ = -1;
  }
  NotifyEditChanged(edit);
}

LRESULT DefEditProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  Window& edit = WindowAccess::Of(window);
  const bool read_only = edit.has_style(ES_READONLY) || IsChooseOnlyEdit(edit);
  const bool multi_line = edit.has_style(ES_MULTILINE);
  std::string text = edit.text();
  switch (message) {
    case WM_SETTEXT:
      edit.set_text(l_param != 0 ? reinterpret_cast<const char*>(l_param) : "");
      NotifyEditChanged(window);
      return 1;
    case WM_CHAR: {
      if (read_only) return 0;
      const char c = static_cast<char>(w_param);
      if (w_param == static_cast<WPARAM>(VK_BACK)) {
        if (!text.empty()) text.pop_back();
      } else if (c == '\r') {
        if (!multi_line) return 0;
        text += "\r\n";
      } else if (c == '\t') {
        if (!multi_line) return 0;
        text.push_back(c);
      } else {
        if (edit.has_style(ES_NUMBER) && (c < '0' || c > '9')) return 0;
        text.push_back(c);
      }
      SetEditedText(window, std::move(text));
      return 0;
    }
    case WM_CUT:
      if (read_only) return 0;
      SetClipboardText(text);
      SetEditedText(window, std::string());
      return 0;
    case WM_COPY:
      if (!edit.has_style(ES_PASSWORD)) SetClipboardText(text);
      return 0;
    case WM_PASTE:
      if (read_only) return 0;
      SetEditedText(window, text + GetClipboardText());
      return 0;
    case EM_SETREADONLY:
      if (w_param != 0) {
        edit.style_ |= ES_READONLY;
      } else {
        edit.style_ &= ~ES_READONLY;
      }
      return 1;
    default:
      return 0;
  }
}

LRESULT DefButtonProc(HWND window, UINT message, WPARAM w_param) {
  Window& button = WindowAccess::Of(window);
  switch (message) {
    case BM_GETCHECK:
      return button.checked_ ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      button.checked_ = w_param == BST_CHECKED;
      return 0;
    case BM_CLICK:
      if (button.kind() == WindowKind::kGroupBox) return 0;
      if (button.kind() == WindowKind::kCheckBox) {
        button.checked_ = !button.checked_;
      }
      Notify(window, BN_CLICKED);
      return 0;
    default:
      return 0;
  }
}

LRESULT DefComboProc(HWND window, UINT message, WPARAM w_param,
                     LPARAM l_param) {
  Window& combo = WindowAccess::Of(window);
  auto& items = combo.items_;
  const auto count = static_cast<LRESULT>(items.size());
  HWND edit = combo.combo_edit();
  switch (message) {
    case WM_SETTEXT:
      if (edit != nullptr) {
        edit->set_text(l_param != 0 ? reinterpret_cast<const char*>(l_param)
                                    : "");
      }
      return 1;
    case CB_ADDSTRING:
      items.push_back(l_param != 0 ? reinterpret_cast<const char*>(l_param)
                                   : "");
      return count;
    case CB_DELETESTRING: {
      const auto index = static_cast<LRESULT>(w_param);
      if (index < 0 || index >= count) return CB_ERR;
      items.erase(items.begin() + index);
      if (combo.current_selection_ == index) combo.current_selection_ = -1;
      if (combo.current_selection_ > index) --combo.current_selection_;
      return count - 1;
    }
    case CB_RESETCONTENT:
      items.clear();
      combo.current_selection_ = -1;
      if (edit != nullptr) edit->set_text(std::string());
      return 0;
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return combo.current_selection_;
    case CB_SETCURSEL: {
      const auto index = static_cast<LRESULT>(static_cast<std::intptr_t>(w_param));
      if (index < 0 || index >= count) {
        combo.current_selection_ = -1;
        if (edit != nullptr) edit->set_text(std::string());
        return CB_ERR;
      }
      combo.current_selection_ = static_cast<int>(index);
      if (edit != nullptr) edit->set_text(items[index]);
      return index;
    }
    case CB_GETLBTEXTLEN: {
      const auto index = static_cast<LRESULT>(w_param);
      if (index < 0 || index >= count) return CB_ERR;
      return static_cast<LRESULT>(items[index].size());
    }
    case CB_GETLBTEXT: {
      const auto index = static_cast<LRESULT>(w_param);
      if (index < 0 || index >= count || l_param == 0) return CB_ERR;
      *reinterpret_cast<std::string*>(l_param) = items[index];
      return static_cast<LRESULT>(items[index].size());
    }
    case CB_FINDSTRINGEXACT: {
      if (l_param == 0) return CB_ERR;
      const std::string wanted =
          absl::AsciiStrToLower(reinterpret_cast<const char*>(l_param));
      for (LRESULT i = 0; i < count; ++i) {
        if (absl::AsciiStrToLower(items[i]) == wanted) return i;
      }
      return CB_ERR;
    }
    case CB_SHOWDROPDOWN: {
      const bool open = w_param != 0;
      const bool was_open = combo.dropped_;
      combo.dropped_ = open;
      if (was_open && !open) Notify(window, CBN_CLOSEUP);
      return 1;
    }
    case CB_GETDROPPEDSTATE:
      return combo.dropped_ ? 1 : 0;
    case CB_SETHORIZONTALEXTENT:
      combo.horizontal_extent_ = static_cast<int>(w_param);
      return 0;
    case CB_GETHORIZONTALEXTENT:
      return combo.horizontal_extent_;
    case WM_CTLCOLORLISTBOX:
      return SendMessage(combo.parent(), WM_CTLCOLORLISTBOX, w_param,
                         reinterpret_cast<LPARAM>(window));
    case WM_TW_USER_OPEN_LIST:
      combo.dropped_ = true;
      Notify(window, CBN_DROPDOWN);
      // The list asks its combo box for its colours as it is drawn.
      SendMessage(window, WM_CTLCOLORLISTBOX, 0, 0);
      return 0;
    case WM_TW_USER_SELECT: {
      const auto index = static_cast<LRESULT>(w_param);
      if (index < 0 || index >= count) return 0;
      combo.current_selection_ = static_cast<int>(index);
      Notify(window, CBN_SELCHANGE);
      // The edit part shows the pick unless the handler chose otherwise.
      if (edit != nullptr && combo.current_selection_ == index) {
        edit->set_text(items[index]);
      }
      if (combo.dropped_) {
        combo.dropped_ = false;
        Notify(window, CBN_CLOSEUP);
      }
      return 0;
    }
    default:
      return 0;
  }
}

void DestroyTree(HWND window) {
  Window& w = WindowAccess::Of(window);
  if (w.destroying_ || w.destroyed_) return;
  w.destroying_ = true;
  ThreadWindowState& state = State();
  if (state.focus == window) state.focus = nullptr;
  if (state.foreground == window) state.foreground = nullptr;
  SendMessage(window, WM_DESTROY, 0, 0);
  for (auto& child : w.children_) DestroyTree(child.get());
  w.destroyed_ = true;
  if (state.focus == window) state.focus = nullptr;
}

WindowKind KindOf(const std::string& key, DWORD style) {
  if (key == "EDIT") return WindowKind::kEdit;
  if (key == "STATIC") return WindowKind::kStatic;
  if (key == "COMBOBOX") return WindowKind::kComboBox;
  if (key == "BUTTON") {
    switch (style & BS_TYPEMASK) {
      case BS_AUTOCHECKBOX:
        return WindowKind::kCheckBox;
      case BS_GROUPBOX:
        return WindowKind::kGroupBox;
      default:
        return WindowKind::kButton;
    }
  }
  return WindowKind::kTopLevel;
}

}  // namespace

std::unique_ptr<Window> Window::CreateTopLevel(std::string text,
                                               WindowProc procedure) {
  return std::unique_ptr<Window>(new Window(nullptr, WindowKind::kTopLevel, 0,
                                            std::move(text), false, procedure));
}

Window::Window(HWND parent, WindowKind kind, int id, std::string text,
               bool tab_stop, WindowProc procedure)
    : parent_(parent),
      procedure_(procedure),
      kind_(kind),
      id_(id),
      text_(std::move(text)),
      tab_stop_(tab_stop) {
  State().live.insert(this);
}

Window::~Window() {
  ThreadWindowState& state = State();
  children_.clear();
  if (state.focus == this) state.focus = nullptr;
  if (state.foreground == this) state.foreground = nullptr;
  state.live.erase(this);
}

HWND Window::CreateChild(WindowKind kind, int id, std::string text,
                         bool tab_stop, WindowProc procedure) {
  children_.push_back(std::unique_ptr<Window>(
      new Window(this, kind, id, std::move(text), tab_stop, procedure)));
  return children_.back().get();
}

HWND Window::combo_edit() const {
  if (kind_ != WindowKind::kComboBox || children_.empty()) return nullptr;
  return children_.front().get();
}

HWND Window::edit_combo() const {
  if (kind_ != WindowKind::kEdit || parent_ == nullptr ||
      parent_->kind() != WindowKind::kComboBox || id_ != kComboEditId) {
    return nullptr;
  }
  return parent_;
}

LRESULT Window::Dispatch(std::size_t level, UINT message, WPARAM w_param,
                         LPARAM l_param) {
  level = std::min(level, subclasses_.size());
  if (level == 0) {
    return procedure_ != nullptr ? procedure_(this, message, w_param, l_param)
                                 : DefWindowProc(this, message, w_param, l_param);
  }
  // Copy the entry: the procedure may add or remove subclasses.
  const Subclass subclass = subclasses_[level - 1];
  const std::size_t saved_level = current_level_;
  current_level_ = level - 1;
  const LRESULT result = subclass.procedure(this, message, w_param, l_param,
                                            subclass.id,
                                            subclass.reference_data);
  current_level_ = saved_level;
  return result;
}

bool RegisterClass(const WNDCLASS& window_class) {
  const std::string key = ClassKey(window_class.name);
  if (key.empty() || IsBuiltInClass(key)) return false;
  ClassRegistry& registry = Classes();
  std::lock_guard<std::mutex> lock(registry.mu);
  return registry.classes.emplace(key, window_class).second;
}

bool UnregisterClass(const std::string& name) {
  ClassRegistry& registry = Classes();
  std::lock_guard<std::mutex> lock(registry.mu);
  return registry.classes.erase(ClassKey(name)) > 0;
}

bool IsClassRegistered(const std::string& name) {
  const std::string key = ClassKey(name);
  if (IsBuiltInClass(key)) return true;
  ClassRegistry& registry = Classes();
  std::lock_guard<std::mutex> lock(registry.mu);
  return registry.classes.count(key) > 0;
}

HWND CreateWindowEx(DWORD ex_style, const std::string& class_name,
                    const std::string& text, DWORD style, int x, int y,
                    int width, int height, HWND parent, int id,
                    void* create_param) {
  if (!HasDisplay()) return nullptr;
  const std::string key = ClassKey(class_name);
  WindowProc procedure = nullptr;
  if (!IsBuiltInClass(key)) {
    ClassRegistry& registry = Classes();
    std::lock_guard<std::mutex> lock(registry.mu);
    auto it = registry.classes.find(key);
    if (it == registry.classes.end()) return nullptr;
    procedure = it->second.procedure;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (child && !IsWindow(parent)) return nullptr;
  if (parent != nullptr && !IsWindow(parent)) return nullptr;
  const WindowKind kind = child ? KindOf(key, style) : WindowKind::kTopLevel;
  HWND window;
  if (child) {
    window = parent->CreateChild(kind, id, text, (style & WS_TABSTOP) != 0,
                                 procedure);
  } else {
    auto top = std::unique_ptr<Window>(new Window(
        nullptr, WindowKind::kTopLevel, 0, text, false, procedure));
    window = top.get();
    WindowAccess::Of(window).owner_ = parent;
    State().top_level.push_back(std::move(top));
  }
  Window& w = WindowAccess::Of(window);
  w.class_name_ = key;
  w.style_ = style;
  w.ex_style_ = ex_style;
  w.rect_ = RECT{x, y, x + width, y + height};
  w.visible_ = (style & WS_VISIBLE) != 0;
  w.enabled_ = (style & WS_DISABLED) == 0;
  if (kind == WindowKind::kComboBox) {
    // The edit part: typing goes there, key-downs to the combo box.
    HWND edit = window->CreateChild(WindowKind::kEdit, kComboEditId, text,
                                    false, nullptr);
    WindowAccess::Of(edit).class_name_ = "EDIT";
    WindowAccess::Of(edit).style_ = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    edit->set_text(std::string());
  }
  CREATESTRUCT create;
  create.lpCreateParams = create_param;
  create.hwndParent = parent;
  create.id = id;
  create.x = x;
  create.y = y;
  create.cx = width;
  create.cy = height;
  create.style = style;
  create.ex_style = ex_style;
  create.lpszName = text.c_str();
  create.lpszClass = class_name.c_str();
  if (SendMessage(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ==
      0) {
    w.destroyed_ = true;  // never created: no WM_DESTROY
    return nullptr;
  }
  if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) ==
      -1) {
    DestroyWindow(window);
    return nullptr;
  }
  return window;
}

void ReleaseThreadWindows() {
  ThreadWindowState& state = State();
  // Destroying a window may make more (a handler opening another), so go
  // round until none is alive.
  for (;;) {
    std::vector<HWND> alive = ThreadTopLevelWindows();
    if (alive.empty()) break;
    for (HWND window : alive) DestroyWindow(window);
  }
  std::vector<std::unique_ptr<Window>> windows;
  windows.swap(state.top_level);
  windows.clear();
}

std::vector<HWND> ThreadTopLevelWindows() {
  std::vector<HWND> alive;
  for (const auto& window : State().top_level) {
    if (!window->destroyed() && !WindowAccess::Of(window.get()).destroying_) {
      alive.push_back(window.get());
    }
  }
  return alive;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  if (window == nullptr || window->destroyed() ||
      State().live.count(window) == 0) {
    return 0;
  }
  return window->Dispatch(window->subclasses_.size(), message, w_param,
                          l_param);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM w_param,
                           LPARAM l_param) {
  return SendMessage(GetDlgItem(dialog, id), message, w_param, l_param);
}

bool SetWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id,
                       DWORD_PTR reference_data) {
  if (window == nullptr || procedure == nullptr) return false;
  for (auto& subclass : window->subclasses_) {
    if (subclass.procedure == procedure && subclass.id == id) {
      subclass.reference_data = reference_data;
      return true;
    }
  }
  window->subclasses_.push_back({procedure, id, reference_data});
  return true;
}

bool RemoveWindowSubclass(HWND window, SubclassProc procedure, UINT_PTR id) {
  if (window == nullptr) return false;
  auto& subclasses = window->subclasses_;
  auto it = std::find_if(subclasses.begin(), subclasses.end(),
                         [&](const Window::Subclass& subclass) {
                           return subclass.procedure == procedure &&
                                  subclass.id == id;
                         });
  if (it == subclasses.end()) return false;
  subclasses.erase(it);
  return true;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM w_param,
                        LPARAM l_param) {
  if (window == nullptr) return 0;
  return window->Dispatch(window->current_level_, message, w_param, l_param);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM w_param,
                      LPARAM l_param) {
  if (window == nullptr) return 0;
  Window& w = WindowAccess::Of(window);
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETFONT:
      w.font_ = reinterpret_cast<HFONT>(w_param);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w.font_);
    case WM_SETICON: {
      HICON previous = w_param == ICON_BIG ? w.big_icon_ : w.small_icon_;
      (w_param == ICON_BIG ? w.big_icon_ : w.small_icon_) =
          reinterpret_cast<HICON>(l_param);
      return reinterpret_cast<LRESULT>(previous);
    }
    default:
      break;
  }
  switch (w.kind()) {
    case WindowKind::kEdit:
      return DefEditProc(window, message, w_param, l_param);
    case WindowKind::kButton:
    case WindowKind::kCheckBox:
    case WindowKind::kGroupBox:
      if (message == WM_SETTEXT) break;
      return DefButtonProc(window, message, w_param);
    case WindowKind::kComboBox:
      return DefComboProc(window, message, w_param, l_param);
    default:
      break;
  }
  if (message == WM_SETTEXT) {
    w.set_text(l_param != 0 ? reinterpret_cast<const char*>(l_param) : "");
    return 1;
  }
  return 0;
}

bool DestroyWindow(HWND window) {
  if (!IsWindow(window) || WindowAccess::Of(window).destroying_) return false;
  DestroyTree(window);
  return true;
}

bool IsWindow(HWND window) {
  return window != nullptr && State().live.count(window) > 0 &&
         !window->destroyed();
}

HWND GetParent(HWND window) {
  return window != nullptr ? window->parent() : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (const auto& child : dialog->children()) {
    if (child->id() == id) return child.get();
  }
  return nullptr;
}

std::string GetWindowText(HWND window) {
  if (!IsWindow(window)) return std::string();
  if (HWND edit = window->combo_edit()) return edit->text();
  return window->text();
}

std::size_t GetWindowTextLength(HWND window) {
  return GetWindowText(window).size();
}

std::string GetDlgItemText(HWND dialog, int id) {
  return GetWindowText(GetDlgItem(dialog, id));
}

bool SetWindowText(HWND window, const std::string& text) {
  if (!IsWindow(window)) return false;
  return SendMessage(window, WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

bool SetDlgItemText(HWND dialog, int id, const std::string& text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

std::string GetComboItemText(HWND combo, int index) {
  if (!IsWindow(combo) || combo->kind() != WindowKind::kComboBox ||
      index < 0 || index >= static_cast<int>(combo->items().size())) {
    return std::string();
  }
  return combo->items()[index];
}

bool EnableWindow(HWND window, bool enable) {
  if (!IsWindow(window)) return false;
  const bool was_disabled = !window->enabled();
  if (window->enabled() != enable) {
    window->set_enabled(enable);
    if (!enable && GetFocus() == window) SetFocus(nullptr);
    SendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
  }
  return was_disabled;
}

bool IsWindowEnabled(HWND window) {
  return IsWindow(window) && window->enabled();
}

bool IsWindowAndParentsEnabled(HWND window) {
  if (!IsWindow(window)) return false;
  for (HWND w = window; w != nullptr; w = w->parent()) {
    if (!w->enabled()) return false;
  }
  return true;
}

bool ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return false;
  const bool was_visible = window->visible();
  window->set_visible(command != SW_HIDE);
  if (command == SW_HIDE && GetFocus() == window) SetFocus(nullptr);
  return was_visible;
}

bool IsWindowVisible(HWND window) {
  if (!IsWindow(window)) return false;
  for (HWND w = window; w != nullptr; w = w->parent()) {
    if (!w->visible()) return false;
  }
  return true;
}

bool UpdateWindow(HWND window) { return IsWindow(window); }

bool SetWindowPos(HWND window, HWND insert_after, int x, int y, int width,
                  int height, UINT flags) {
  if (!IsWindow(window)) return false;
  Window& w = WindowAccess::Of(window);
  if ((flags & SWP_NOMOVE) == 0) {
    const int cx = w.rect_.right - w.rect_.left;
    const int cy = w.rect_.bottom - w.rect_.top;
    w.rect_ = RECT{x, y, x + cx, y + cy};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    w.rect_.right = w.rect_.left + width;
    w.rect_.bottom = w.rect_.top + height;
  }
  if (insert_after == HWND_TOPMOST) w.ex_style_ |= WS_EX_TOPMOST;
  if (insert_after == HWND_NOTOPMOST) w.ex_style_ &= ~WS_EX_TOPMOST;
  return true;
}

bool SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return false;
  State().foreground = window;
  return true;
}

HWND GetForegroundWindow() {
  HWND window = State().foreground;
  return IsWindow(window) ? window : nullptr;
}

bool GetClientRect(HWND window, RECT* rect) {
  if (!IsWindow(window) || rect == nullptr) return false;
  *rect = RECT{0, 0, window->rect().right - window->rect().left,
               window->rect().bottom - window->rect().top};
  return true;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  if (window == nullptr || index != GWLP_USERDATA) return 0;
  Window& w = WindowAccess::Of(window);
  const LONG_PTR previous = w.user_data_;
  w.user_data_ = value;
  return previous;
}

LONG_PTR GetWindowLongPtr(HWND window, int index) {
  if (window == nullptr || index != GWLP_USERDATA) return 0;
  return WindowAccess::Of(window).user_data_;
}

bool IsDlgButtonChecked(HWND dialog, int id) {
  return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) ==
         static_cast<LRESULT>(BST_CHECKED);
}

bool CheckDlgButton(HWND dialog, int id, bool checked) {
  HWND button = GetDlgItem(dialog, id);
  if (!IsWindow(button)) return false;
  SendMessage(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return true;
}

HWND GetFocus() { return State().focus; }

HWND SetFocus(HWND window) {
  HWND previous = State().focus;
  if (window == nullptr || !window->destroyed()) State().focus = window;
  return previous;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
  if (dialog == nullptr) return nullptr;
  const auto& children = dialog->children();
  const std::size_t count = children.size();
  if (count == 0) return nullptr;
  // Start from the control's position; without one, from just outside the
  // list so the first (or last) tab stop comes first.
  std::size_t start = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (children[i].get() == control) start = i;
  }
  for (std::size_t step = 1; step <= count; ++step) {
    std::size_t index;
    if (start == count) {
      index = previous ? count - step : step - 1;
    } else {
      index = previous ? (start + count - step) % count : (start + step) % count;
    }
    Window& candidate = *children[index];
    if (&candidate != control && CanTakeTabStop(candidate)) return &candidate;
  }
  if (control != nullptr && start != count && CanTakeTabStop(*control)) {
    return control;
  }
  return nullptr;
}

short GetKeyState(int virtual_key) {
  if (virtual_key < 0 || virtual_key >= static_cast<int>(kVirtualKeyCount)) {
    return 0;
  }
  return State().keys_down[virtual_key] ? std::numeric_limits<short>::min()
                                        : short{0};
}

void SetKeyDown(int virtual_key, bool down) {
  if (virtual_key < 0 || virtual_key >= static_cast<int>(kVirtualKeyCount)) {
    return;
  }
  State().keys_down[virtual_key] = down;
}

std::string GetClipboardText() { return State().clipboard; }

void SetClipboardText(std::string text) { State().clipboard = std::move(text); }

bool FillRect(HDC device, const RECT&, HBRUSH brush) {
  if (!IsWindow(device) || brush == nullptr) return false;
  WindowAccess::Of(device).background_fill_ = static_cast<long>(brush->color);
  return true;
}

HDC GetDC(HWND window) { return IsWindow(window) ? window : nullptr; }

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
