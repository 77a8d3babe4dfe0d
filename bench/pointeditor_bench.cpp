// The point editor over a block point layer of 100,000 points, a point every
// 10 m on a square of 3,160 m (the trees of an inventory, say). Its
// activation indexes the layer; a mouse move over the map picks the point
// under the mouse from that index, each move timed on its own (p99), on a
// full-screen picture of 200 m of the middle of the layer.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/snap_fixture.h"
#include "editing/editors/pointeditor.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "support/editorworld.h"

namespace sulka {
namespace {

namespace fx = snap_fixture;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 316;
constexpr double kStep = 10;
constexpr int kMoves = 2000;

struct PointWorld : bench::EditorWorld {
  PointWorld() {
    layer = new TPointCollection();
    layer->SetName("PNT");
    holder->SetNextElement(layer);
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c) {
        auto* g = new TPointElement();
        g->SetMinX(c * kStep);
        g->SetMinY(r * kStep);
        auto* p = new TMavelPointElement();
        p->SetGeometry(g);
        layer->AddElement(p);
      }
    const double middle = kSide * kStep / 2;
    device = AddScreen({middle - 100, middle - 56, middle + 100, middle + 56});
  }

  TPointEditor* NewEditor() {
    auto* editor = EditorWorld::NewEditor<TPointEditor>(device, "PNT");
    editor->SetInterpretName("TInterpretMavBodu");
    return editor;
  }

  TPointCollection* layer = nullptr;
  TBitmapDevice* device = nullptr;
};

void BM_PointEditorActivation(benchmark::State& state) {
  PointWorld w;
  int64_t indexed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPointEditor* editor = w.NewEditor();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    indexed = bench::IndexedCount(editor->LevelTree());
    if (indexed != w.layer->GetCount() || editor->EditState != 1) state.SkipWithError("the index misses points");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["points"] = static_cast<double>(indexed);
}
BENCHMARK(BM_PointEditorActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

// Half the moves land on a point (the cursor says "old"), half between.
void BM_PointEditorPick(benchmark::State& state) {
  PointWorld w;
  TPointEditor* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  TPageProjection* p = w.device->GetProjection();
  const double middle = kSide * kStep / 2;
  std::vector<double> times;
  times.reserve(kMoves);
  int found = 0;
  for (auto _ : state) {
    times.clear();
    found = 0;
    for (int i = 0; i < kMoves; ++i) {
      const double mx = middle - 90 + (i % 19) * kStep + (i % 2 ? kStep / 2 : 0);
      const double my = middle - 50 + (i / 19 % 10) * kStep;
      const auto [px, py] = bench::PixelOf(p, mx, my);
      const Clock::time_point begin = Clock::now();
      bench::SendMouse(editor, MessageCode::MouseMove, px, py);
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      found += editor->GetCursorIndex() == 1;
      state.PauseTiming();
      w.services.pump.ProcessMessages();
      state.ResumeTiming();
    }
  }
  if (found == 0 || found == kMoves) state.SkipWithError("the picks found all or nothing");
  state.counters["found"] = found;
  state.counters["p50_us"] = fx::Percentile(times, 0.50);
  state.counters["p99_us"] = fx::Percentile(times, 0.99);
  state.SetItemsProcessed(state.iterations() * kMoves);
  editor->Free();
}
BENCHMARK(BM_PointEditorPick)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
