#include "geometry/spatial/snapping.h"

#include <cmath>

#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

namespace {

TPolyLineElement* LineOf(TElement* e) {
  if (!e) return nullptr;
  if (auto* line = e->As<TPolyLineElement>()) return line;
  if (auto* feature = e->As<TGeometryElement>()) {
    TGeometry* g = feature->GetGeometry();
    return g ? g->As<TPolyLineElement>() : nullptr;
  }
  return nullptr;
}

// The point of the segment nearest to (x, y).
void NearestOnSegment(const TPointRec& a, const TPointRec& b, double x, double y, double& fx, double& fy) {
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - a.X) * dx + (y - a.Y) * dy) / len2 : 0;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  fx = a.X + t * dx;
  fy = a.Y + t * dy;
}

}  // namespace

LineSnap TLineSnapper::Snap(double x, double y) {
  LineSnap best;
  const double d = options.distance;
  if (!tree_ || !(d >= 0) || (!options.toVertices && !options.toBody)) return best;
  tree_->ElementsInWindow(x - d, y - d, x + d, y + d, 0, found_);
  std::vector<TPointRec> chain;
  // A candidate replaces the best one only when strictly nearer, or as
  // near and a vertex against a segment point.
  auto offer = [&](double cx, double cy, bool vertex, TPolyLineElement* line, TElement* e) {
    const double dist = std::hypot(cx - x, cy - y);
    if (dist > d) return;
    if (best.snapped && (dist > best.distance || (dist == best.distance && (best.atVertex || !vertex)))) return;
    best.snapped = true;
    best.x = cx;
    best.y = cy;
    best.distance = dist;
    best.line = line;
    best.element = e;
    best.atVertex = vertex;
  };
  for (TElement* e : found_) {
    TPolyLineElement* line = LineOf(e);
    if (!line || (tabu_ && (e == tabu_ || line == tabu_))) continue;
    std::span<const TPointRec> pts = line->Points();
    if (pts.empty() && line->GetCoordsCount() > 0) {
      line->GetPoints(chain);
      pts = chain;
    }
    if (options.toVertices)
      for (const TPointRec& p : pts) offer(p.X, p.Y, true, line, e);
    if (options.toBody)
      for (size_t i = 1; i < pts.size(); ++i) {
        double fx = 0, fy = 0;
        NearestOnSegment(pts[i - 1], pts[i], x, y, fx, fy);
        offer(fx, fy, false, line, e);
      }
  }
  found_.clear();
  return best;
}

}  // namespace sulka
