// Terrain network figures over the hills of terrain_hills.h (100,000 contour
// vertices and 1,000 spot heights), at the default search square (1,000 m)
// and link distance (100 m). Beside it the constrained Delaunay
// triangulation of the same vertices and segments in CGAL: another network
// (it joins vertices of one contour where ours prefers edges between
// heights), timed only for orientation. The same two over one steep cone
// of 50 concentric rings of 2,000 vertices 6 m apart.
// bench/run-terrain-compare.sh sets the two side by side in turns with
// their outputs compared.

#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <string>
#include <vector>

#include "app/registerall.h"
#include "checks/layers/terrain.h"
#include "checks/terrain_fixture.h"
#include "core/elements/owned.h"
#include "peakmemory.h"
#include "terrain_hills.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using namespace testing_terrain;
using terrain_hills::MakeRings;
using terrain_hills::MakeTerrain;
using terrain_hills::Terrain;

void RunTool(benchmark::State& state, const Terrain& t) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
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

void RunCgal(benchmark::State& state, const Terrain& t) {
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;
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

void BM_TerrainNetworkOfAHundredThousandContourVertices(benchmark::State& state) { RunTool(state, MakeTerrain()); }
BENCHMARK(BM_TerrainNetworkOfAHundredThousandContourVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TerrainCgalConstrainedDelaunayOfTheSameVertices(benchmark::State& state) { RunCgal(state, MakeTerrain()); }
BENCHMARK(BM_TerrainCgalConstrainedDelaunayOfTheSameVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

// One steep cone of 50 concentric contour rings (terrain_hills.h).
void BM_TerrainNetworkOfFiftyConcentricRings(benchmark::State& state) { RunTool(state, MakeRings()); }
BENCHMARK(BM_TerrainNetworkOfFiftyConcentricRings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TerrainCgalConstrainedDelaunayOfTheConcentricRings(benchmark::State& state) { RunCgal(state, MakeRings()); }
BENCHMARK(BM_TerrainCgalConstrainedDelaunayOfTheConcentricRings)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
