#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

#include <algorithm>
#include <array>
#include <limits>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

constexpr std::size_t kVirtualKeyCount = 256;

struct ThreadInputState {
  HWND focus = nullptr;
  std::array<bool, kVirtualKeyCount> keys_down{};
  std::string clipboard;
};

ThreadInputState& InputState() {
  thread_local ThreadInputState state;
  return state;
}

bool CanTakeTabStop(const Window& window) {
  return window.tab_stop() && window.enabled() && window.visible() &&
         !window.destroyed();
}

LRESULT DefEditProc(HWND window, UINT message, WPARAM w_param) {
  std::string text = window->text();
  switch (message) {
    case WM_CHAR:
      if (w_param == static_cast<WPARAM>(VK_BACK)) {
        if (!text.empty()) text.pop_back();
      } else {
        text.push_back(static_cast<char>(w_param));
      }
      window->set_text(std::move(text));
      return 0;
    case WM_CUT:
      SetClipboardText(text);
      window->set_text(std::string());
      return 0;
    case WM_COPY:
      SetClipboardText(text);
      return 0;
    case WM_PASTE:
      window->set_text(text + GetClipboardText());
      return 0;
    default:
      return 0;
  }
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
      kind_(kind),
      id_(id),
      text_(std::move(text)),
      tab_stop_(tab_stop),
      procedure_(procedure) {}

Window::~Window() {
  if (InputState().focus == this) InputState().focus = nullptr;
}

HWND Window::CreateChild(WindowKind kind, int id, std::string text,
                         bool tab_stop, WindowProc procedure) {
  children_.push_back(std::unique_ptr<Window>(
      new Window(this, kind, id, std::move(text), tab_stop, procedure)));
  return children_.back().get();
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

void Window::MarkDestroyed() {
  destroyed_ = true;
  if (InputState().focus == this) InputState().focus = nullptr;
  for (auto& child : children_) child->MarkDestroyed();
}

LRESULT SendMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  if (window == nullptr || window->destroyed()) return 0;
  return window->Dispatch(window->subclasses_.size(), message, w_param,
                          l_param);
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
  switch (message) {
    case WM_SETTEXT:
      window->set_text(l_param != 0 ? reinterpret_cast<const char*>(l_param)
                                    : "");
      return 1;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      break;
  }
  if (window->kind() == WindowKind::kEdit) {
    return DefEditProc(window, message, w_param);
  }
  return 0;
}

bool DestroyWindow(HWND window) {
  if (window == nullptr || window->destroyed()) return false;
  window->MarkDestroyed();
  return true;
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

HWND GetFocus() { return InputState().focus; }

HWND SetFocus(HWND window) {
  HWND previous = InputState().focus;
  if (window == nullptr || !window->destroyed()) InputState().focus = window;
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
  return InputState().keys_down[virtual_key] ? std::numeric_limits<short>::min()
                                             : short{0};
}

void SetKeyDown(int virtual_key, bool down) {
  if (virtual_key < 0 || virtual_key >= static_cast<int>(kVirtualKeyCount)) {
    return;
  }
  InputState().keys_down[virtual_key] = down;
}

std::string GetClipboardText() { return InputState().clipboard; }

void SetClipboardText(std::string text) {
  InputState().clipboard = std::move(text);
}

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
