/*
 * Feeds LoadIconFile small handmade byte strings, then checks that fonts and brushes record their
 * settings and that the live object count returns to its start after deletion.
 */
#include "cloud/odbc/tw_driver/internal/platform/widgets/gdi.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/driver/scoped_temp_dir.h"

namespace korvel {
namespace cloud {
namespace odbc_tw_driver_internal {
namespace widgets {
namespace {

struct IconCase {
  const char* name;
  std::string bytes;  // empty: no file
  bool loads;
};

class IconFileTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconFileTest, LoadsOnlyReadableIconFiles) {
  testing::ScopedTempDir dir("gdi_test_");
  const std::string path = dir.path() + "/tw.ico";
  // With no bytes the file is not created, so that case tests a missing path, not an empty file.
  if (!GetParam().bytes.empty()) {
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
  }
  HICON icon = LoadIconFile(path, 32, 32);
  EXPECT_EQ(icon != nullptr, GetParam().loads);
  if (icon != nullptr) {
    EXPECT_EQ(icon->path, path);
    EXPECT_EQ(icon->width, 32);
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

// `count` is what the header announces and `entries` is what follows it, so the two can disagree.
// IconBytes(1, 2, 1) has 22 bytes where 38 are needed. Only the low bytes are filled in, so type
// and count must stay below 256.
std::string IconBytes(unsigned type, unsigned count, std::size_t entries) {
  std::string bytes = {'\0', '\0', static_cast<char>(type), '\0',
                       static_cast<char>(count), '\0'};
  bytes.append(entries * 16, '\x01');
  return bytes;
}

// The refused files fail at different checks: the type, the image count, the size, and for the
// text the first two bytes, which are not zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconFileTest,
    ::testing::Values(IconCase{"Icon", IconBytes(1, 1, 1), true},
                      IconCase{"Missing", "", false},
                      IconCase{"Cursor", IconBytes(2, 1, 1), false},
                      IconCase{"NoImages", IconBytes(1, 0, 0), false},
                      IconCase{"Truncated", IconBytes(1, 2, 1), false},
                      IconCase{"Text", "not an icon", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiTest, ObjectsRecordWhatWasAskedAndAreFreedOnce) {
  // Counts are compared with this start value because the store is shared by the whole process.
  const std::size_t before = LiveGdiObjectCount();
  LOGFONT recipe;
  recipe.height = -10;
  recipe.face_name = "Inter";
  HFONT font = CreateFontIndirect(recipe);
  HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
  EXPECT_EQ(font->font.face_name, "Inter");
  EXPECT_EQ(brush->color, 0xF0F0F0u);
  EXPECT_EQ(LiveGdiObjectCount(), before + 2);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetStockObject(WHITE_BRUSH)->color, RGB(255, 255, 255));
  EXPECT_EQ(LiveGdiObjectCount(), before);
}

}  // namespace
}  // namespace widgets
}  // namespace odbc_tw_driver_internal
}  // namespace cloud
}  // namespace korvel
