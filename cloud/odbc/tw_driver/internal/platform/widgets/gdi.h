// Fonts, brushes and icons of the headless widget layer.
//
// Nothing is drawn, so these objects only record what a window asked for:
// the font a control was given, the colour a background was filled with,
// the icon file a window shows. Objects live until `DeleteObject`; stock
// objects live for the process.
#ifndef TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_GDI_H_
#define TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_GDI_H_

#include <cstdint>
#include <string>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {

class Window;
using HDC = Window*;
using COLORREF = std::uint32_t;

inline constexpr COLORREF RGB(unsigned red, unsigned green, unsigned blue) {
  return static_cast<COLORREF>((red & 0xFFu) | ((green & 0xFFu) << 8) |
                               ((blue & 0xFFu) << 16));
}

// A logical font as the windows ask for it.
struct LOGFONT {
  int height = 0;  // negative: character height in logical units
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int char_set = 1;           // DEFAULT_CHARSET
  int out_precision = 8;      // OUT_OUTLINE_PRECIS
  int clip_precision = 0;     // CLIP_DEFAULT_PRECIS
  int quality = 5;            // CLEARTYPE_QUALITY
  int pitch_and_family = 32;  // FF_SWISS
  std::string face_name;
};

inline constexpr int FW_NORMAL = 400;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int OUT_OUTLINE_PRECIS = 8;
inline constexpr int CLIP_DEFAULT_PRECIS = 0;
inline constexpr int CLEARTYPE_QUALITY = 5;
inline constexpr int FF_SWISS = 32;

struct GdiObject {
  enum class Kind { kFont, kBrush, kIcon };
  Kind kind;
  LOGFONT font;          // kFont
  COLORREF color = 0;    // kBrush
  std::string path;      // kIcon: the file it was loaded from
  int width = 0, height = 0;  // kIcon
  bool stock = false;
};

using HGDIOBJ = const GdiObject*;
using HFONT = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HICON = HGDIOBJ;

HFONT CreateFontIndirect(const LOGFONT& font);
HBRUSH CreateSolidBrush(COLORREF color);
// WHITE_BRUSH; other indexes give null.
inline constexpr int WHITE_BRUSH = 0;
HBRUSH GetStockObject(int index);
// Frees an object made above; stock objects and null are ignored.
bool DeleteObject(HGDIOBJ object);
// Objects made above and not yet deleted (leak checks in tests).
std::size_t LiveGdiObjectCount();

// Loads an icon from a file: null unless the file can be read and holds an
// icon directory (reserved 0, type 1, at least one image, and the bytes for
// the entries it announces).
HICON LoadIconFile(const std::string& path, int width, int height);
bool DestroyIcon(HICON icon);

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel

#endif  // TW_CLOUD_ODBC_TW_DRIVER_INTERNAL_PLATFORM_WIDGETS_GDI_H_
