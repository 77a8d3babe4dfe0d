/*
 * Default drawing built on a canvas's own primitives: ellipses and ring sets end in Polygon, open
 * lines in MoveTo and LineTo. Bitmaps come from the factory registered as a service.
 */
#include "geometry/canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sulka {

void TCanvas::Ellipse(const TPixelRect& rect) {
  // Right and bottom lie outside, so the last pixel is one less: {5, 5, 16, 16} gives width 10,
  // radius 5, centre 10.
  const double width = static_cast<double>(rect.Right) - rect.Left - 1;
  const double height = static_cast<double>(rect.Bottom) - rect.Top - 1;
  if (width < 1 || height < 1) return;
  const double rx = width / 2, ry = height / 2;
  const double cx = rect.Left + rx, cy = rect.Top + ry;
  // Edges of about a pixel, so that the corners of the polygon stay on the
  // curve; a multiple of eight of them keeps the outline as symmetric as
  // the pixels allow.
  const double around = 3.14159265358979323846 * (rx + ry);
  // Radii of 5 give 31.4 around, hence 32 points; the clamp keeps n between 8 and 8192.
  const int n = 8 * static_cast<int>(std::ceil(std::clamp(around, 8.0, 8192.0) / 8));
  std::vector<TPixelPoint> points;
  points.reserve(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double a = 2 * 3.14159265358979323846 * k / n;
    const TPixelPoint p{static_cast<int32_t>(std::lround(cx + rx * std::cos(a))),
                        static_cast<int32_t>(std::lround(cy + ry * std::sin(a)))};
    // Neighbouring angles can round to one pixel, which would give zero-length edges.
    if (points.empty() || points.back().X != p.X || points.back().Y != p.Y) points.push_back(p);
  }
  while (points.size() > 1 && points.back().X == points.front().X && points.back().Y == points.front().Y)
    points.pop_back();
  if (points.size() >= 3) Polygon(points.data(), points.size());
}

void TCanvas::Polyline(const TPixelPoint* points, size_t count) {
  if (!points || count == 0) return;
  MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < count; ++i) LineTo(points[i].X, points[i].Y);
}

bool TCanvas::PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) {
  if (!points || !counts) return false;
  for (size_t r = 0; r < rings; ++r) {
    // A negative count would turn into a huge size_t; rings before it are already drawn.
    if (counts[r] < 0) return false;
    Polygon(points, static_cast<size_t>(counts[r]));
    points += counts[r];
  }
  return true;
}

std::unique_ptr<TBitmap> CreateBitmap(int32_t width, int32_t height) {
  BitmapFactory factory = Services().Get<BitmapFactoryService>();
  // The factory is called only with positive sizes.
  if (!factory || width <= 0 || height <= 0) return nullptr;
  return factory(width, height);
}

}  // namespace sulka
