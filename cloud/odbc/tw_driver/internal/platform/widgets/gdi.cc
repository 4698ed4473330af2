/*
 * Keeps fonts, brushes and icons as heap records that hold what was asked for. Each creator fills
 * a GdiObject and hands it to Keep, which enters it in a process-wide set; DeleteObject takes it
 * out again and frees it. The size of the set is therefore the number of objects still to be
 * deleted. The stock brush stays outside the set.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/gdi.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

struct GdiStore {
  std::mutex mu;
  std::set<const GdiObject*> live;
};

GdiStore& Store() {
  // Not freed at exit, so objects can still be deleted while other statics are being destroyed.
  static auto* const store = new GdiStore;
  return *store;
}

HGDIOBJ Keep(std::unique_ptr<GdiObject> object) {
  GdiStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mu);
  // Ownership leaves the unique_ptr here; from now on the object lives until DeleteObject or
  // DestroyIcon is called with this pointer.
  const GdiObject* raw = object.release();
  store.live.insert(raw);
  return raw;
}

unsigned ReadLittle16(const std::string& bytes, std::size_t offset) {
  // The casts to unsigned char stop bytes of 0x80 and above from being sign-extended over the
  // other half. Bytes 02 01 give 0x0102, or 258. The caller must make sure that offset + 1 is in
  // range.
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1]))
          << 8);
}

// An ICO file: a 6-byte header (reserved 0, type 1, image count) and one
// 16-byte entry per image.
bool LooksLikeIcon(const std::string& bytes) {
  constexpr std::size_t kHeader = 6;
  constexpr std::size_t kEntry = 16;
  if (bytes.size() < kHeader) return false;
  if (ReadLittle16(bytes, 0) != 0 || ReadLittle16(bytes, 2) != 1) return false;
  const unsigned count = ReadLittle16(bytes, 4);
  // Two announced images need 6 + 16 * 2 = 38 bytes. Extra bytes are fine, since the image data
  // follows the entries.
  return count > 0 && bytes.size() >= kHeader + kEntry * count;
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT& font) {
  auto object = std::make_unique<GdiObject>();
  object->kind = GdiObject::Kind::kFont;
  object->font = font;
  return Keep(std::move(object));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto object = std::make_unique<GdiObject>();
  object->kind = GdiObject::Kind::kBrush;
  object->color = color;
  return Keep(std::move(object));
}

HBRUSH GetStockObject(int index) {
  if (index != WHITE_BRUSH) return nullptr;
  static const GdiObject* const white = [] {
    auto* object = new GdiObject;
    object->kind = GdiObject::Kind::kBrush;
    object->color = RGB(255, 255, 255);
    // This flag makes DeleteObject refuse the brush, which all callers share.
    object->stock = true;
    return object;
  }();
  return white;
}

bool DeleteObject(HGDIOBJ object) {
  if (object == nullptr || object->stock) return false;
  GdiStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mu);
  auto it = store.live.find(object);
  if (it == store.live.end()) return false;
  store.live.erase(it);
  delete object;
  return true;
}

std::size_t LiveGdiObjectCount() {
  GdiStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mu);
  return store.live.size();
}

HICON LoadIconFile(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  if (in.bad() || !LooksLikeIcon(bytes)) return nullptr;
  auto object = std::make_unique<GdiObject>();
  object->kind = GdiObject::Kind::kIcon;
  object->path = path;
  // The requested size is stored as given; the sizes in the file's entries are not read.
  object->width = width;
  object->height = height;
  return Keep(std::move(object));
}

bool DestroyIcon(HICON icon) { return DeleteObject(icon); }

}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
