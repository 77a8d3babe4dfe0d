#include "geometry/geomath.h"

#include <cmath>
#include <utility>

#include "core/base/strutil.h"

namespace sulka::GeoMath {

namespace {
constexpr double kZeroLength = 1e-20;
constexpr double kZeroLeg = 1e-10;
constexpr double kOnLine = 1e-9;
constexpr double kSegmentBox = 1e-4;
constexpr double kSteepSlopes = 1e17;
constexpr double kParallelRatio = 1e20;

bool Between(double v, double a, double b) { return a <= b ? a <= v && v <= b : b <= v && v <= a; }

// Within the end, or no more than the box tolerance beyond it.
bool AboveOrNear(double v, double lo) { return v > lo || std::fabs(v - lo) <= kSegmentBox; }
bool BelowOrNear(double v, double hi) { return v < hi || std::fabs(v - hi) <= kSegmentBox; }
}  // namespace

double NormalizeAngle(double a) {
  double m = std::fabs(a);
  if (m > kTwoPi) m -= std::trunc(m / kTwoPi) * kTwoPi;
  return a >= 0 ? m : kTwoPi - m;
}

void PolarDiff(const TPointRec& p1, const TPointRec& p2, double& distance, double& angle) {
  const double dx = p2.X - p1.X, dy = p2.Y - p1.Y;
  if (dx == 0) {
    angle = dy >= 0 ? kPi / 2 : 3 * kPi / 2;
    distance = std::fabs(dy);
    return;
  }
  angle = std::atan(dy / dx);
  if (dx < 0) angle += kPi;
  distance = std::sqrt(dx * dx + dy * dy);
}

double VectorAngle(double dx, double dy) {
  double a = 0;
  if (dx != 0)
    a = std::atan(dy / dx);
  else if (dy > 0)
    a = kPi / 2;
  else if (dy < 0)
    a = -kPi / 2;
  a += dx >= 0 ? kTwoPi : kPi;
  if (a > kTwoPi) a -= kTwoPi;
  return a;
}

// The six-byte routines hold their argument, their constants and their
// result in the six-byte real, so that for instance a whole turn computed
// in degrees comes out as exactly 0.
double NormalizeAngleReal6(double a) {
  const double turn = RoundReal6(kTwoPi);
  const double a6 = RoundReal6(a);
  double r = a6 - std::trunc(a6 / turn) * turn;
  if (r < 0) r += turn;
  r = RoundReal6(r);
  // Rounding can lift a value just below a whole turn onto it.
  return r >= turn ? 0 : r;
}

double DegToRad(double degrees) { return NormalizeAngleReal6(degrees * kPi / 180); }

bool IsRightOfLine(const TPointRec& p1, const TPointRec& p2, const TPointRec& p) {
  const double a = VectorAngle(p2.X - p1.X, p2.Y - p1.Y);
  return std::sin(a) * (p1.X - p.X) - std::cos(a) * (p1.Y - p.Y) < 0;
}

bool IsCoordRightOfLine(const TCoordinate& c1, const TCoordinate& c2, const TCoordinate& c) {
  return IsRightOfLine({c1.GetX(), c1.GetY()}, {c2.GetX(), c2.GetY()}, {c.GetX(), c.GetY()});
}

double ArcCos(double x) {
  const double x6 = RoundReal6(x);
  if (x6 >= 1) return 0;
  if (x6 <= -1) return RoundReal6(kPi);
  return RoundReal6(kPi / 2 - std::atan(x6 / std::sqrt(1 - x6 * x6)));
}

double VectorsAngle(const TPointRec& p1, const TPointRec& vertex, const TPointRec& p2) {
  const double ax = p1.X - vertex.X, ay = p1.Y - vertex.Y;
  const double bx = p2.X - vertex.X, by = p2.Y - vertex.Y;
  if ((std::fabs(ax) <= kZeroLeg && std::fabs(ay) <= kZeroLeg) ||
      (std::fabs(bx) <= kZeroLeg && std::fabs(by) <= kZeroLeg))
    return 0;
  const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  return ArcCos((ax * bx + ay * by) / (la * lb));
}

double CoordsAngle(const TCoordinate& c1, const TCoordinate& vertex, const TCoordinate& c2) {
  return VectorsAngle({c1.GetX(), c1.GetY()}, {vertex.GetX(), vertex.GetY()}, {c2.GetX(), c2.GetY()});
}

void PolarPoint(const TPointRec& p, TPointRec& q, double angle, double distance) {
  if (distance < kZeroLength) {
    q = p;
    return;
  }
  q.X = p.X + distance * std::cos(angle);
  q.Y = p.Y + distance * std::sin(angle);
}

void SwapDouble(double& a, double& b) { std::swap(a, b); }
void SwapInt(int32_t& a, int32_t& b) { std::swap(a, b); }

void OrderPair(double& a, double& b) {
  if (a > b) std::swap(a, b);
}

bool SegmentBoxesTouch(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, double tolerance) {
  OrderPair(x1, x2);
  OrderPair(y1, y2);
  OrderPair(x3, x4);
  OrderPair(y3, y4);
  return x2 + tolerance >= x3 && x4 + tolerance >= x1 && y2 + tolerance >= y3 && y4 + tolerance >= y1;
}

bool CoordSegmentBoxesTouch(const TCoordinate& c1, const TCoordinate& c2, const TPointRec& p3,
                            const TPointRec& p4, double tolerance) {
  return SegmentBoxesTouch(c1.GetX(), c1.GetY(), c2.GetX(), c2.GetY(), p3.X, p3.Y, p4.X, p4.Y, tolerance);
}

double Distance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

bool PointsNear(double x1, double y1, double x2, double y2, double tolerance) {
  return std::fabs(x2 - x1) <= tolerance && std::fabs(y2 - y1) <= tolerance &&
         Distance(x1, y1, x2, y2) <= tolerance;
}

void PointTowardAtDistance(double& x, double& y, double x1, double y1, double x2, double y2, double dist,
                           double step) {
  const double len = Distance(x1, y1, x2, y2);
  if (len <= 0 || dist >= len) {
    x = x2;
    y = y2;
  } else {
    x = x1 + dist * (x2 - x1) / len;
    y = y1 + dist * (y2 - y1) / len;
  }
  if (step != 0) {
    x = static_cast<double>(RoundHalfEven(x / step)) * step;
    y = static_cast<double>(RoundHalfEven(y / step)) * step;
  }
}

void LinesCrossing(double& x, double& y, bool& parallel, double k1, double q1, double k2, double q2) {
  const double dk = k1 - k2;
  const double num = k1 * q2 - k2 * q1;
  if (std::fabs(dk) > kSteepSlopes || std::fabs(dk) * kParallelRatio <= std::fabs(q2 - q1) ||
      std::fabs(dk) * kParallelRatio <= std::fabs(num)) {
    parallel = true;
    x = y = 0;
    return;
  }
  parallel = false;
  y = (q2 - q1) / dk;
  x = num / dk;
}

void SegmentsIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& x, double& y, bool& parallel, bool& inFirst,
                          bool& inSecond) {
  inFirst = inSecond = false;
  const double ox = x1, oy = y1;
  x1 = 0;
  y1 = 0;
  x2 -= ox;
  y2 -= oy;
  x3 -= ox;
  y3 -= oy;
  x4 -= ox;
  y4 -= oy;

  const bool flat1 = std::fabs(y1 - y2) <= kZeroLength;
  const bool flat2 = std::fabs(y3 - y4) <= kZeroLength;
  double k1 = 0, q1 = 0, k2 = 0, q2 = 0;
  if (!flat1) {
    k1 = (x1 - x2) / (y1 - y2);
    q1 = (y1 * x2 - y2 * x1) / (y1 - y2);
  }
  if (!flat2) {
    k2 = (x3 - x4) / (y3 - y4);
    q2 = (y3 * x4 - y4 * x3) / (y3 - y4);
  }

  double cx = 0, cy = 0;
  if (flat1 && flat2) {
    parallel = true;
    x = y = 0;
    return;
  }
  if (flat1) {
    cy = y1;
    cx = k2 * cy + q2;
    parallel = false;
  } else if (flat2) {
    cy = y3;
    cx = k1 * cy + q1;
    parallel = false;
  } else {
    LinesCrossing(cx, cy, parallel, k1, q1, k2, q2);
  }

  if (!parallel) {
    inFirst = flat1 ? Between(cx, x1, x2) : Between(cy, y1, y2);
    inSecond = flat2 ? Between(cx, x3, x4) : Between(cy, y3, y4);
  }
  x = cx + ox;
  y = cy + oy;
}

bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
  double x = 0, y = 0;
  bool parallel = false, inFirst = false, inSecond = false;
  SegmentsIntersection(x1, y1, x2, y2, x3, y3, x4, y4, x, y, parallel, inFirst, inSecond);
  return !parallel && inFirst && inSecond;
}

bool PointInSegmentBox(double x, double y, double x1, double y1, double x2, double y2) {
  OrderPair(x1, x2);
  OrderPair(y1, y2);
  return AboveOrNear(x, x1) && BelowOrNear(x, x2) && AboveOrNear(y, y1) && BelowOrNear(y, y2);
}

bool PointOnSegment(double x, double y, double x1, double y1, double x2, double y2) {
  if (!PointInSegmentBox(x, y, x1, y1, x2, y2)) return false;
  if (std::fabs(x2 - x1) < kOnLine) return std::fabs(x - x1) < kOnLine;
  return std::fabs((y - y1) - (y2 - y1) * (x - x1) / (x2 - x1)) < kOnLine;
}

void PerpendicularFoot(double px, double py, double x1, double y1, double x2, double y2, double& footX,
                       double& footY) {
  if (std::fabs(x2 - x1) < kOnLine) {
    footX = x1;
    footY = py;
    return;
  }
  if (std::fabs(y2 - y1) < kOnLine) {
    footX = px;
    footY = y1;
    return;
  }
  const double k = (y2 - y1) / (x2 - x1);
  const double m = -1 / k;
  footX = (y1 - py + m * px - k * x1) / (m - k);
  footY = (x1 - px - k * py + m * y1) / (m - k);
}

void PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2,
                          bool& inSegment, double& footX, double& footY, double& distance) {
  PerpendicularFoot(px, py, x1, y1, x2, y2, footX, footY);
  inSegment = PointInSegmentBox(footX, footY, x1, y1, x2, y2);
  distance = Distance(px, py, footX, footY);
}

bool SamePoint(double x1, double y1, double x2, double y2) { return x1 == x2 && y1 == y2; }

}  // namespace sulka::GeoMath
