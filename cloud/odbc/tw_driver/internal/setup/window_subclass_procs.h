// Control procedures that the setup windows stack over their controls.
//
// `ReadOnlyEditSubclassProc` makes an edit control read-only while keeping
// it selectable and copyable. `DialogKeySubclassProc` gives a control the
// dialog keys: Escape closes its parent window, Tab and Shift+Tab move the
// focus through the parent's tab order. Both are installed with
// `SetWindowSubclass` and pass every other message on.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_WINDOW_SUBCLASS_PROCS_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_WINDOW_SUBCLASS_PROCS_H_

#include "cloud/odbc/tw_driver/internal/platform/widgets/window.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {

// Swallows WM_CHAR, WM_CUT and WM_PASTE (returns 0); the rest goes to
// DefSubclassProc.
widgets::LRESULT ReadOnlyEditSubclassProc(widgets::HWND window,
                                          widgets::UINT message,
                                          widgets::WPARAM w_param,
                                          widgets::LPARAM l_param,
                                          widgets::UINT_PTR subclass_id,
                                          widgets::DWORD_PTR reference_data);

// WM_KEYDOWN with VK_ESCAPE sends WM_CLOSE to the parent; with VK_TAB moves
// the focus to the parent's next tab stop (the previous one while Shift is
// down), when there is one. Both return 0; the rest goes to
// DefSubclassProc.
widgets::LRESULT DialogKeySubclassProc(widgets::HWND window,
                                       widgets::UINT message,
                                       widgets::WPARAM w_param,
                                       widgets::LPARAM l_param,
                                       widgets::UINT_PTR subclass_id,
                                       widgets::DWORD_PTR reference_data);

}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_WINDOW_SUBCLASS_PROCS_H_
