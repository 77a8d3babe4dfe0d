#pragma once
// The lines and query points the snap benchmark and its GEOS peer
// (bench/geos/snap_peer.cpp) both run on, and the snapping rule the peer
// repeats: plain C++, so that the two programs see the very same numbers.
//
// A grid of 224 x 224 stands of 10 m, each boundary a line of five
// vertices from corner to corner swinging a little off the straight line:
// 2 x 224 x 225 = 100,800 lines, the boundary layer of a large forest map.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/qtree_fixture.h"

namespace snap_fixture {

using qtree_fixture::Point;
using qtree_fixture::Random;

constexpr int kCells = 224;
constexpr double kCell = 10;
constexpr double kOriginX = -750000, kOriginY = -1050000;
constexpr int kLineCount = 2 * kCells * (kCells + 1);
constexpr int kVertices = 5;
constexpr int kQueries = 100'000;
// The window of a query is the square within the distance, widened by this.
constexpr double kMargin = 1.0;
// A foot counts as inside its segment this far outside on each axis.
constexpr double kFootSlack = 1e-4;

// The grid corner (i, j), moved a little so that no two stands are alike.
inline Point Corner(int i, int j) {
  return {kOriginX + i * kCell + 1.5 * std::sin(i * 1.3 + j * 0.7),
          kOriginY + j * kCell + 1.5 * std::cos(i * 0.9 - j * 1.1)};
}

// Every line, as its five vertices: the rows of horizontal boundaries, then
// the columns of vertical ones.
inline std::vector<std::vector<Point>> Lines() {
  std::vector<std::vector<Point>> out;
  out.reserve(kLineCount);
  const auto line = [&](int i1, int j1, int i2, int j2) {
    const Point a = Corner(i1, j1), b = Corner(i2, j2);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double nx = -dy / len, ny = dx / len;
    std::vector<Point> pts{a};
    for (int k = 1; k < kVertices - 1; ++k) {
      const double t = static_cast<double>(k) / (kVertices - 1);
      const double off = 0.8 * std::sin(t * 6.2831853 + i1 * 0.37 + j1 * 0.53);
      pts.push_back({a.x + dx * t + nx * off, a.y + dy * t + ny * off});
    }
    pts.push_back(b);
    out.push_back(std::move(pts));
  };
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i < kCells; ++i) line(i, j, i + 1, j);
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j < kCells; ++j) line(i, j, i, j + 1);
  return out;
}

// Points spread evenly over the grid, as the mouse moves over the map.
inline std::vector<Point> Queries() {
  Random rng(63);
  std::vector<Point> out;
  out.reserve(kQueries);
  const double extent = kCells * kCell;
  for (int i = 0; i < kQueries; ++i) out.push_back({kOriginX + rng.Uniform(0, extent), kOriginY + rng.Uniform(0, extent)});
  return out;
}

// The value that the given share of the values does not exceed.
inline double Percentile(std::vector<double> v, double part) {
  if (v.empty()) return 0;
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(part * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
  return v[at];
}

}  // namespace snap_fixture
