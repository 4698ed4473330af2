// The calling thread's message queue.
//
// Posted messages wait in a per-thread queue until a message loop takes
// them; `GetMessage` answers 0 for WM_QUIT. When the queue is empty it lets
// the display do its idle work (in tests: the next scripted user action)
// and answers 0 when nothing arrives, so a loop never blocks the thread:
// without a display an empty queue ends every loop at once.
//
//   MSG msg;
//   while (GetMessage(&msg) > 0) {
//     if (!IsDialogMessage(dialog, &msg)) {
//       TranslateMessage(&msg);
//       DispatchMessage(&msg);
//     }
//   }
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGE_QUEUE_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGE_QUEUE_H_

#include <cstddef>

#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

struct MSG {
  HWND hwnd = nullptr;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Queues a message for this thread (a null window makes a thread message).
bool PostMessage(HWND window, UINT message, WPARAM w_param, LPARAM l_param);
// Queues WM_QUIT with the exit code in wParam.
void PostQuitMessage(int exit_code);
// 1 with the next message, 0 with WM_QUIT or when nothing came (see above).
int GetMessage(MSG* message);
// Nothing to translate: typed characters arrive as WM_CHAR already.
bool TranslateMessage(const MSG* message);
// Sends the message to its window; messages for a window that no longer
// exists, and thread messages, are dropped.
LRESULT DispatchMessage(const MSG* message);
// Tab and Shift+Tab key-downs for a window inside `dialog` move the focus
// to the next or previous tab stop and count as handled; everything else is
// left to the caller.
bool IsDialogMessage(HWND dialog, MSG* message);
// Messages waiting for this thread.
std::size_t PendingMessageCount();
// Drops every waiting message.
void ClearMessageQueue();

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGE_QUEUE_H_
