// Message, style and key codes of the headless widget layer.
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
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;

// WM_COMMAND carries the control id in the low word of wParam and the
// notification code in the high word; lParam is the control.
inline constexpr WPARAM MakeWParam(unsigned low, unsigned high) {
  return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline constexpr unsigned LoWord(WPARAM value) {
  return static_cast<unsigned>(value & 0xFFFFu);
}
inline constexpr unsigned HiWord(WPARAM value) {
  return static_cast<unsigned>((value >> 16) & 0xFFFFu);
}

// Window messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;    // lParam: const CREATESTRUCT*
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;   // lParam: const char* (UTF-8)
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;  // wParam: HDC
inline constexpr UINT WM_SETFONT = 0x0030;     // wParam: HFONT
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_SETICON = 0x0080;     // wParam: ICON_*, lParam: HICON
inline constexpr UINT WM_NCCREATE = 0x0081;  // lParam: const CREATESTRUCT*
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;   // wParam: virtual key
inline constexpr UINT WM_CHAR = 0x0102;      // wParam: character (a byte)
inline constexpr UINT WM_COMMAND = 0x0111;   // see MakeWParam
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;  // returns an HBRUSH
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_USER = 0x0400;

// Edit control messages and notifications.
inline constexpr UINT EM_SETREADONLY = 0x00CF;  // wParam: read-only flag
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;

// Button messages, states and notifications.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr UINT BN_CLICKED = 0;

// Combo box messages and notifications. CB_ERR marks "no item".
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_ADDSTRING = 0x0143;    // lParam: const char*
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;     // lParam: std::string*
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;     // wParam: index, -1 none
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;  // wParam: open flag
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;  // lParam: const char*
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_GETHORIZONTALEXTENT = 0x015D;
inline constexpr UINT CB_SETHORIZONTALEXTENT = 0x015E;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;

// The id of a combo box's edit part.
inline constexpr int kComboEditId = 1001;

// What a user does, posted by scripted input and carried out by the
// control's default procedure (a list item picked, a list opened).
inline constexpr UINT WM_TW_USER_SELECT = WM_USER + 0x700;  // wParam: index
inline constexpr UINT WM_TW_USER_OPEN_LIST = WM_USER + 0x701;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;

// WM_SETICON kinds.
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// Button styles (the low four bits are the kind).
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_FLAT = 0x8000;

// Combo box styles (the low two bits are the kind).
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;  // choose only
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;

// Static styles.
inline constexpr DWORD SS_NOTIFY = 0x0100;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;

// GetSystemMetrics indexes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// SetWindowLongPtr / GetWindowLongPtr index of the window's own word.
inline constexpr int GWLP_USERDATA = -21;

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
