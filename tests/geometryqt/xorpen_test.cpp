// Lines drawn with the pen in XOR mode on a picture: each pixel of the line
// is XOR-ed with the pen colour once, the end point is left out, and the
// same line drawn again gives the picture back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/qt/qtcanvas.h"

namespace sulka {
namespace {

std::vector<uint8_t> Bytes(TQtBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.RowBytes());
  return out;
}

// How many pixels differ from the saved picture.
int Changed(TQtBitmap& b, const std::vector<uint8_t>& before) {
  int n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      const uint8_t* q = before.data() + y * b.RowBytes() + 3 * x;
      n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
  return n;
}

TEST(XorPenTest, ALineDrawnTwiceLeavesThePictureAsItWas) {
  struct Row {
    const char* name;
    int32_t x1, y1, x2, y2, width;
    int changed;  // pixels the first drawing changes
  };
  const Row rows[] = {
      {"horizontal, end left out", 10, 10, 30, 10, 1, 20},
      {"vertical upwards", 20, 40, 20, 5, 1, 35},
      {"steep diagonal", 5, 5, 15, 45, 1, 40},
      {"three pixels wide", 10, 20, 50, 20, 3, 120},
      {"a point draws nothing", 12, 12, 12, 12, 3, 0},
      {"cut by the picture's edge", -20, 30, 20, 30, 1, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TQtBitmap picture(64, 48);
    ASSERT_FALSE(picture.IsNull());
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t i = 0; i < picture.RowBytes(); ++i) picture.ScanLine(y)[i] = static_cast<uint8_t>(i * 5 + y * 11);
    const std::vector<uint8_t> before = Bytes(picture);
    TCanvas& c = picture.Canvas();
    c.SetPen(0x008000, row.width);
    c.SetPenMode(TPenMode::pmXor);
    c.MoveTo(row.x1, row.y1);
    c.LineTo(row.x2, row.y2);
    EXPECT_EQ(Changed(picture, before), row.changed);
    c.MoveTo(row.x1, row.y1);
    c.LineTo(row.x2, row.y2);
    EXPECT_EQ(Bytes(picture), before);
  }
}

TEST(XorPenTest, CopyModeSetsThePenColour) {
  TQtBitmap picture(16, 16);
  TCanvas& c = picture.Canvas();
  c.SetPen(0x0000FF, 1);
  c.SetPenMode(TPenMode::pmXor);
  c.SetPenMode(TPenMode::pmCopy);
  c.MoveTo(0, 5);
  c.LineTo(10, 5);
  EXPECT_EQ(c.GetPixel(4, 5), 0x0000FF);
  EXPECT_EQ(c.GetPixel(10, 5), 0x0000FF);
}

}  // namespace
}  // namespace sulka
