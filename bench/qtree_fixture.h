#pragma once
// The boxes, windows and ring the quadtree benchmark and its comparison
// with GEOS (bench/compare/qtree_compare.cpp) both run on. Plain C++ with a
// generator of its own, so that both sides see the very same numbers.

#include <cmath>
#include <cstdint>
#include <vector>

namespace qtree_fixture {

struct Box {
  double minX, minY, maxX, maxY;
};

struct Point {
  double x, y;
};

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [lo, hi).
  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

// S-JTSK-sized coordinates: one million boxes fill a 40 km square; fewer
// boxes fill a smaller square at the same density. Boxes are 5 to 120 m,
// as stands, parcels and their boundary lines are.
constexpr double kOriginX = -760000, kOriginY = -1080000;
constexpr int kFullCount = 1'000'000;
constexpr double kFullExtent = 40000;
constexpr double kMaxBoxSide = 120;

inline double ExtentFor(int count) { return kFullExtent * std::sqrt(static_cast<double>(count) / kFullCount); }

inline std::vector<Box> Boxes(int count) {
  Random rng(1);
  const double extent = ExtentFor(count);
  std::vector<Box> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double x = kOriginX + rng.Uniform(0, extent), y = kOriginY + rng.Uniform(0, extent);
    const double w = rng.Uniform(5, kMaxBoxSide), h = rng.Uniform(5, kMaxBoxSide);
    out.push_back({x, y, x + w, y + h});
  }
  return out;
}

// The line a map layer would hold for a box: three vertices from its lower
// left corner through a point inside to its upper right corner, so that the
// line's bounds are the box.
inline void LineIn(const Box& b, Point out[3]) {
  out[0] = {b.minX, b.minY};
  out[1] = {b.minX + 0.3 * (b.maxX - b.minX), b.minY + 0.6 * (b.maxY - b.minY)};
  out[2] = {b.maxX, b.maxY};
}

// Square windows of the given side lying wholly within the boxes' extent.
inline std::vector<Box> Windows(int count, double side, int boxes) {
  Random rng(2 + static_cast<uint64_t>(side));
  const double extent = ExtentFor(boxes);
  std::vector<Box> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double x = kOriginX + rng.Uniform(0, extent - side), y = kOriginY + rng.Uniform(0, extent - side);
    out.push_back({x, y, x + side, y + side});
  }
  return out;
}

// The box covering every box of the set (for a root sized in advance).
inline Box Extent(int boxes) {
  const double e = ExtentFor(boxes);
  return {kOriginX, kOriginY, kOriginX + e + kMaxBoxSide, kOriginY + e + kMaxBoxSide};
}

// A wavy ring of 100,000 vertices about 1,000 m across (not closed: the
// last vertex is not the first again).
constexpr int kRingVertices = 100'000;
constexpr double kRingX = -750000, kRingY = -1050000;

inline std::vector<Point> Ring() {
  std::vector<Point> out;
  out.reserve(kRingVertices);
  const double twoPi = 6.283185307179586476925286766559;
  for (int i = 0; i < kRingVertices; ++i) {
    const double t = twoPi * i / kRingVertices;
    const double r = 500 + 40 * std::sin(37 * t);
    out.push_back({kRingX + r * std::cos(t), kRingY + r * std::sin(t)});
  }
  return out;
}

// Inside, outside to the left (every edge to the right of it) and on the
// line of a vertex.
inline std::vector<Point> RingProbes() {
  return {{kRingX + 10.5, kRingY + 3.25}, {kRingX - 2000, kRingY + 100.125}, {kRingX + 100, kRingY}};
}

// The sizes of the scaling figure, and its work: building the index over
// n boxes and answering n / 10 windows of 100 m.
constexpr int kScalingSizes[] = {10'000, 50'000, 200'000, 1'000'000};
constexpr double kScalingWindow = 100;
inline int ScalingQueries(int boxes) { return boxes / 10; }

}  // namespace qtree_fixture
