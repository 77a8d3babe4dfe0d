// The frameless line editor over the detail lines of a forest unit of
// 224 x 224 stand groups of 10 m (tests/support/foresttools): "LIN_DET"
// holds 100,800 block line features. Its activation indexes the layer and
// gathers the lines of two snap layers (LIN_DET again and LIN_Unit, the
// unit's outline) into the snap index; storing a changed line with
// Mavelogy re-nodes the lines around it in the middle of the map, where
// every line has its neighbours on all sides.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "editing/editors/noframeeditor.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "support/editorworld.h"
#include "support/foresttools/detailgrid.h"

namespace sulka {
namespace {

constexpr int kCells = 224;
constexpr double kSide = 10;

struct DetailWorld : bench::EditorWorld {
  DetailWorld() {
    grid = bench::MakeUnitGrid(holder, kCells, kSide);
    // The unit's outline, the second snap layer.
    const double x0 = grid.linDet->GetMinX(), y0 = grid.linDet->GetMinY();
    const double x1 = grid.linDet->GetMaxX(), y1 = grid.linDet->GetMaxY();
    auto* outline = new TPolyLineElement();
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) outline->AddXY(x, y);
    outline->RecalculateBoundsFromCoords();
    grid.linUnit->AddElement(outline);
    // 200 m of the middle of the map on a full-screen picture.
    cx = (x0 + x1) / 2;
    cy = (y0 + y1) / 2;
    device = AddScreen({cx - 100, cy - 56, cx + 100, cy + 56});
  }

  TPolyLineEditorNoFrame* NewEditor() {
    auto* editor = EditorWorld::NewEditor<TPolyLineEditorNoFrame>(device, "LIN_DET");
    editor->SnapLevels = "WORLD.ObjectModel.DATA.LIN_DET,WORLD.ObjectModel.DATA.LIN_Unit";
    auto* snap = new TPointLineSnapTool();
    snap->SnapToLine = snap->SnapToLinePoint = snap->SnapToLineBody = true;
    snap->SnapDistance = 2;
    editor->SetSnapTool(snap);
    return editor;
  }

  testing::DetailGrid grid;
  TBitmapDevice* device = nullptr;
  double cx = 0, cy = 0;
};

void BM_NoFrameEditorActivation(benchmark::State& state) {
  DetailWorld w;
  int64_t indexed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineEditorNoFrame* editor = w.NewEditor();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    indexed = bench::IndexedCount(editor->LevelTree());
    if (indexed != w.grid.linDet->GetCount() || bench::IndexedCount(editor->SnapTree()) != indexed + 1)
      state.SkipWithError("the indexes miss lines");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(indexed);
}
BENCHMARK(BM_NoFrameEditorActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each run picks another line near the middle, bends it by a new vertex
// beyond the next cell edge and stores it; the store nodes it with the
// edge it crosses twice, and the lines around with it.
void BM_NoFrameEditorStoreWithMavelogy(benchmark::State& state) {
  DetailWorld w;
  TPolyLineEditorNoFrame* editor = w.NewEditor();
  editor->Mavelogy = true;
  editor->Activate();
  w.services.pump.ProcessMessages();
  TPageProjection* p = w.device->GetProjection();
  const double x0 = w.grid.linDet->GetMinX(), y0 = w.grid.linDet->GetMinY();
  const int c0 = static_cast<int>((w.cx - x0) / kSide) - 4, r0 = static_cast<int>((w.cy - y0) / kSide);
  int run = 0;
  const int before = w.grid.linDet->GetCount();
  for (auto _ : state) {
    state.PauseTiming();
    // The middle of a horizontal cell edge.
    const double mx = x0 + (c0 + run % 8) * kSide + kSide / 2, my = y0 + (r0 + run / 8 % 4) * kSide;
    ++run;
    const auto [px, py] = bench::PixelOf(p, mx, my);
    bench::SendMouse(editor, MessageCode::MouseMove, px, py);
    bench::SendMouse(editor, MessageCode::MouseUp, px, py);
    w.services.pump.ProcessMessages();
    TPolyElement* line = editor->Working();
    if (editor->EditState != 2 || !line || line->GetCoordsCount() < 2) {
      state.SkipWithError("no line was picked");
      break;
    }
    line->InsertXY(1, mx, my + 1.2 * kSide);
    editor->Modified = true;
    state.ResumeTiming();
    editor->FinishEdit();
  }
  // Each store splits the bent line and the edge it crosses.
  if (w.grid.linDet->GetCount() < before + 2 * run) state.SkipWithError("the stores noded nothing");
  state.counters["lines"] = static_cast<double>(w.grid.linDet->GetCount());
}
BENCHMARK(BM_NoFrameEditorStoreWithMavelogy)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace sulka
