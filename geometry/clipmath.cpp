#include "geometry/clipmath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "core/base/strutil.h"
#include "geometry/geomath.h"

namespace sulka::ClipMath {

namespace {

constexpr double kFar = 1e20;  // the far end of a ray, and "no crossing"
// How far off a segment's box GeoMath::PointOnSegment still looks at a point.
constexpr double kSegmentBoxTolerance = 1e-4;

int32_t RoundToInt32(double v) {
  const int64_t r = RoundHalfEven(v);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// --- Grid arithmetic, held inside +-2^52 (beyond which doubles hold no
// fractions anyway), so that sums of grid values cannot overflow ---

constexpr int64_t kGridLimit = int64_t{1} << 52;

int64_t Clamp(int64_t v) { return v > kGridLimit ? kGridLimit : v < -kGridLimit ? -kGridLimit : v; }

int64_t TruncToGrid(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(kGridLimit)) return kGridLimit;
  if (x <= -static_cast<double>(kGridLimit)) return -kGridLimit;
  return static_cast<int64_t>(std::trunc(x));
}

int64_t Mul(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? -kGridLimit : kGridLimit;
  return Clamp(r);
}

// --- Rings ---

// The vertices of a ring are its children that are coordinates. The class
// record is looked up once per walk, not once per vertex.
const TCoordinate* VertexOf(const TElement* e, const ElementClass& vertexClass) {
  return e && e->ClassType().InheritsFrom(vertexClass) ? static_cast<const TCoordinate*>(e) : nullptr;
}

// Walks the edges of a ring, the closing edge last: fn(ax, ay, bx, by)
// returns false to stop. Nothing is walked for fewer than three vertices.
// v0 receives the first vertex. Answers false when stopped.
template <class Fn>
bool ForEachEdge(const TEntity& ring, TPointRec& v0, Fn&& fn) {
  const ElementClass& vertexClass = TCoordinate::StaticClass();
  const auto& kids = ring.Children();
  size_t first = 0;
  while (first < kids.size() && !VertexOf(kids[first], vertexClass)) ++first;
  int found = 0;
  for (size_t i = first; i < kids.size() && found < 3; ++i)
    if (VertexOf(kids[i], vertexClass)) ++found;
  if (found < 3) return true;

  const TCoordinate* c0 = VertexOf(kids[first], vertexClass);
  v0 = {c0->GetX(), c0->GetY()};
  double ax = v0.X, ay = v0.Y;
  for (size_t i = first + 1; i < kids.size(); ++i) {
    const TCoordinate* c = VertexOf(kids[i], vertexClass);
    if (!c) continue;
    const double bx = c->GetX(), by = c->GetY();
    if (!fn(ax, ay, bx, by)) return false;
    ax = bx;
    ay = by;
  }
  return fn(ax, ay, v0.X, v0.Y);
}

// The same walk over plain point records.
template <class Fn>
bool ForEachEdge(std::span<const TPointRec> ring, TPointRec& v0, Fn&& fn) {
  if (ring.size() < 3) return true;
  v0 = ring[0];
  for (size_t i = 1; i < ring.size(); ++i)
    if (!fn(ring[i - 1].X, ring[i - 1].Y, ring[i].X, ring[i].Y)) return false;
  return fn(ring.back().X, ring.back().Y, v0.X, v0.Y);
}

bool RayHitsEdge(double x, double y, double farX, double ax, double ay, double bx, double by, double& cx) {
  double cy = 0;
  bool parallel = false, inRay = false, inEdge = false;
  GeoMath::SegmentsIntersection(x, y, farX, y, ax, ay, bx, by, cx, cy, parallel, inRay, inEdge);
  return inRay && inEdge;
}

// Counts the crossings of the rightward ray from P with the ring and hands
// each to onCrossing (its X). A vertex on the ray counts once where the
// ring crosses the ray there and not where it only touches it; a run of
// edges lying on the ray counts as one vertex. The run holding the first
// vertex is decided at the end, from the vertices around it. With
// stopOnBoundary, a point on an edge stops the walk and answers false.
template <class Ring, class OnCrossing>
bool CountRayCrossings(const Ring& ring, double px, double py, bool stopOnBoundary,
                       OnCrossing&& onCrossing) {
  TPointRec v0;
  bool start = false, onLine = false, side = true, closed = false, first = true;
  double e = 0, f = 0;
  const bool walked = ForEachEdge(ring, v0, [&](double ax, double ay, double bx, double by) {
    if (first) {
      first = false;
      start = v0.Y == py && v0.X >= px;
      onLine = start;
    }
    // Most edges lie wholly above or below the ray's line: such an edge
    // neither crosses the ray nor changes the line state (its first vertex
    // is off the line, so no run is open), and the point lies on it only
    // within the segment-box tolerance of the boundary test.
    if ((ay > py && by > py) || (ay < py && by < py)) {
      const double gap = ay > py ? std::min(ay, by) - py : py - std::max(ay, by);
      if (!stopOnBoundary || gap > kSegmentBoxTolerance) {
        if (start) e = by;
        return true;
      }
    }
    if (stopOnBoundary && GeoMath::PointOnSegment(px, py, ax, ay, bx, by)) return false;
    double cx = 0;
    bool candidate = false;
    const bool skip = (ax < px && bx < px) || (ay > py && by > py) || (ay < py && by < py);
    if (!skip) candidate = RayHitsEdge(px, py, kFar, ax, ay, bx, by, cx);
    // The line state is followed on every edge, skipped ones included, so
    // that a run on the line left of the point cannot leave a stale state
    // behind for a later crossing.
    if (by == py) {
      candidate = false;
      if (!onLine) {
        side = ay > py;
        onLine = true;
      }
    } else {
      if (onLine) {
        onLine = false;
        if (start && !closed) {
          closed = true;
          f = by;
          candidate = false;
        } else if ((side && by > py) || (!side && by < py)) {
          candidate = false;
        }
      }
      // The last vertex off the line before the ring comes back to the
      // first vertex's run, whatever edge it ends.
      if (start) e = by;
    }
    if (candidate) onCrossing(cx);
    return true;
  });
  if (!walked) return false;
  if (start && ((f > py && e < py) || (f < py && e > py))) onCrossing(v0.X);
  return true;
}

}  // namespace

void OrderPair(double& a, double& b) {
  if (a > b) std::swap(a, b);
}

// ---------------------------------------------------------------------------
// Clipping

void Outcode(const TIntRect& rect, int32_t x, int32_t y, int32_t& code) {
  code = 0;
  if (x < rect.Left)
    code = 1;
  else if (x > rect.Right)
    code = 2;
  if (y > rect.Bottom)
    code += 4;
  else if (y < rect.Top)
    code += 8;
}

void ClassifySegmentInRect(const TIntRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           bool& inside, bool& partial) {
  int32_t c1 = 0, c2 = 0;
  Outcode(rect, x1, y1, c1);
  Outcode(rect, x2, y2, c2);
  inside = c1 == 0 && c2 == 0;
  partial = !inside && (c1 & c2) == 0;
}

void ClipSegment(const TIntRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& cx1,
                 int32_t& cy1, int32_t& cx2, int32_t& cy2, bool& visible) {
  visible = false;
  double ax = x1, ay = y1, bx = x2, by = y2;
  int32_t ca = 0, cb = 0;
  Outcode(rect, x1, y1, ca);
  Outcode(rect, x2, y2, cb);
  // Each pass puts one end on a border, so a handful of passes settles any
  // segment; the bound only guards against a pass that gains nothing.
  for (int pass = 0; pass < 8; ++pass) {
    if (ca == 0 && cb == 0) {
      visible = true;
      break;
    }
    if ((ca & cb) != 0) break;
    if (ca == 0) {
      std::swap(ax, bx);
      std::swap(ay, by);
      std::swap(ca, cb);
    }
    const double dx = bx - ax;
    if (dx != 0) {
      const double s = (by - ay) / dx;
      if (ca & 1) {
        ay += s * (rect.Left - ax);
        ax = rect.Left;
      } else if (ca & 2) {
        ay += s * (rect.Right - ax);
        ax = rect.Right;
      } else if (ca & 4) {
        if (s != 0) ax += (rect.Bottom - ay) / s;
        ay = rect.Bottom;
      } else if (ca & 8) {
        if (s != 0) ax += (rect.Top - ay) / s;
        ay = rect.Top;
      }
    } else if (ca & 4) {
      ay = rect.Bottom;
    } else if (ca & 8) {
      ay = rect.Top;
    }
    Outcode(rect, RoundToInt32(ax), RoundToInt32(ay), ca);
  }
  cx1 = RoundToInt32(ax);
  cy1 = RoundToInt32(ay);
  cx2 = RoundToInt32(bx);
  cy2 = RoundToInt32(by);
}

// ---------------------------------------------------------------------------
// Rings

void HorizontalCrossings(const TEntity& ring, double& leftX, double& rightX, int32_t& count, double x,
                         double y) {
  leftX = rightX = kFar;
  count = 0;
  TPointRec v0;
  ForEachEdge(ring, v0, [&](double ax, double ay, double bx, double by) {
    if ((ay > y && by > y) || (ay < y && by < y)) return true;
    double cx = 0;
    if (RayHitsEdge(x, y, kFar, ax, ay, bx, by, cx)) {
      ++count;
      if (std::fabs(cx - x) < std::fabs(rightX - x)) rightX = cx;
    } else if (RayHitsEdge(x, y, -kFar, ax, ay, bx, by, cx)) {
      ++count;
      if (std::fabs(cx - x) < std::fabs(leftX - x)) leftX = cx;
    }
    return true;
  });
}

void HorizontalCrossingsEx(const TEntity& ring, double& nearest, double& second, int32_t& count, double x,
                           double y) {
  nearest = second = kFar;
  count = 0;
  CountRayCrossings(ring, x, y, false, [&](double cx) {
    ++count;
    const double d = std::fabs(cx - x);
    if (d < std::fabs(nearest - x)) {
      second = nearest;
      nearest = cx;
    } else if (d < std::fabs(second - x)) {
      second = cx;
    }
  });
}

void HorizontalCrossingsEx(std::span<const TPointRec> ring, double& nearest, double& second, int32_t& count,
                           double x, double y) {
  nearest = second = kFar;
  count = 0;
  CountRayCrossings(ring, x, y, false, [&](double cx) {
    ++count;
    const double d = std::fabs(cx - x);
    if (d < std::fabs(nearest - x)) {
      second = nearest;
      nearest = cx;
    } else if (d < std::fabs(second - x)) {
      second = cx;
    }
  });
}

bool PointInRing(const TEntity& ring, const TCoordinate& point) {
  int32_t count = 0;
  if (!CountRayCrossings(ring, point.GetX(), point.GetY(), true, [&](double) { ++count; })) return false;
  return count % 2 == 1;
}

bool PointInRing(std::span<const TPointRec> ring, double x, double y) {
  int32_t count = 0;
  if (!CountRayCrossings(ring, x, y, true, [&](double) { ++count; })) return false;
  return count % 2 == 1;
}

// ---------------------------------------------------------------------------
// Quadtree grid

int64_t FloorDown(double x) { return Clamp(TruncToGrid(x) - (x < 0 ? 1 : 0)); }
int64_t CeilUp(double x) { return Clamp(TruncToGrid(x) + (x > 0 ? 1 : 0)); }

int64_t NextPowerOfTwo(int64_t n) {
  if (n <= 0) return 1;
  const int bits = std::bit_width(static_cast<uint64_t>(n));
  return bits >= 52 ? kGridLimit : int64_t{1} << bits;
}

int64_t PowerOfTwoAbove(double x) { return NextPowerOfTwo(CeilUp(x)); }

int64_t AlignToStep(int64_t step, double x) {
  if (step <= 0) return Clamp(RoundHalfEven(x));
  if (x > 0) return Mul(step, CeilUp(x) / step);
  return Mul(step, FloorDown(x) / step - 1);
}

void AxisCellForRange(int64_t& origin, int64_t& width, double min, double max) {
  width = PowerOfTwoAbove(std::fabs(max - min));
  origin = AlignToStep(width, min);
  if (max > static_cast<double>(origin + width)) width = Mul(width, 2);
}

void QuadRootForBox(int64_t& x, int64_t& y, int64_t& width, double x1, double y1, double x2, double y2) {
  OrderPair(x1, x2);
  OrderPair(y1, y2);
  int64_t wx = 0, wy = 0;
  AxisCellForRange(x, wx, x1, x2);
  AxisCellForRange(y, wy, y1, y2);
  width = wx > wy ? wx : wy;
}

void GrowAxisCell(int64_t origin, int64_t width, int64_t& newOrigin, double min, double max,
                  int64_t& newWidth) {
  const bool existed = !(origin == 0 && width == 0);
  origin = Clamp(origin);
  width = Clamp(width);
  if (!existed) {
    origin = FloorDown(min);
    width = CeilUp(std::fabs(max - min));
  }
  // A range of no length (or a degenerate cell) gives no width to grow by:
  // the grid's smallest cell, side 1, stands in for it.
  if (width < 1) width = 1;
  newOrigin = origin;
  newWidth = width;
  if (existed && min >= static_cast<double>(origin) && max <= static_cast<double>(origin + width)) return;
  if (min < static_cast<double>(origin))
    newOrigin = Clamp(origin - Mul(width, (origin - FloorDown(min)) / width + 1));
  const double top = std::max(max, static_cast<double>(origin + width));
  const int64_t h = CeilUp(top);
  newWidth = Mul(width, NextPowerOfTwo((h - newOrigin) / width + 1));
}

// ---------------------------------------------------------------------------
// Quadrilaterals

bool SideOfLine(double x1, double y1, double x2, double y2, double x, double y) {
  return (y1 - y2) * x + (x2 - x1) * y + (x1 * y2 - x2 * y1) > 0;
}

bool PointInQuad(const TPointRec (&corners)[4], double x, double y) {
  static constexpr int kWalk[5] = {0, 1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    const TPointRec& a = corners[kWalk[i]];
    const TPointRec& b = corners[kWalk[i + 1]];
    if (SideOfLine(a.X, a.Y, b.X, b.Y, x, y)) return false;
  }
  return true;
}

}  // namespace sulka::ClipMath
