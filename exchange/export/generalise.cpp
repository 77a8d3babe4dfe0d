#include "exchange/export/generalise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sulka {

namespace {

constexpr double kPi = std::numbers::pi;

// The distance of P from the line through A in the direction (dx, dy),
// taken relative to A so that large map coordinates lose no digits.
double LineDistance(const TPointRec& a, double dx, double dy, const TPointRec& p) {
  const double ex = p.X - a.X;
  const double ey = p.Y - a.Y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(ex, ey);
  return std::fabs(dx * ey - dy * ex) / len;
}

// The directions from the anchor in which a chord surely passes within the
// tolerance of every vertex added: an interval of angles (directions count
// modulo a half turn, a line having two). Each vertex narrows it to the
// directions whose line passes it by at most a little less than the
// tolerance: at distance r the line may turn away from the vertex by
// asin(s / r), where s falls short of the tolerance by a margin far beyond
// the rounding of both this and the plain test (1e-12 of r, a part in
// 1e9 of the tolerance). Where the exact set of directions would fall
// apart, one interval is kept, which only makes the cone vouch for less.
class ChordCone {
 public:
  ChordCone(const TPointRec& anchor, double tolerance) : anchor_(anchor), tolerance_(tolerance) {}

  void Add(const TPointRec& p) {
    if (broken_) return;
    const double ex = p.X - anchor_.X;
    const double ey = p.Y - anchor_.Y;
    const double r = std::hypot(ex, ey);
    if (!std::isfinite(r)) {
      broken_ = true;
      return;
    }
    if (r == 0) return;
    const double s = (tolerance_ * (1 - 1e-9) - 1e-12 * r) / r;
    // Every line through the anchor passes the vertex closely enough.
    if (s >= 1) return;
    if (!(s > 0)) {
      broken_ = true;
      return;
    }
    const double alpha = std::asin(s);
    double phi = std::atan2(ey, ex);
    if (!any_) {
      lo_ = phi - alpha;
      hi_ = phi + alpha;
      any_ = true;
      return;
    }
    phi = Near(phi);
    lo_ = std::max(lo_, phi - alpha);
    hi_ = std::min(hi_, phi + alpha);
    if (!(lo_ <= hi_)) broken_ = true;
  }

  // True: the chord to P surely holds every vertex added; false: it may or
  // may not.
  bool Vouches(const TPointRec& p) const {
    if (broken_) return false;
    const double dx = p.X - anchor_.X;
    const double dy = p.Y - anchor_.Y;
    if (dx == 0 && dy == 0) return false;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    if (!any_) return true;
    const double theta = Near(std::atan2(dy, dx));
    return lo_ <= theta && theta <= hi_;
  }

 private:
  // The angle moved by whole half turns next to the interval's middle.
  double Near(double angle) const {
    const double mid = (lo_ + hi_) / 2;
    return angle + kPi * std::round((mid - angle) / kPi);
  }

  TPointRec anchor_;
  double tolerance_;
  bool any_ = false;
  bool broken_ = false;
  double lo_ = 0;
  double hi_ = 0;
};

template <bool kFast>
std::vector<char> Walk(std::span<const TPointRec> points, double tolerance) {
  const int n = static_cast<int>(points.size());
  std::vector<char> keep(points.size(), 1);
  if (n < 3) return keep;
  int a = n - 1;
  int c = a - 1;
  ChordCone cone(points[size_t(a)], tolerance);
  while (c >= 0) {
    const int b = c - 1;
    bool holds = false;
    if (b >= 0) {
      if constexpr (kFast) {
        cone.Add(points[size_t(c)]);
        holds = cone.Vouches(points[size_t(b)]) || ChordHoldsVertices(points, a, b, tolerance);
      } else {
        holds = ChordHoldsVertices(points, a, b, tolerance);
      }
    }
    if (holds) {
      c = b;
      continue;
    }
    for (int i = c + 1; i < a; ++i) keep[size_t(i)] = 0;
    a = c;
    c = c - 1;
    if constexpr (kFast) cone = ChordCone(points[size_t(a)], tolerance);
  }
  return keep;
}

}  // namespace

bool ChordHoldsVertices(std::span<const TPointRec> points, int a, int b, double tolerance) {
  if (b < 0 || a - b < 2 || a >= static_cast<int>(points.size())) return false;
  const TPointRec& pa = points[size_t(a)];
  const double dx = points[size_t(b)].X - pa.X;
  const double dy = points[size_t(b)].Y - pa.Y;
  for (int i = a - 1; i > b; --i)
    if (!(LineDistance(pa, dx, dy, points[size_t(i)]) <= tolerance)) return false;
  return true;
}

std::vector<char> GeneraliseWalk(std::span<const TPointRec> points, double tolerance) {
  return Walk<true>(points, tolerance);
}

std::vector<char> GeneraliseWalkPlain(std::span<const TPointRec> points, double tolerance) {
  return Walk<false>(points, tolerance);
}

}  // namespace sulka
