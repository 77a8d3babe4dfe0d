#pragma once
// The contour hills the terrain network's benchmark and its comparison
// with CGAL (bench/compare/terrain_compare.cpp) both run on: 25 hills on a
// 5 x 5 grid 900 m apart, each of 20 contour rings 20 m apart with 200
// vertices a ring (100,000 contour vertices in all), and 1,000 spot heights
// between the rings. Plain C++, so that both sides see the very same
// numbers.

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace terrain_hills {

constexpr int kHills = 5;
constexpr int kRings = 20;
constexpr int kPerRing = 200;
constexpr int kSpots = 1000;
constexpr double kHillSpacing = 900;

struct Terrain {
  // Closed rings: the last vertex repeats the first.
  std::vector<std::vector<std::pair<double, double>>> rings;
  std::vector<double> heights;
  std::vector<std::array<double, 3>> spots;
};

// hills × hills hills (5 × 5 gives the figures above).
inline Terrain MakeTerrain(int hills = kHills) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> wobble(0, 8), unit(0, 1);
  Terrain t;
  for (int hx = 0; hx < hills; ++hx)
    for (int hy = 0; hy < hills; ++hy) {
      const double cx = hx * kHillSpacing, cy = hy * kHillSpacing;
      const double top = 600 + 10 * kRings + 5 * (hx + hy);
      for (int k = 1; k <= kRings; ++k) {
        std::vector<std::pair<double, double>> ring;
        const double phase = unit(rng) * 6.28;
        for (int i = 0; i < kPerRing; ++i) {
          const double a = phase + 2 * std::numbers::pi * (i + 0.3 * unit(rng)) / kPerRing;
          const double r = 20.0 * k + wobble(rng);
          ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        ring.push_back(ring.front());
        t.rings.push_back(std::move(ring));
        t.heights.push_back(top - 10 * k);
      }
    }
  const int spots = kSpots * hills * hills / (kHills * kHills);
  for (int i = 0; i < spots; ++i) {
    const int hill = static_cast<int>(unit(rng) * hills * hills);
    const int k = 1 + static_cast<int>(unit(rng) * (kRings - 1));
    const double a = unit(rng) * 6.28, r = 20.0 * k + 14;
    const double cx = (hill / hills) * kHillSpacing, cy = (hill % hills) * kHillSpacing;
    const double top = 600 + 10 * kRings + 5 * (hill / hills + hill % hills);
    t.spots.push_back({cx + r * std::cos(a), cy + r * std::sin(a), top - 10 * k - 5});
  }
  return t;
}

// The contours of a single steep cone: 50 concentric rings 6 m apart of
// 2,000 vertices each (100,000 vertices), at coordinates of the national
// grid. The inner rings' vertices lie centimetres apart while the
// neighbouring ring is metres away, so every vertex looks far past its own
// ring's dense edges, and the far side of the innermost rings is seen from
// all around.
inline Terrain MakeRings(int rings = 50, int perRing = 2000) {
  constexpr double cx = -720300, cy = -1050300;
  Terrain t;
  for (int k = 0; k < rings; ++k) {
    const double r = 6.5 + 6.0 * k;
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i < perRing; ++i) {
      const double a = 2 * std::numbers::pi * i / perRing;
      ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    ring.push_back(ring.front());
    t.rings.push_back(std::move(ring));
    t.heights.push_back(401 + k);
  }
  return t;
}

}  // namespace terrain_hills
