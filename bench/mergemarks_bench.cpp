// The merge-mark editor over the detail lines of a forest unit of 224 x 224
// stand groups of 10 m (tests/support/foresttools): "LIN_DET" holds 100,800
// lines, one for each cell edge; the merge layer "LIN_SLU" holds 1,000
// merge lines. The whole unit is shown on a full-screen picture. Measured:
// the activation (both layers indexed) and a hit test of the mouse over the
// lines.

#include <benchmark/benchmark.h>

#include <string>

#include "editing/editors/mergemarks.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/editorworld.h"
#include "support/foresttools/detailgrid.h"

namespace sulka {
namespace {

constexpr int kCells = 224;
constexpr double kSide = 10;
constexpr int kMergeLines = 1000;

struct MergeWorld : bench::EditorWorld {
  MergeWorld() {
    // A stand a row, a group a column: every edge between two cells is a
    // line of LIN_DET.
    grid = testing::MakeDetailGrid(holder, kCells, kCells, kSide, [](int c, int r) {
      return testing::CellPath{1, "A", std::to_string(r + 1), std::to_string(c + 1)};
    });
    merge = new TPolyLineCollection();
    merge->SetName("LIN_SLU");
    holder->SetNextElement(merge);
    // Short merge lines across the cells of the lowest rows.
    const double x0 = grid.linDet->GetMinX(), y0 = grid.linDet->GetMinY();
    for (int i = 0; i < kMergeLines; ++i) {
      auto* g = new TPolyLineElement();
      const double x = x0 + (i % kCells) * kSide + 2, y = y0 - kSide * (1 + i / kCells);
      g->AddXY(x, y);
      g->AddXY(x + 6, y);
      g->RecalculateBoundsFromCoords();
      auto* line = new TMavelLineElement();
      line->SetGeometry(g);
      line->Druh = 2;
      line->Symbol = 1009;
      merge->AddElement(line);
    }
    device = AddScreen({x0 - 10, y0 - 60, grid.linDet->GetMaxX() + 10, grid.linDet->GetMaxY() + 10});
  }

  TSluckovani* NewEditor() {
    auto* editor = new TSluckovani();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->SetDetLevel("WORLD.ObjectModel.DATA.LIN_DET");
    editor->SetSLULevel("WORLD.ObjectModel.DATA.LIN_SLU");
    editor->PixelTolerance = 4;
    editor->Slucka = 1009;
    editor->SetDruhyList("1,2");
    return editor;
  }

  testing::DetailGrid grid;
  TPolyLineCollection* merge = nullptr;
  TBitmapDevice* device = nullptr;
};

void BM_MergeMarksActivation(benchmark::State& state) {
  MergeWorld w;
  for (auto _ : state) {
    state.PauseTiming();
    TSluckovani* editor = w.NewEditor();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    if (bench::IndexedCount(editor->DetailTree()) != w.grid.linDet->GetCount() ||
        bench::IndexedCount(editor->MergeTree()) != kMergeLines || editor->EditState != 2)
      state.SkipWithError("the indexes miss lines");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(w.grid.linDet->GetCount());
}
BENCHMARK(BM_MergeMarksActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

// The mouse moving across the unit: each move picks in both indexes and
// tests the detail line it finds.
void BM_MergeMarksHitTest(benchmark::State& state) {
  MergeWorld w;
  TSluckovani* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  int step = 0;
  for (auto _ : state) {
    const double x = w.grid.linDet->GetMinX() + (step % kCells) * kSide + 5;
    const double y = w.grid.linDet->GetMinY() + (step / kCells % kCells) * kSide;
    ++step;
    const auto [px, py] = bench::PixelOf(w.device->GetProjection(), x, y);
    bench::SendMouse(editor, MessageCode::MouseMove, px, py);
    // The cursor changes the moves post.
    if (step % 256 == 0) w.services.pump.ProcessMessages();
  }
}
BENCHMARK(BM_MergeMarksHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
