/*
 * Supplies two stateless subclass procedures that consume chosen messages by returning 0 and hand
 * the rest to DefSubclassProc, so both can be stacked on one control.
 */
#include "cloud/odbc/tw_driver/internal/setup/window_subclass_procs.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

using widgets::HWND;
using widgets::LPARAM;
using widgets::LRESULT;
using widgets::UINT;
using widgets::WPARAM;

LRESULT ReadOnlyEditSubclassProc(HWND window, UINT message, WPARAM w_param,
                                 LPARAM l_param, widgets::UINT_PTR,
                                 widgets::DWORD_PTR) {
  switch (message) {
    // Backspace arrives as WM_CHAR too, so it is blocked here. WM_SETTEXT is not listed, so code
    // can still change the text.
    case widgets::WM_CHAR:
    case widgets::WM_CUT:
    case widgets::WM_PASTE:
      return 0;
    default:
      return widgets::DefSubclassProc(window, message, w_param, l_param);
  }
}

LRESULT DialogKeySubclassProc(HWND window, UINT message, WPARAM w_param,
                              LPARAM l_param, widgets::UINT_PTR,
                              widgets::DWORD_PTR) {
  if (message == widgets::WM_KEYDOWN) {
    if (w_param == static_cast<WPARAM>(widgets::VK_ESCAPE)) {
      // SendMessage returns after the parent has handled the close, which may have destroyed this
      // control; `window` is not used afterwards.
      widgets::SendMessage(widgets::GetParent(window), widgets::WM_CLOSE, 0, 0);
      return 0;
    }
    if (w_param == static_cast<WPARAM>(widgets::VK_TAB)) {
      // A held key sets the high bit, which makes the result negative.
      const bool previous = widgets::GetKeyState(widgets::VK_SHIFT) < 0;
      HWND next = widgets::GetNextDlgTabItem(widgets::GetParent(window), window,
                                             previous);
      if (next != nullptr) widgets::SetFocus(next);
      return 0;
    }
  }
  return widgets::DefSubclassProc(window, message, w_param, l_param);
}

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
