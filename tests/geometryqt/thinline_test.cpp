// One-pixel lines drawn straight into a picture's bytes: a line whose ends
// lie far outside the picture (as far as pixel coordinates are clamped)
// still sets exactly the pixels of its course that fall on the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "geometry/qt/qtcanvas.h"

namespace sulka {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ThinLineTest, EndsAtTheClampedRangeDrawTheRightPixels) {
  struct Row {
    const char* name;
    int32_t x1, y1, x2, y2;
    int32_t (*yAt)(int32_t x);  // the line's row in each column of the picture
  };
  const Row rows[] = {
      {"diagonal across the whole range", kMin, kMin, kMax, kMax, [](int32_t x) { return x; }},
      {"half the slope, from the far corner", kMin, kMin / 2, kMax - 1, (kMax - 1) / 2,
       [](int32_t x) { return (x + 1) / 2; }},
      {"the same backwards", kMax - 1, (kMax - 1) / 2, kMin, kMin / 2, [](int32_t x) { return x / 2; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TQtBitmap picture(16, 16);
    ASSERT_FALSE(picture.IsNull());
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t i = 0; i < picture.RowBytes(); ++i) picture.ScanLine(y)[i] = 0xFF;
    TCanvas& c = picture.Canvas();
    c.SetPen(0x0000FF, 1);
    c.MoveTo(row.x1, row.y1);
    c.LineTo(row.x2, row.y2);
    for (int32_t x = 0; x < 16; ++x)
      for (int32_t y = 0; y < 16; ++y)
        EXPECT_EQ(c.GetPixel(x, y), y == row.yAt(x) ? 0x0000FF : 0xFFFFFF) << x << "," << y;
  }
}

}  // namespace
}  // namespace sulka
