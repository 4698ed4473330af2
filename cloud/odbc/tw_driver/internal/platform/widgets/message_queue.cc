/*
 * Holds a first-in, first-out queue for each thread and the steps a message loop runs on it.
 * GetMessage takes the front message, letting the display work while the queue is empty; the loop
 * then offers it to IsDialogMessage and passes what is left to DispatchMessage. A quit message
 * waits its turn in the same queue.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/message_queue.h"

#include <deque>

#include "cloud/odbc/tw_driver/internal/platform/widgets/display.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

std::deque<MSG>& Queue() {
  // One queue per thread needs no lock, and a post reaches only loops on the posting thread.
  thread_local std::deque<MSG> queue;
  return queue;
}

bool IsInside(HWND window, HWND dialog) {
  for (HWND w = window; w != nullptr; w = w->parent()) {
    if (w == dialog) return true;
  }
  return false;
}

}  // namespace

bool PostMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  Queue().push_back(MSG{window, message, w_param, l_param});
  return true;
}

void PostQuitMessage(int exit_code) {
  Queue().push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0});
}

int GetMessage(MSG* message) {
  std::deque<MSG>& queue = Queue();
  while (queue.empty()) {
    Display* display = GetDisplay();
    if (display == nullptr || !display->Idle()) {
      // Idle may post something and still return false, so the queue is looked at again before
      // giving up.
      if (queue.empty()) return 0;
    }
  }
  MSG next = queue.front();
  queue.pop_front();
  // WM_QUIT is copied out too, so the caller can read the exit code although the answer is 0.
  if (message != nullptr) *message = next;
  return next.message == WM_QUIT ? 0 : 1;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr || !IsWindow(message->hwnd)) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam,
                     message->lParam);
}

bool IsDialogMessage(HWND dialog, MSG* message) {
  if (message == nullptr || !IsWindow(dialog) ||
      message->message != WM_KEYDOWN ||
      message->wParam != static_cast<WPARAM>(VK_TAB) ||
      !IsInside(message->hwnd, dialog)) {
    return false;
  }
  HWND control = message->hwnd;
  // The edit part of a combo box moves as its combo box.
  if (control != nullptr && control->edit_combo() != nullptr) {
    control = control->edit_combo();
  }
  // A negative key state means the key is held down.
  const bool previous = GetKeyState(VK_SHIFT) < 0;
  HWND next = GetNextDlgTabItem(dialog, control == dialog ? nullptr : control,
                                previous);
  if (next != nullptr) SetFocus(next);
  // Tab counts as handled even when there is no stop to move to.
  return true;
}

std::size_t PendingMessageCount() { return Queue().size(); }

void ClearMessageQueue() { Queue().clear(); }

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
