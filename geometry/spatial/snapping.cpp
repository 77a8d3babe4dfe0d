#include "geometry/spatial/snapping.h"

#include <algorithm>
#include <cmath>
#include <span>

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

// The line's vertices: its own store, or a copy of the vertex elements of
// a line that keeps them as children.
std::span<const TPointRec> PointsOf(TPolyLineElement* line, std::span<const TPointRec> pts,
                                    std::vector<TPointRec>& chain) {
  if (pts.empty() && line->GetCoordsCount() > 0) {
    line->GetPoints(chain);
    pts = chain;
  }
  return pts;
}

// How far outside a segment's box its perpendicular foot may fall and still
// count as inside it: the foot is computed, and rounds.
constexpr double kFootSlack = 1e-4;

}  // namespace

void TLineSnapper::Collect(double x, double y, double margin) {
  const double d = options.distance;
  candidates_.clear();
  lines_.clear();
  for (TQTree* tree : {tree_, second_}) {
    if (!tree) continue;
    tree->CandidatesInWindow(x - d, y - d, x + d, y + d, margin, found_);
    // The candidates lie all over memory: each is asked for a few ahead of
    // its turn, and its vertices as soon as they are known, instead of
    // waiting for one after another.
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < found_.size(); ++i) {
      if (i + kAhead < found_.size()) {
        const char* next = reinterpret_cast<const char*>(found_[i + kAhead]);
        for (size_t at = 0; at < 256; at += 64) __builtin_prefetch(next + at);
      }
      TElement* e = found_[i];
      TPolyLineElement* line = LineOf(e);
      if (!line) continue;
      const std::span<const TPointRec> pts = line->Points();
      if (!pts.empty()) {
        __builtin_prefetch(pts.data());
        __builtin_prefetch(reinterpret_cast<const char*>(pts.data() + pts.size()) - 1);
      }
      candidates_.push_back({line, e, pts});
      lines_.push_back(line);
    }
  }
  found_.clear();
}

LineSnap TLineSnapper::Snap(double x, double y) {
  return options.vertexFirst ? SnapVertexFirst(x, y) : SnapNearest(x, y);
}

LineSnap TLineSnapper::SnapNearest(double x, double y) {
  LineSnap best;
  const double d = options.distance;
  candidates_.clear();
  lines_.clear();
  if (!(d >= 0) || (!options.toVertices && !options.toBody)) return best;
  Collect(x, y, 0);
  // A candidate replaces the best one only when strictly nearer, or as
  // near and a vertex against a segment point.
  auto offer = [&](double cx, double cy, int vertex, TPolyLineElement* line, TElement* e) {
    const double dist = std::hypot(cx - x, cy - y);
    if (dist > d) return;
    const bool atVertex = vertex >= 0;
    if (best.snapped && (dist > best.distance || (dist == best.distance && (best.atVertex || !atVertex)))) return;
    best.snapped = true;
    best.x = cx;
    best.y = cy;
    best.distance = dist;
    best.line = line;
    best.element = e;
    best.atVertex = atVertex;
    best.vertex = vertex;
  };
  for (const Candidate& c : candidates_) {
    if (tabu_ && (c.element == tabu_ || c.line == tabu_)) continue;
    const std::span<const TPointRec> pts = PointsOf(c.line, c.points, chain_);
    if (options.toVertices)
      for (size_t i = 0; i < pts.size(); ++i) offer(pts[i].X, pts[i].Y, static_cast<int>(i), c.line, c.element);
    if (options.toBody)
      for (size_t i = 1; i < pts.size(); ++i) {
        double fx = 0, fy = 0;
        NearestOnSegment(pts[i - 1], pts[i], x, y, fx, fy);
        offer(fx, fy, -1, c.line, c.element);
      }
  }
  return best;
}

// Vertices and segments are weighed in one sweep over the candidates, each
// kind keeping its own best; a vertex found ends the weighing of segments,
// which could no longer win.
LineSnap TLineSnapper::SnapVertexFirst(double x, double y) {
  LineSnap vertexSnap, segmentSnap;
  const double d = options.distance;
  candidates_.clear();
  lines_.clear();
  if (!std::isfinite(d) || d < 0 || !std::isfinite(x) || !std::isfinite(y)) return vertexSnap;
  Collect(x, y, 1.0);
  const double loX = x - d, hiX = x + d, loY = y - d, hiY = y + d;
  // Only a strictly nearer point replaces the one taken: of two as near
  // the first found stays.
  double vertexBest = 2 * d, segmentBest = 2 * d;
  for (const Candidate& c : candidates_) {
    if (tabu_ && (c.element == tabu_ || c.line == tabu_)) continue;
    const std::span<const TPointRec> pts = PointsOf(c.line, c.points, chain_);
    if (options.toVertices)
      for (size_t i = 0; i < pts.size(); ++i) {
        const double dx = pts[i].X - x, dy = pts[i].Y - y;
        if (std::fabs(dx) > d || std::fabs(dy) > d) continue;
        const double dist = std::sqrt(dx * dx + dy * dy);
        if (dist > d || !(dist < vertexBest)) continue;
        vertexBest = dist;
        vertexSnap = {true, pts[i].X, pts[i].Y, dist, c.line, c.element, true, static_cast<int>(i)};
      }
    if (!options.toBody || vertexSnap.snapped) continue;
    for (size_t i = 1; i < pts.size(); ++i) {
      const TPointRec& a = pts[i - 1];
      const TPointRec& b = pts[i];
      const double minX = std::min(a.X, b.X), maxX = std::max(a.X, b.X);
      const double minY = std::min(a.Y, b.Y), maxY = std::max(a.Y, b.Y);
      if (maxX < loX || minX > hiX || maxY < loY || minY > hiY) continue;
      const double sx = b.X - a.X, sy = b.Y - a.Y;
      const double len2 = sx * sx + sy * sy;
      // A segment of no length has no perpendicular; its ends are vertices.
      if (!(len2 > 0)) continue;
      const double t = ((x - a.X) * sx + (y - a.Y) * sy) / len2;
      const double fx = a.X + t * sx, fy = a.Y + t * sy;
      if (fx < minX - kFootSlack || fx > maxX + kFootSlack || fy < minY - kFootSlack || fy > maxY + kFootSlack)
        continue;
      const double dist = std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y));
      if (dist > d || !(dist < segmentBest)) continue;
      segmentBest = dist;
      segmentSnap = {true, fx, fy, dist, c.line, c.element, false, -1};
    }
  }
  return vertexSnap.snapped ? vertexSnap : segmentSnap;
}

}  // namespace sulka
