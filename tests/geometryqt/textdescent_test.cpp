// The Qt surface measures the part of its font's cell below the base line:
// a letter with a tail, drawn with its cell's top at row 0, reaches below
// the base line into that part and no further than the cell.
#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/qt/qtcanvas.h"

namespace sulka {
namespace {

TEST(QtTextDescentTest, TheTailOfGStaysInTheMeasuredDescent) {
  for (int32_t size : {10, 20, 40}) {
    SCOPED_TRACE(size);
    TQtBitmap picture(200, 120);
    ASSERT_FALSE(picture.IsNull());
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t i = 0; i < picture.RowBytes(); ++i) picture.ScanLine(y)[i] = 0xFF;
    TCanvas& c = picture.Canvas();
    c.Font.Size = size;
    c.Font.Color = 0;
    auto* measured = dynamic_cast<ITextDescent*>(&c);
    ASSERT_NE(measured, nullptr);
    const int32_t height = c.TextHeight("g");
    const int32_t descent = measured->TextDescent("g");
    ASSERT_GT(descent, 0);
    ASSERT_LT(descent, height / 2);
    c.SetBrush(0xFFFFFF, true);
    c.TextOut(0, 0, "g");
    int32_t lowest = -1;
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width(); ++x)
        if (c.GetPixel(x, y) != 0xFFFFFF) lowest = y;
    EXPECT_GE(lowest, height - descent);
    EXPECT_LT(lowest, height);
  }
}

}  // namespace
}  // namespace sulka
