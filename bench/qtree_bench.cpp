// The quadtree over one million boxes: building it element by element (the
// root growing as boxes arrive), building it into a root sized for the
// whole extent, and window queries of a stand's size and of a map sheet's
// size over the built tree.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/rectentity.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kBoxes = 1'000'000;
// A 40 km square of S-JTSK coordinates; boxes of 5 to 120 m, as stands,
// parcels and their boundary lines are.
constexpr double kOriginX = -760000, kOriginY = -1080000, kExtent = 40000;

TOwnerEntity* BuildBoxes() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> pos(0, kExtent), size(5, 120);
  auto* layer = new TOwnerEntity();
  for (int i = 0; i < kBoxes; ++i) {
    auto* e = new TRectEntity();
    const double x = kOriginX + pos(rng), y = kOriginY + pos(rng);
    e->SetBounds(TRectRec{x, y, x + size(rng), y + size(rng)});
    layer->SetNextElement(e);
  }
  return layer;
}

TOwnerEntity* Boxes() {
  static TOwnerEntity* layer = BuildBoxes();  // kept for the whole run
  return layer;
}

void Report(benchmark::State& state, TRectEntityQTree* tree) {
  state.counters["leaves"] = tree->GetLeavesCount();
  state.counters["entries_per_box"] = static_cast<double>(tree->GetElementsCount()) / kBoxes;
}

void BM_QTreeBuildGrowing(benchmark::State& state) {
  ScopedHeadlessServices services;
  TOwnerEntity* layer = Boxes();
  for (auto _ : state) {
    auto* tree = new TRectEntityQTree();
    for (TElement* e : layer->Children()) tree->AddElement(e);
    state.PauseTiming();
    Report(state, tree);
    tree->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_QTreeBuildGrowing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QTreeBuildSized(benchmark::State& state) {
  ScopedHeadlessServices services;
  TOwnerEntity* layer = Boxes();
  for (auto _ : state) {
    auto* tree = new TRectEntityQTree();
    tree->SetRootForBox(kOriginX, kOriginY, kOriginX + kExtent + 120, kOriginY + kExtent + 120);
    for (TElement* e : layer->Children()) tree->InsertIntoLeaves(e);
    state.PauseTiming();
    Report(state, tree);
    tree->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_QTreeBuildSized)->Unit(benchmark::kMillisecond)->Iterations(3);

// Window queries of the given side, counting every answer (an element in
// several leaves the window reaches counts once per leaf).
void BM_QTreeWindowQuery(benchmark::State& state) {
  ScopedHeadlessServices services;
  static TRectEntityQTree* tree = [] {
    auto* t = new TRectEntityQTree();
    for (TElement* e : Boxes()->Children()) t->AddElement(e);
    return t;
  }();
  const double side = static_cast<double>(state.range(0));
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> pos(0, kExtent - side);
  int64_t answers = 0;
  TQTreeWalker walker;
  for (auto _ : state) {
    const double x = kOriginX + pos(rng), y = kOriginY + pos(rng);
    for (TElement* e = walker.First(tree, x, y, x + side, y + side, 0); e; e = walker.Next()) ++answers;
  }
  state.counters["answers_per_query"] =
      benchmark::Counter(static_cast<double>(answers) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QTreeWindowQuery)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
