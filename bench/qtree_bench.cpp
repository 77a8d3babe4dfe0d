// The quadtree over one million boxes: building it into a root sized for
// the whole extent (all at once), a layer's fill from one million lines
// with its first query, the same build from one million lines, and element by element (the root growing
// as boxes arrive), window queries of a stand's size and of a map sheet's
// size answering each element once, the build-and-query work at four sizes, and the
// point-in-area test on a ring of 100,000 vertices.
//
// The boxes, windows and ring come from qtree_fixture.h, which the
// comparison with GEOS (bench/compare/qtree_compare.cpp, run by
// bench/run-qtree-bench.sh) reads too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/qtree_fixture.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fx = qtree_fixture;

TOwnerEntity* BuildLayer(int count) {
  auto* layer = new TOwnerEntity();
  for (const fx::Box& b : fx::Boxes(count)) {
    auto* e = new TRectEntity();
    e->SetBounds(TRectRec{b.minX, b.minY, b.maxX, b.maxY});
    layer->SetNextElement(e);
  }
  return layer;
}

// What a map layer holds: a line of three vertices in each box.
TOwnerEntity* BuildLineLayer(int count) {
  auto* layer = new TOwnerEntity();
  for (const fx::Box& b : fx::Boxes(count)) {
    fx::Point p[3];
    fx::LineIn(b, p);
    auto* line = new TPolyLineElement();
    for (const fx::Point& q : p) line->AddXY(q.x, q.y);
    line->RecalculateBoundsFromCoords();
    layer->SetNextElement(line);
  }
  return layer;
}

// Kept for the whole run: the model a tree indexes outlives the tree.
TOwnerEntity* Layer(int count) {
  static std::vector<std::pair<int, TOwnerEntity*>> layers;
  for (const auto& [n, layer] : layers)
    if (n == count) return layer;
  layers.emplace_back(count, BuildLayer(count));
  return layers.back().second;
}

TOwnerEntity* LineLayer() {
  static TOwnerEntity* layer = BuildLineLayer(fx::kFullCount);
  return layer;
}

// Into a root sized for the whole extent, all boxes at once (the tree
// inserting them one by one would build).
TRectEntityQTree* BuildSized(TOwnerEntity* layer, int count) {
  const fx::Box x = fx::Extent(count);
  auto* tree = new TRectEntityQTree();
  tree->SetRootForBox(x.minX, x.minY, x.maxX, x.maxY);
  tree->InsertAllIntoLeaves(layer->Children());
  return tree;
}

// The distinct elements a window finds, as a tool that wants each element
// once asks for them.
int64_t DistinctAnswers(std::vector<TElement*>& found, TQTree* tree, const fx::Box& w) {
  tree->ElementsInWindow(w.minX, w.minY, w.maxX, w.maxY, 0, found);
  return static_cast<int64_t>(found.size());
}

void Report(benchmark::State& state, TRectEntityQTree* tree) {
  state.counters["leaves"] = tree->GetLeavesCount();
  state.counters["entries_per_box"] = static_cast<double>(tree->GetElementsCount()) / fx::kFullCount;
}

// The build into a sized root of the layer's million elements.
void TimeSizedBuild(benchmark::State& state, TOwnerEntity* layer) {
  for (auto _ : state) {
    TRectEntityQTree* tree = BuildSized(layer, fx::kFullCount);
    state.PauseTiming();
    Report(state, tree);
    tree->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * fx::kFullCount);
}

void BM_QTreeBuildSized(benchmark::State& state) {
  ScopedHeadlessServices services;
  TimeSizedBuild(state, Layer(fx::kFullCount));
}
BENCHMARK(BM_QTreeBuildSized)->Unit(benchmark::kMillisecond)->Iterations(1);

// A layer's index filled from its million lines as every layer read,
// import or rebuild fills it, with its first window query of 100 m: when a
// tree that makes its query structure lazily pays for it.
void BM_QTreeBuildFirstQuery(benchmark::State& state) {
  ScopedHeadlessServices services;
  TOwnerEntity* layer = LineLayer();
  const fx::Box w = fx::Windows(1, fx::kScalingWindow, fx::kFullCount).front();
  std::vector<TElement*> found;
  int64_t answers = 0;
  for (auto _ : state) {
    auto* tree = new TRectEntityQTree();
    tree->Fill(layer->Children());
    answers = DistinctAnswers(found, tree, w);
    state.PauseTiming();
    tree->Free();
    state.ResumeTiming();
  }
  state.counters["answers"] = static_cast<double>(answers);
  if (answers == 0) state.SkipWithError("the window found nothing");
}
BENCHMARK(BM_QTreeBuildFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

// The build from what map layers hold: one million lines, each of three
// vertices, into a sized root.
void BM_QTreeBuildLines(benchmark::State& state) {
  ScopedHeadlessServices services;
  TimeSizedBuild(state, LineLayer());
}
BENCHMARK(BM_QTreeBuildLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QTreeBuildGrowing(benchmark::State& state) {
  ScopedHeadlessServices services;
  TOwnerEntity* layer = Layer(fx::kFullCount);
  for (auto _ : state) {
    auto* tree = new TRectEntityQTree();
    for (TElement* e : layer->Children()) tree->AddElement(e);
    state.PauseTiming();
    Report(state, tree);
    tree->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * fx::kFullCount);
}
BENCHMARK(BM_QTreeBuildGrowing)->Unit(benchmark::kMillisecond)->Iterations(1);

// One window query of the given side per iteration, over the tree of one
// million boxes built into a sized root.
void BM_QTreeWindowQuery(benchmark::State& state) {
  ScopedHeadlessServices services;
  static TRectEntityQTree* tree = BuildSized(Layer(fx::kFullCount), fx::kFullCount);
  const double side = static_cast<double>(state.range(0));
  const std::vector<fx::Box> windows = fx::Windows(side < 1000 ? 10000 : 500, side, fx::kFullCount);
  int64_t answers = 0;
  size_t i = 0;
  std::vector<TElement*> found;
  for (auto _ : state) {
    answers += DistinctAnswers(found, tree, windows[i]);
    i = (i + 1) % windows.size();
  }
  state.counters["answers_per_query"] =
      benchmark::Counter(static_cast<double>(answers) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QTreeWindowQuery)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Building the index over n boxes and answering n / 10 windows of 100 m,
// at the same density for every n: n log n work.
void BM_QTreeScaling(benchmark::State& state) {
  ScopedHeadlessServices services;
  const int n = static_cast<int>(state.range(0));
  TOwnerEntity* layer = Layer(n);
  const std::vector<fx::Box> windows = fx::Windows(fx::ScalingQueries(n), fx::kScalingWindow, n);
  std::vector<TElement*> found;
  int64_t answers = 0;
  for (auto _ : state) {
    TRectEntityQTree* tree = BuildSized(layer, n);
    for (const fx::Box& w : windows) answers += DistinctAnswers(found, tree, w);
    state.PauseTiming();
    tree->Free();
    state.ResumeTiming();
  }
  state.counters["answers"] = static_cast<double>(answers) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QTreeScaling)
    ->Arg(fx::kScalingSizes[0])
    ->Arg(fx::kScalingSizes[1])
    ->Arg(fx::kScalingSizes[2])
    ->Arg(fx::kScalingSizes[3])
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The point-in-area test of an area of 100,000 vertices, the model's own
// form of a ring (its vertex store), against inside, outside and on-line
// points in turn.
void BM_PointInAreaRing(benchmark::State& state) {
  ScopedHeadlessServices services;
  auto* area = new TAreaElement();
  for (const fx::Point& p : fx::Ring()) area->AddXY(p.x, p.y);
  const std::vector<fx::Point> probes = fx::RingProbes();
  size_t i = 0;
  int64_t inside = 0;
  for (auto _ : state) {
    const fx::Point& p = probes[i];
    inside += area->IsPointInRing(p.x, p.y);
    i = (i + 1) % probes.size();
  }
  state.counters["inside_share"] = static_cast<double>(inside) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * fx::kRingVertices);
  area->Free();
}
BENCHMARK(BM_PointInAreaRing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
