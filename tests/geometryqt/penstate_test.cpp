// The canvas keeps the pen and brush the painter was last given and gives
// fills whose outline is set pixel by pixel no pen at all. A run of shapes
// mixing those fills with strokes the painter draws must give the picture
// that the same shapes give when every shape starts from a painter given
// its pen and brush anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <QImage>
#include <QPainter>

#include "geometry/qt/qtcanvas.h"

namespace sulka {
namespace {

struct Step {
  const char* name;
  std::function<void(TCanvas&)> draw;
};

std::vector<Step> Steps() {
  static const TPixelPoint kTriangle[] = {{4, 4}, {40, 8}, {12, 36}};
  static const TPixelPoint kSquare[] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}};
  static const TPixelPoint kRingAndHole[] = {{30, 5}, {75, 5}, {75, 45}, {30, 45}, {40, 15}, {60, 15}, {60, 35}, {40, 35}};
  static const int32_t kRingCounts[] = {4, 4};
  static const TPixelPoint kZigzag[] = {{2, 70}, {20, 50}, {38, 72}, {56, 52}, {74, 74}};
  return {
      {"a thin outline round a solid fill",
       [](TCanvas& c) {
         c.SetPen(0x0000FF, 1);
         c.SetBrush(0x00FF00, false);
         c.Polygon(kTriangle, 3);
       }},
      {"a wide line the painter strokes",
       [](TCanvas& c) {
         c.SetPen(0xFF0000, 3);
         c.Polyline(kZigzag, 5);
       }},
      {"a dashed outline without a fill",
       [](TCanvas& c) {
         c.SetPen(0x000000, 1);
         c.SetPenStyle(TPenStyle::psDash);
         c.SetBrush(0, true);
         c.Polygon(kSquare, 4);
         c.SetPenStyle(TPenStyle::psSolid);
       }},
      {"a hatched fill with a hole and a thin outline",
       [](TCanvas& c) {
         c.SetPen(0x00FFFF, 1);
         c.SetBrush(0x808000, false);
         c.SetBrushStyle(TBrushStyle::bsCross);
         c.PolyPolygon(kRingAndHole, kRingCounts, 2);
         c.SetBrushStyle(TBrushStyle::bsSolid);
       }},
      {"a rectangle with a pen of two pixels",
       [](TCanvas& c) {
         c.SetPen(0x4080C0, 2);
         c.SetBrush(0xC08040, false);
         c.Rectangle({50, 50, 70, 66});
       }},
      {"a wide exclusive outline round a fill",
       [](TCanvas& c) {
         c.SetPenMode(TPenMode::pmXor);
         c.SetPen(0xFFFFFF, 3);
         c.SetBrush(0x202020, false);
         c.Polygon(kSquare, 4);
         c.SetPenMode(TPenMode::pmCopy);
       }},
      {"a rectangle the painter outlines with the thin pen the next fill takes",
       [](TCanvas& c) {
         c.SetPen(0x800080, 1);
         c.SetBrush(0, true);
         c.Rectangle({60, 2, 78, 18});
       }},
      {"a thin outline round a fill again",
       [](TCanvas& c) {
         c.SetPen(0x800080, 1);
         c.SetBrush(0x008080, false);
         c.Polygon(kSquare, 4);
       }},
      {"a rectangle the painter outlines with the pen of the fill before it",
       [](TCanvas& c) {
         c.SetBrush(0, true);
         c.Rectangle({10, 10, 30, 30});
       }},
      {"an ellipse with a wide pen",
       [](TCanvas& c) {
         c.SetPen(0x102030, 4);
         c.SetBrush(0xF0E0D0, false);
         c.Ellipse({8, 40, 40, 70});
       }},
  };
}

QImage White() {
  QImage image(80, 80, QImage::Format_RGB888);
  image.fill(Qt::white);
  return image;
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 3) != 0) return false;
  return true;
}

TEST(PenStateTest, KeptPenAndBrushDrawAsPenAndBrushGivenAnew) {
  const std::vector<Step> steps = Steps();
  // Each prefix of the run, so that a wrong pen shows at the step that took it.
  for (size_t upTo = 1; upTo <= steps.size(); ++upTo) {
    SCOPED_TRACE(steps[upTo - 1].name);
    QImage kept = White(), anew = White();
    {
      QPainter painter(&kept);
      TQtCanvas canvas;
      canvas.Attach(&painter);
      for (size_t i = 0; i < upTo; ++i) steps[i].draw(canvas);
      canvas.Attach(nullptr);
    }
    {
      QPainter painter(&anew);
      TQtCanvas canvas;
      for (size_t i = 0; i < upTo; ++i) {
        // Attaching forgets what the painter was given and gives it again.
        canvas.Attach(&painter);
        steps[i].draw(canvas);
      }
      canvas.Attach(nullptr);
    }
    EXPECT_TRUE(SamePixels(kept, anew));
    EXPECT_FALSE(SamePixels(kept, White())) << "the run drew nothing";
  }
}

}  // namespace
}  // namespace sulka
