#include "geometry/canvas.h"

namespace sulka {

void TCanvas::Polyline(const TPixelPoint* points, size_t count) {
  if (!points || count == 0) return;
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < count; ++i) LineTo(points[i].X, points[i].Y);
}

bool TCanvas::PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) {
  if (!points || !counts) return false;
  for (size_t r = 0; r < rings; ++r) {
    if (counts[r] < 0) return false;
    Polygon(points, static_cast<size_t>(counts[r]));
    points += counts[r];
  }
  return true;
}

std::unique_ptr<TBitmap> CreateBitmap(int32_t width, int32_t height) {
  BitmapFactory factory = Services().Get<BitmapFactoryService>();
  if (!factory || width <= 0 || height <= 0) return nullptr;
  return factory(width, height);
}

}  // namespace sulka
