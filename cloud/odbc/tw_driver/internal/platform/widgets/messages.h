// Message and key codes of the headless widget layer.
//
// The setup windows and their control procedures are written in the shape
// of Win32 window procedures; these are the codes they dispatch on, with the
// values Win32 gives them so that code and logs read the same.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGES_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGES_H_

#include <cstdint>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

// Window messages.
inline constexpr UINT WM_SETTEXT = 0x000C;   // lParam: const char* (UTF-8)
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_KEYDOWN = 0x0100;   // wParam: virtual key
inline constexpr UINT WM_CHAR = 0x0102;      // wParam: character (a byte)
inline constexpr UINT WM_COMMAND = 0x0111;   // wParam: control id
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;

// Virtual keys.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_ESCAPE = 0x1B;

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_MESSAGES_H_
