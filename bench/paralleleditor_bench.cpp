// The parallel line editor and the parallel line it draws with.
//
// BM_ParallelPreviewMove: a picked line of 2,000 vertices (a wavy line
// across a full-screen picture) with rounded corners at an arc step of 5 %;
// every mouse move crosses the line, so the side changes and the preview
// (the line's overlay and the lines at the distance and at twice it) is
// erased and drawn again: the most a move makes the editor do.
//
// BM_ParalelStandLines: the parallel line beside each of the boundary
// lines of a forest unit of 58 x 57 stand groups (about 10,000 lines of 10
// vertices, bench/support/genunit.h), at 2 m on the left with rounded
// corners, through the tool as the editor and the line symbols run it.
// With SULKA_PARALLEL_WKT set, the lines are written there (linie.wkt) for
// geosop's offsetCurve (bench/run-parallel-bench.sh).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <string>

#include "support/editorworld.h"
#include "support/genunit.h"
#include "editing/editors/paralleleditor.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/paralleltool.h"
#include "geometry/rectentity.h"

namespace sulka {
namespace {

using bench::PixelOf;
using bench::SendMouse;

void BM_ParallelPreviewMove(benchmark::State& state) {
  bench::EditorWorld w;
  auto* layer = new TPolyLineCollection();
  layer->SetName("LIN");
  w.holder->SetNextElement(layer);
  // 2,000 vertices over 1,000 m, waving 3 m about the middle.
  auto* line = new TPolyLineElement();
  constexpr int kVertices = 2000;
  for (int i = 0; i < kVertices; ++i) line->AddXY(i * 0.5, 3 * std::sin(i * 0.7));
  line->RecalculateBoundsFromCoords();
  auto* feature = new TMavelLineElement();
  feature->SetGeometry(line);
  layer->AddElement(feature);
  TBitmapDevice* device = w.AddScreen({-10, -280, 1010, 280});
  auto* editor = w.NewEditor<TMultiParalelLineEditor>(device, "LIN");
  editor->Distance = 4;
  editor->UseArcStep = true;
  editor->ArcStep = 5;
  editor->Activate();
  w.services.pump.ProcessMessages();
  TPageProjection* p = device->GetProjection();
  const auto [px, py] = PixelOf(p, line->GetCoordX(1000), line->GetCoordY(1000));
  SendMouse(editor, MessageCode::MouseMove, px, py);
  SendMouse(editor, MessageCode::MouseUp, px, py);
  w.services.pump.ProcessMessages();
  if (editor->EditState != TMultiParalelLineEditor::kChoosingSide) {
    state.SkipWithError("the line was not picked");
    return;
  }
  // Well above and well below the line, by the same segment.
  const auto above = PixelOf(p, line->GetCoordX(1000), 20), below = PixelOf(p, line->GetCoordX(1000), -20);
  int moves = 0, flips = 0;
  for (auto _ : state) {
    const auto& at = moves++ % 2 ? above : below;
    const int32_t before = editor->Side();
    SendMouse(editor, MessageCode::MouseMove, at.first, at.second);
    flips += editor->Side() != before;
  }
  if (flips != moves) state.SkipWithError("a move did not change the side");
  state.counters["vertices"] = kVertices;
  editor->Free();
  w.services.pump.ProcessMessages();
}
BENCHMARK(BM_ParallelPreviewMove)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ParalelStandLines(benchmark::State& state) {
  ToolWorld w;
  bench::ForestUnitSize size;
  size.columns = 58;
  size.rows = 57;
  size.holeEvery = 0;
  size.attributes = false;
  const bench::ForestUnit unit = bench::GenerateForestUnit(w.holder, size);
  if (const char* dir = std::getenv("SULKA_PARALLEL_WKT"))
    if (!bench::WriteForestUnitPeerFiles(unit, dir)) state.SkipWithError("the peer files cannot be written");
  Owned<TParalel> tool(new TParalel());
  tool->SetParams(0, 5, 2);
  int64_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (TElement* e : unit.lines->Children()) {
      tool->SetInput(e->As<TGeometryElement>()->GetGeometry());
      tool->DoIt();
      TElement* out = tool->GetOutput();
      if (out) {
        vertices += out->AsEntity()->GetCount();
        tool->SetOutput(nullptr);
        out->Free();
      }
    }
  }
  state.counters["lines"] = unit.lineCount;
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_ParalelStandLines)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka
