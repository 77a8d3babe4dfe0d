// Lines drawn with the pen in XOR mode on a picture: each pixel of the line
// is XOR-ed with the pen colour once, the end point is left out, and the
// same line drawn again gives the picture back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <functional>
#include <random>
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

// A picture of varied bytes, so that a pixel left wrong shows.
void Fill(TQtBitmap& b) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(i * 5 + y * 11);
}

// Every shape an overlay draws, in both exclusive modes, with solid and
// patterned pens of one and more pixels, at places picked at random (some
// past the picture's edges): drawn twice, the picture is back byte for
// byte, and drawn once it changed.
TEST(XorPenTest, AnyOverlayDrawnTwiceLeavesThePictureAsItWas) {
  using Draw = std::function<void(TCanvas&, std::mt19937&)>;
  auto coord = [](std::mt19937& r) { return std::uniform_int_distribution<int32_t>(-20, 100)(r); };
  auto points = [&](std::mt19937& r) {
    std::vector<TPixelPoint> p(static_cast<size_t>(std::uniform_int_distribution<int>(3, 9)(r)));
    for (TPixelPoint& q : p) q = {coord(r), coord(r)};
    return p;
  };
  auto box = [&](std::mt19937& r) {
    const int32_t x = coord(r), y = coord(r);
    return TPixelRect{x, y, x + std::uniform_int_distribution<int32_t>(3, 60)(r),
                      y + std::uniform_int_distribution<int32_t>(3, 60)(r)};
  };
  struct Shape {
    const char* name;
    Draw draw;
  };
  const Shape shapes[] = {
      {"lines", [&](TCanvas& c, std::mt19937& r) {
         c.MoveTo(coord(r), coord(r));
         for (int k = 0; k < 4; ++k) c.LineTo(coord(r), coord(r));
       }},
      {"polyline", [&](TCanvas& c, std::mt19937& r) {
         const auto p = points(r);
         c.Polyline(p.data(), p.size());
       }},
      {"polygon", [&](TCanvas& c, std::mt19937& r) {
         const auto p = points(r);
         c.Polygon(p.data(), p.size());
       }},
      {"rectangle", [&](TCanvas& c, std::mt19937& r) { c.Rectangle(box(r)); }},
      {"circle", [&](TCanvas& c, std::mt19937& r) {
         const int32_t x = coord(r), y = coord(r), radius = std::uniform_int_distribution<int32_t>(1, 40)(r);
         c.Ellipse({x - radius, y - radius, x + radius + 1, y + radius + 1});
       }},
      {"ellipse", [&](TCanvas& c, std::mt19937& r) { c.Ellipse(box(r)); }},
  };
  struct Pen {
    const char* name;
    TPenMode mode;
    TPenStyle style;
    int32_t width;
    bool clearBrush;
  };
  const Pen pens[] = {
      {"XOR", TPenMode::pmXor, TPenStyle::psSolid, 1, true},
      {"not-XOR", TPenMode::pmNotXor, TPenStyle::psSolid, 1, true},
      {"XOR dotted", TPenMode::pmXor, TPenStyle::psDot, 1, true},
      {"not-XOR dotted", TPenMode::pmNotXor, TPenStyle::psDot, 1, true},
      {"XOR dash-dot", TPenMode::pmXor, TPenStyle::psDashDot, 1, true},
      {"XOR three wide", TPenMode::pmXor, TPenStyle::psSolid, 3, true},
      {"not-XOR three wide dotted", TPenMode::pmNotXor, TPenStyle::psDot, 3, true},
      {"XOR hatched brush", TPenMode::pmXor, TPenStyle::psSolid, 1, false},
      {"not-XOR filled", TPenMode::pmNotXor, TPenStyle::psSolid, 2, false},
  };
  for (const Shape& shape : shapes)
    for (const Pen& pen : pens) {
      int changed = 0;
      for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(std::string(shape.name) + ", " + pen.name + ", seed " + std::to_string(seed));
        TQtBitmap picture(80, 60);
        ASSERT_FALSE(picture.IsNull());
        Fill(picture);
        const std::vector<uint8_t> before = Bytes(picture);
        TCanvas& c = picture.Canvas();
        c.SetPen(0x2080C0, pen.width);
        c.SetPenStyle(pen.style);
        c.SetPenMode(pen.mode);
        c.SetBrush(0x00FF00, pen.clearBrush);
        c.SetBrushStyle(pen.clearBrush ? TBrushStyle::bsClear : TBrushStyle::bsBDiagonal);
        std::mt19937 first(seed), second(seed);
        shape.draw(c, first);
        changed += Changed(picture, before);
        shape.draw(c, second);
        EXPECT_EQ(Bytes(picture), before);
      }
      // A shape wholly off the picture may change nothing; most do.
      EXPECT_GT(changed, 0) << shape.name << ", " << pen.name;
    }
}

// A black pen: XOR leaves the picture as it is, not-XOR inverts what it
// covers; a white pen the other way round.
TEST(XorPenTest, NotXorShowsABlackPen) {
  struct Row {
    const char* name;
    TPenMode mode;
    TColor pen;
    TColor on;  // the line's pixels on a picture of 0x306090
  };
  const Row rows[] = {
      {"black XOR shows nothing", TPenMode::pmXor, 0x000000, 0x306090},
      {"black not-XOR inverts", TPenMode::pmNotXor, 0x000000, 0xCF9F6F},
      {"white XOR inverts", TPenMode::pmXor, 0xFFFFFF, 0xCF9F6F},
      {"white not-XOR shows nothing", TPenMode::pmNotXor, 0xFFFFFF, 0x306090},
      {"a colour in not-XOR", TPenMode::pmNotXor, 0x0000FF, 0x30609F ^ 0xFFFF00 ^ 0xF},
  };
  for (const Row& row : rows)
    for (int32_t width : {1, 3}) {
      SCOPED_TRACE(std::string(row.name) + ", width " + std::to_string(width));
      TQtBitmap picture(32, 32);
      TCanvas& c = picture.Canvas();
      c.SetBrush(0x306090, false);
      c.FillRect({0, 0, 32, 32});
      c.SetPen(row.pen, width);
      c.SetPenMode(row.mode);
      c.MoveTo(2, 10);
      c.LineTo(30, 10);
      EXPECT_EQ(c.GetPixel(15, 10), row.on);
      EXPECT_EQ(c.GetPixel(15, 20), 0x306090);
    }
}

// A one-pixel dotted line in the exclusive modes: one pixel in three drawn,
// the pattern running on across the corners of a path (also when the pen
// is moved to the corner it stands at); wider dotted pens
// draw solid. An empty pen draws nothing.
TEST(XorPenTest, PatternedPensInTheExclusiveModes) {
  struct Row {
    const char* name;
    TPenStyle style;
    int32_t width;
    const char* row;  // pixels 0..11 of the line, x drawn
  };
  const Row rows[] = {
      {"dotted", TPenStyle::psDot, 1, "x..x..x..x.."},
      {"dashed", TPenStyle::psDash, 1, "xxxx..xxxx.."},
      {"dash-dot", TPenStyle::psDashDot, 1, "xxxx..x..xxx"},
      // Solid; at the inner corner the strands of both sides meet and the
      // pixel they share goes back.
      {"dotted three wide draws solid", TPenStyle::psDot, 3, "xxxxx.xxxxxx"},
      {"empty pen", TPenStyle::psClear, 1, "............"},
  };
  for (const Row& row : rows)
    for (TPenMode mode : {TPenMode::pmXor, TPenMode::pmNotXor})
      for (bool moveAtCorner : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (mode == TPenMode::pmXor ? ", XOR" : ", not-XOR") +
                     (moveAtCorner ? ", moved to the corner" : ""));
        TQtBitmap picture(16, 16);
        TCanvas& c = picture.Canvas();
        c.SetBrush(0xFFFFFF, false);
        c.FillRect({0, 0, 16, 16});
        c.SetPen(mode == TPenMode::pmXor ? 0xFFFFFF : 0x000000, row.width);
        c.SetPenStyle(row.style);
        c.SetPenMode(mode);
        // Along row 5 to x = 6, then down: the pattern goes on at the corner.
        c.MoveTo(0, 5);
        c.LineTo(6, 5);
        if (moveAtCorner) c.MoveTo(6, 5);  // as the devices do before each piece
        c.LineTo(6, 11);
        std::string drawn;
        for (int32_t i = 0; i < 12; ++i) {
          const int32_t x = i <= 6 ? i : 6, y = i <= 6 ? 5 : 5 + (i - 6);
          drawn += c.GetPixel(x, y) == 0 ? 'x' : '.';
        }
        EXPECT_EQ(drawn, row.row);
      }
}

// A path of a wider pen in the exclusive modes covers the squares of the
// pen's width about every point of it, each pixel once: no hole where the
// sides meet, as drawing the sides one by one leaves.
TEST(XorPenTest, WidePathsHaveNoHolesAtTheirCorners) {
  const TPixelPoint path[] = {{0, 5}, {6, 5}, {6, 11}};
  for (TPenMode mode : {TPenMode::pmXor, TPenMode::pmNotXor}) {
    SCOPED_TRACE(mode == TPenMode::pmXor ? "XOR" : "not-XOR");
    TQtBitmap picture(16, 16);
    TCanvas& c = picture.Canvas();
    c.SetBrush(0xFFFFFF, false);
    c.FillRect({0, 0, 16, 16});
    c.SetPen(mode == TPenMode::pmXor ? 0xFFFFFF : 0x000000, 3);
    c.SetPenMode(mode);
    c.Polyline(path, 3);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const bool along = (y >= 4 && y <= 6 && x <= 7) || (x >= 5 && x <= 7 && y >= 4 && y <= 12);
        EXPECT_EQ(c.GetPixel(x, y) == 0, along) << x << "," << y;
      }
  }
}

// The outline of a circle on a picture: every pixel at the radius from the
// centre (within the pixels' rounding), and the four extreme pixels set.
TEST(XorPenTest, CirclesAreRoundAndHaveTheirRadius) {
  for (int32_t radius : {2, 5, 12, 30}) {
    SCOPED_TRACE(radius);
    TQtBitmap picture(80, 80);
    TCanvas& c = picture.Canvas();
    c.SetBrush(0xFFFFFF, false);
    c.FillRect({0, 0, 80, 80});
    c.SetPen(0xFFFFFF, 1);
    c.SetPenMode(TPenMode::pmXor);
    c.SetBrush(0, true);
    const int32_t x = 40, y = 40;
    c.Ellipse({x - radius, y - radius, x + radius + 1, y + radius + 1});
    int drawn = 0;
    for (int32_t py = 0; py < 80; ++py)
      for (int32_t px = 0; px < 80; ++px)
        if (c.GetPixel(px, py) == 0) {
          ++drawn;
          const double d = std::hypot(px - x, py - y);
          EXPECT_NEAR(d, radius, 0.75) << px << "," << py;
        }
    EXPECT_GT(drawn, 4 * radius);
    for (const TPixelPoint p : {TPixelPoint{x + radius, y}, {x - radius, y}, {x, y + radius}, {x, y - radius}})
      EXPECT_EQ(c.GetPixel(p.X, p.Y), 0) << p.X << "," << p.Y;
  }
}

}  // namespace
}  // namespace sulka
