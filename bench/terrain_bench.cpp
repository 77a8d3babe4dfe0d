// Terrain network figures: 25 hills on a 5 x 5 grid 900 m apart, each of
// 20 contour rings 20 m apart with 200 vertices a ring (100,000 contour
// vertices in all), and 1,000 spot heights between the rings, at the default
// search square (1,000 m) and link distance (100 m). Beside it the
// constrained Delaunay triangulation of the same vertices and segments in
// CGAL: another network (it joins vertices of one contour where ours
// prefers edges between heights), timed only for orientation.

#include <benchmark/benchmark.h>

#include <array>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/registerall.h"
#include "checks/layers/terrain.h"
#include "checks/terrain_fixture.h"
#include "core/elements/owned.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using namespace testing_terrain;

constexpr int kHills = 5;
constexpr int kRings = 20;
constexpr int kPerRing = 200;
constexpr int kSpots = 1000;
constexpr double kHillSpacing = 900;

struct Hill {
  std::vector<std::vector<std::pair<double, double>>> rings;
  std::vector<double> heights;
  std::vector<std::array<double, 3>> spots;
};

Hill MakeTerrain() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> wobble(0, 8), unit(0, 1);
  Hill t;
  for (int hx = 0; hx < kHills; ++hx)
    for (int hy = 0; hy < kHills; ++hy) {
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
  for (int i = 0; i < kSpots; ++i) {
    const int hill = static_cast<int>(unit(rng) * kHills * kHills);
    const int k = 1 + static_cast<int>(unit(rng) * (kRings - 1));
    const double a = unit(rng) * 6.28, r = 20.0 * k + 14;
    const double cx = (hill / kHills) * kHillSpacing, cy = (hill % kHills) * kHillSpacing;
    const double top = 600 + 10 * kRings + 5 * (hill / kHills + hill % kHills);
    t.spots.push_back({cx + r * std::cos(a), cy + r * std::sin(a), top - 10 * k - 5});
  }
  return t;
}

void BM_TerrainNetworkOfAHundredThousandContourVertices(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  const Hill t = MakeTerrain();
  int32_t edges = 0, vertices = 0, examined = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TRectEntity> lines(new TRectEntity()), points(new TRectEntity());
    for (size_t i = 0; i < t.rings.size(); ++i)
      AddContour(lines.get(), std::to_string(static_cast<int>(t.heights[i])), t.rings[i]);
    for (const auto& s : t.spots) AddSpot(points.get(), std::to_string(s[2]), s[0], s[1]);
    Owned<TCreate_TIN> tin(new TCreate_TIN());
    tin->SetLines(lines.get());
    tin->SetPoints(points.get());
    tin->Z_LIN = "VYSKA";
    tin->Z_PNT = "KOTA";
    state.ResumeTiming();
    tin->DoIt();
    state.PauseTiming();
    edges = tin->NRealEdges;
    vertices = tin->NVertexes;
    examined = tin->NEdges + tin->NSOEdges;
    tin.reset();
    points.reset();
    lines.reset();
    state.ResumeTiming();
  }
  state.counters["vertices"] = vertices;
  state.counters["edges"] = edges;
  state.counters["candidates"] = examined;
  state.counters["peak_MB"] = static_cast<double>(PeakRssKb()) / 1024.0;
}
BENCHMARK(BM_TerrainNetworkOfAHundredThousandContourVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TerrainCgalConstrainedDelaunayOfTheSameVertices(benchmark::State& state) {
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;
  const Hill t = MakeTerrain();
  size_t edges = 0;
  for (auto _ : state) {
    CDT cdt;
    for (const auto& ring : t.rings) {
      std::vector<K::Point_2> pts;
      for (size_t i = 0; i + 1 < ring.size(); ++i) pts.emplace_back(ring[i].first, ring[i].second);
      cdt.insert_constraint(pts.begin(), pts.end(), true);
    }
    for (const auto& s : t.spots) cdt.insert(K::Point_2(s[0], s[1]));
    edges = cdt.number_of_faces() + cdt.number_of_vertices() - 1;
    benchmark::DoNotOptimize(edges);
  }
  state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_TerrainCgalConstrainedDelaunayOfTheSameVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
