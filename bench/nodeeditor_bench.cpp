// The node editor over the detail lines of a forest unit of 224 x 224 stand
// groups of 10 m (tests/support/foresttools): "LIN_DET" holds 100,800 lines,
// one for each cell edge, meeting at 50,625 nodes. The whole unit is shown
// on a full-screen picture. Measured: the activation (noding and indexing
// the layer), a band over 100 x 100 nodes, and applying a move of 32 x 32
// selected nodes with the lines that end there re-indexed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "editing/editors/nodeeditor.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "support/editorworld.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"
#include "ui/inputevents.h"

namespace sulka {
namespace {

constexpr int kCells = 224;
constexpr double kSide = 10;

struct NodeWorld : bench::EditorWorld {
  NodeWorld() {
    grid = bench::MakeUnitGrid(holder, kCells, kSide);
    x0 = grid.linDet->GetMinX();
    y0 = grid.linDet->GetMinY();
    device = AddScreen({x0 - 10, y0 - 10, grid.linDet->GetMaxX() + 10, grid.linDet->GetMaxY() + 10});
  }

  TNodeEditor* NewEditor() {
    auto* editor = new TNodeEditor();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->LevelName = "WORLD.ObjectModel.DATA.LIN_DET";
    editor->PixelTolerance = 3;
    return editor;
  }

  // The pixel of the node at the cell corner.
  void Pixel(int column, int row, int32_t& px, int32_t& py) const {
    const TPagePoint at = device->GetProjection()->ModelToPagePoint(x0 + column * kSide, y0 + row * kSide);
    px = static_cast<int32_t>(std::lround(at.X));
    py = static_cast<int32_t>(std::lround(at.Y));
  }

  testing::DetailGrid grid;
  TBitmapDevice* device = nullptr;
  double x0 = 0, y0 = 0;
};

void Handle(TElement* tool, MessageCode code, uint8_t button, int32_t x, int32_t y) {
  bench::SendMouse(tool, code, x, y, button);
}

void Escape(TElement* tool) {
  auto* k = new TFenraKeyEvent();
  k->Message = CodeOf(MessageCode::Key);
  k->Key = vk::Escape;
  TFenraMessage* msg = k;
  bool handled = false;
  tool->HandleMessage(msg, handled);
  if (msg) msg->Free();
}

// A band from corner (c0, r0) to corner (c1, r1), half a cell beyond them.
void Band(NodeWorld& w, TNodeEditor* editor, int c0, int r0, int c1, int r1) {
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  w.Pixel(c0, r0, ax, ay);
  w.Pixel(c1, r1, bx, by);
  const int32_t pad = 3;
  Handle(editor, MessageCode::MouseMove, 0, ax - pad, ay + pad);
  Handle(editor, MessageCode::MouseDown, 0, ax - pad, ay + pad);
  Handle(editor, MessageCode::DragStart, 0, 0, 0);
  Handle(editor, MessageCode::DragOver, 0, bx + pad, by - pad);
  Handle(editor, MessageCode::DragEnd, 0, bx + pad, by - pad);
}

void BM_NodeEditorActivation(benchmark::State& state) {
  NodeWorld w;
  int64_t nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TNodeEditor* editor = w.NewEditor();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    nodes = bench::IndexedCount(editor->NodeTree());
    if (bench::IndexedCount(editor->LineTree()) != w.grid.linDet->GetCount() || nodes != (kCells + 1) * (kCells + 1))
      state.SkipWithError("the indexes miss lines or nodes");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(w.grid.linDet->GetCount());
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_NodeEditorActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NodeEditorBand(benchmark::State& state) {
  NodeWorld w;
  TNodeEditor* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  size_t selected = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Escape(editor);
    state.ResumeTiming();
    Band(w, editor, 50, 50, 149, 149);
    state.PauseTiming();
    selected = editor->SelectedNodes().size();
    if (selected != 100 * 100) state.SkipWithError("the band missed nodes");
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(selected);
}
BENCHMARK(BM_NodeEditorBand)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each run selects 32 x 32 nodes by a band, picks them up at a corner node
// and puts them down two pixels aside; the next run brings them back.
void BM_NodeEditorApplyMove(benchmark::State& state) {
  NodeWorld w;
  TNodeEditor* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  int run = 0;
  size_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Escape(editor);
    Band(w, editor, 100, 100, 131, 131);
    moved = editor->SelectedNodes().size();
    int32_t px = 0, py = 0;
    w.Pixel(100, 100, px, py);
    const int32_t shift = run % 2 == 0 ? 2 : -2;
    if (run % 2 == 1) px += 2;
    ++run;
    Handle(editor, MessageCode::MouseMove, 0, px, py);
    Handle(editor, MessageCode::MouseUp, 0, px, py);
    Handle(editor, MessageCode::MouseMove, 0, px + shift, py);
    if (editor->EditState != TNodeEditor::kMoving || moved != 32 * 32) {
      state.SkipWithError("the selection was not picked up");
      break;
    }
    state.ResumeTiming();
    Handle(editor, MessageCode::MouseUp, 0, px + shift, py);
    state.PauseTiming();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(moved);
}
BENCHMARK(BM_NodeEditorApplyMove)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace sulka
