// The border zipper over two borders of a forest unit of 224 x 224 stand
// groups of 10 m (tests/support/foresttools): border 1 is "LIN_DET" with its
// 100,800 lines, border 2 "LIN_PAR", a copy of every line half a metre
// aside. Below the unit lie a line of each border with 10,002 vertices.
// Measured: the activation (noding and indexing both borders) and a zip of
// the long line of border 1 onto that of border 2, replacing its 10,000
// inner vertices and moving its two end nodes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "core/elements/message.h"
#include "editing/editors/borderzip.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/bitmapdevice.h"
#include "support/editorworld.h"
#include "support/foresttools/detailgrid.h"

namespace sulka {
namespace {

constexpr int kCells = 224;
constexpr double kSide = 10;
constexpr int kLongVertices = 10'002;
constexpr double kLongLength = 2000;

struct ZipWorld : bench::EditorWorld {
  ZipWorld() {
    grid = bench::MakeUnitGrid(holder, kCells, kSide);
    x0 = grid.linDet->GetMinX();
    y0 = grid.linDet->GetMinY();
    linPar = new TPolyLineCollection();
    linPar->SetName("LIN_PAR");
    holder->SetNextElement(linPar);
    for (TElement* e : grid.linDet->Children()) {
      auto* line = e->As<TPolyLineElement>();
      if (!line) continue;
      auto* copy = new TPolyLineElement();
      for (int i = 0; i < line->GetCoordsCount(); ++i) copy->AddXY(line->GetCoordX(i) + 0.5, line->GetCoordY(i) + 0.5);
      copy->RecalculateBoundsFromCoords();
      linPar->AddElement(copy);
    }
    // The long lines, zigzagging a metre about their courses.
    long1 = LongLine(y0 - 150);
    grid.linDet->AddElement(long1);
    long2 = LongLine(y0 - 100);
    linPar->AddElement(long2);
    device = AddScreen({x0 - 10, y0 - 200, grid.linDet->GetMaxX() + 10, grid.linDet->GetMaxY() + 10});
  }

  static TPolyLineElement* LongLine(double y) {
    auto* line = new TPolyLineElement();
    for (int i = 0; i < kLongVertices; ++i)
      line->AddXY(i * kLongLength / (kLongVertices - 1), y + (i % 2 == 0 ? 1 : -1) * (i > 0 && i < kLongVertices - 1));
    line->RecalculateBoundsFromCoords();
    return line;
  }

  TLineBorderZip* NewZipper() {
    auto* editor = new TLineBorderZip();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->LevelName = "WORLD.ObjectModel.DATA.LIN_DET";
    editor->Level1Name = "WORLD.ObjectModel.DATA.LIN_PAR";
    editor->PixelTolerance = 4;
    return editor;
  }

  void Click(TLineBorderZip* editor, double x, double y) const {
    const auto [px, py] = bench::PixelOf(device->GetProjection(), x, y);
    bench::SendMouse(editor, MessageCode::MouseMove, px, py);
    bench::SendMouse(editor, MessageCode::MouseUp, px, py);
  }

  testing::DetailGrid grid;
  TPolyLineCollection* linPar = nullptr;
  TPolyLineElement* long1 = nullptr;
  TPolyLineElement* long2 = nullptr;
  TBitmapDevice* device = nullptr;
  double x0 = 0, y0 = 0;
};

void BM_BorderZipActivation(benchmark::State& state) {
  ZipWorld w;
  for (auto _ : state) {
    state.PauseTiming();
    TLineBorderZip* editor = w.NewZipper();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    const int64_t lines1 = bench::IndexedCount(editor->Border(0).LineTree());
    const int64_t lines2 = bench::IndexedCount(editor->Border(1).LineTree());
    if (lines1 != w.grid.linDet->GetCount() || lines2 != w.linPar->GetCount())
      state.SkipWithError("the indexes miss lines");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines1"] = static_cast<double>(w.grid.linDet->GetCount());
  state.counters["lines2"] = static_cast<double>(w.linPar->GetCount());
}
BENCHMARK(BM_BorderZipActivation)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each run picks the ends of the two long lines (after the first run the
// first line's ends lie on the second's) and times the fifth click.
void BM_BorderZipZip(benchmark::State& state) {
  ZipWorld w;
  TLineBorderZip* editor = w.NewZipper();
  editor->Activate();
  w.services.pump.ProcessMessages();
  const double y1 = w.long2->GetCoordY(0);
  const double xEnd = w.long2->GetCoordX(kLongVertices - 1);
  double y0 = w.long1->GetCoordY(0);
  for (auto _ : state) {
    state.PauseTiming();
    w.Click(editor, 0, y0);
    w.Click(editor, 0, y1);
    w.Click(editor, xEnd, y0);
    w.Click(editor, xEnd, y1);
    if (editor->Step() != 5) {
      state.SkipWithError("the four picks were not made");
      break;
    }
    state.ResumeTiming();
    w.Click(editor, 0, y1);
    state.PauseTiming();
    if (w.long1->GetCoordsCount() != kLongVertices || w.long1->GetCoordY(1) != w.long2->GetCoordY(1)) {
      state.SkipWithError("the line was not zipped");
      break;
    }
    // The next run zips it again from where it lies now.
    y0 = y1;
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["vertices"] = kLongVertices - 2;
}
BENCHMARK(BM_BorderZipZip)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace sulka
