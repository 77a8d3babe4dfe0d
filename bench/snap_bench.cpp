// The line snap tool as a line editor runs it on every mouse move: the
// boundary layer of 100,800 lines of five vertices (bench/snap_fixture.h)
// indexed by the tool that prepares the selectors' layers, and 100,000
// points spread over it snapped at 2 m and at 20 m, each timed on its own
// so that the slow ones show (p99). Beside them the first snap after the
// index is built, and the building itself.
//
// bench/run-snap-bench.sh runs these with the GEOS peer
// (bench/geos/snap_peer.cpp) on the same lines and points.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/snap_fixture.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fx = snap_fixture;
using Clock = std::chrono::steady_clock;

// Kept for the whole run: the model a tree indexes outlives the tree.
TPolyLineString* Layer() {
  static TPolyLineString* layer = [] {
    auto* l = new TPolyLineString();
    for (const std::vector<fx::Point>& pts : fx::Lines()) {
      auto* line = new TPolyLineElement();
      for (const fx::Point& p : pts) line->AddXY(p.x, p.y);
      line->RecalculateBoundsFromCoords();
      l->AddElement(line);
    }
    return l;
  }();
  return layer;
}

// As the selectors prepare their layers.
TRectEntityQTree* LevelTree(TEntity* layer) {
  auto* tool = new TAddEntityToQTree();
  tool->SetInput(layer);
  tool->DoIt();
  TRectEntityQTree* tree = tool->GetOutput() ? tool->GetOutput()->As<TRectEntityQTree>() : nullptr;
  tool->Free();
  return tree;
}

TPointLineSnapTool* SnapTool(TRectEntityQTree* tree, double distance) {
  auto* tool = new TPointLineSnapTool();
  tool->SetFrameQT(tree);
  tool->SnapToLine = tool->SnapToLinePoint = tool->SnapToLineBody = true;
  tool->SnapDistance = distance;
  return tool;
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// All 100,000 points per iteration; the counters are of single snaps.
void BM_SnapToolQueries(benchmark::State& state) {
  ScopedHeadlessServices services;
  static TRectEntityQTree* tree = LevelTree(Layer());
  const double distance = static_cast<double>(state.range(0));
  TPointLineSnapTool* tool = SnapTool(tree, distance);
  const std::vector<fx::Point> points = fx::Queries();
  std::vector<double> times(points.size());
  int64_t snapped = 0;
  // Once over all points first, as a mouse that has moved about a while.
  for (const fx::Point& p : points) {
    tool->X = p.x;
    tool->Y = p.y;
    tool->DoIt();
  }
  for (auto _ : state) {
    snapped = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const Clock::time_point start = Clock::now();
      tool->X = points[i].x;
      tool->Y = points[i].y;
      tool->DoIt();
      times[i] = Microseconds(Clock::now() - start);
      snapped += tool->Snapped;
    }
  }
  state.counters["p50_us"] = fx::Percentile(times, 0.50);
  state.counters["p99_us"] = fx::Percentile(times, 0.99);
  state.counters["snapped_share"] = static_cast<double>(snapped) / static_cast<double>(points.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  tool->Free();
}
BENCHMARK(BM_SnapToolQueries)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first snap on a tree just built, the time a line editor's first
// mouse move waits; another layer's tree is built in between, as the
// selectors prepare more than one.
void BM_SnapFirstQueryAfterBuild(benchmark::State& state) {
  ScopedHeadlessServices services;
  TPolyLineString* layer = Layer();
  static TPolyLineString* other = [] {
    auto* l = new TPolyLineString();
    for (int i = 0; i < 1000; ++i) {
      auto* line = new TPolyLineElement();
      line->AddXY(fx::kOriginX + i, fx::kOriginY - 10);
      line->AddXY(fx::kOriginX + i + 0.5, fx::kOriginY - 20);
      line->RecalculateBoundsFromCoords();
      l->AddElement(line);
    }
    return l;
  }();
  const fx::Point at = fx::Corner(fx::kCells / 2, fx::kCells / 2);
  int64_t snapped = 0;
  for (auto _ : state) {
    TRectEntityQTree* tree = LevelTree(layer);
    TRectEntityQTree* second = LevelTree(other);
    TPointLineSnapTool* tool = SnapTool(tree, 2);
    tool->X = at.x + 0.5;
    tool->Y = at.y + 0.5;
    const Clock::time_point start = Clock::now();
    tool->DoIt();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    snapped += tool->Snapped;
    tool->Free();
    second->Free();
    tree->Free();
  }
  state.counters["snapped"] = static_cast<double>(snapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapFirstQueryAfterBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// "LEVEL QT": the index over the whole layer.
void BM_LevelQTreeBuild(benchmark::State& state) {
  ScopedHeadlessServices services;
  TPolyLineString* layer = Layer();
  for (auto _ : state) {
    TRectEntityQTree* tree = LevelTree(layer);
    state.PauseTiming();
    state.counters["leaves"] = tree->GetLeavesCount();
    tree->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * fx::kLineCount);
}
BENCHMARK(BM_LevelQTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
