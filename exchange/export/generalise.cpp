#include "exchange/export/generalise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sulka {

namespace {

constexpr double kPi = std::numbers::pi;

// The plain square root: hypot's care for extreme magnitudes costs several
// times as much, and map coordinates are far from them.
double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// Whether P lies at most the tolerance from the line through A in the
// direction (dx, dy) of length len (from A itself when len is 0), taken
// relative to A so that large map coordinates lose no digits. The
// distance |cross| / len is compared as |cross| against tolerance * len.
bool WithinLine(const TPointRec& a, double dx, double dy, double len, const TPointRec& p, double tolerance) {
  const double ex = p.X - a.X;
  const double ey = p.Y - a.Y;
  if (len == 0) return Length(ex, ey) <= tolerance;
  return std::fabs(dx * ey - dy * ex) <= tolerance * len;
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
    const double r = Length(ex, ey);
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

// Below this many vertices between anchor and candidate the plain test is
// cheaper than the angles of the cone.
constexpr int kShortRun = 48;

template <bool kFast>
void Walk(std::span<const TPointRec> points, double tolerance, std::vector<char>& keep) {
  const int n = static_cast<int>(points.size());
  keep.assign(points.size(), 1);
  if (n < 3) return;
  int a = n - 1;
  int c = a - 1;
  ChordCone cone(points[size_t(a)], tolerance);
  // The cone holds the vertices from a - 1 down to coneLow + 1.
  int coneLow = a - 1;
  while (c >= 0) {
    const int b = c - 1;
    bool holds = false;
    if (b >= 0) {
      if constexpr (kFast) {
        if (a - b > kShortRun) {
          for (; coneLow >= c; --coneLow) cone.Add(points[size_t(coneLow)]);
          holds = cone.Vouches(points[size_t(b)]);
        }
      }
      holds = holds || ChordHoldsVertices(points, a, b, tolerance);
    }
    if (holds) {
      c = b;
      continue;
    }
    for (int i = c + 1; i < a; ++i) keep[size_t(i)] = 0;
    a = c;
    c = c - 1;
    if constexpr (kFast) {
      cone = ChordCone(points[size_t(a)], tolerance);
      coneLow = a - 1;
    }
  }
}

}  // namespace

bool ChordHoldsVertices(std::span<const TPointRec> points, int a, int b, double tolerance) {
  if (b < 0 || a - b < 2 || a >= static_cast<int>(points.size())) return false;
  const TPointRec& pa = points[size_t(a)];
  const double dx = points[size_t(b)].X - pa.X;
  const double dy = points[size_t(b)].Y - pa.Y;
  const double len = Length(dx, dy);
  for (int i = a - 1; i > b; --i)
    if (!WithinLine(pa, dx, dy, len, points[size_t(i)], tolerance)) return false;
  return true;
}

void GeneraliseWalk(std::span<const TPointRec> points, double tolerance, std::vector<char>& keep) {
  Walk<true>(points, tolerance, keep);
}

std::vector<char> GeneraliseWalk(std::span<const TPointRec> points, double tolerance) {
  std::vector<char> keep;
  Walk<true>(points, tolerance, keep);
  return keep;
}

std::vector<char> GeneraliseWalkPlain(std::span<const TPointRec> points, double tolerance) {
  std::vector<char> keep;
  Walk<false>(points, tolerance, keep);
  return keep;
}

}  // namespace sulka
