// The label editor over 50,000 labels of the project plus 50,000 of the
// same layer in one auxiliary project, a label every 10 m on 250 x 200
// places (the auxiliary labels beside them). Its activation indexes both;
// a mouse move picks the label under the mouse, each move timed on its own
// (p99); one drag step of a label with a leader moves it, makes its leader
// again and draws the overlay twice on a full-screen picture.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/snap_fixture.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationeditor.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/strokefont.h"
#include "support/editorworld.h"
#include "toolworld_fixture.h"
#include "ui/inputevents.h"

namespace sulka {
namespace {

namespace fx = snap_fixture;
using Clock = std::chrono::steady_clock;

constexpr int kColumns = 250;
constexpr int kRows = 200;
constexpr double kStep = 10;
// Moves timed in one pass, enough that p99 rests on the 20 slowest rather than on one outlier.
constexpr int kMoves = 2000;

// Labels are added row by row, so the label of row r and column c is element r * kColumns + c.
// LabelWorld finds the dragged label by that index, so the order of the two loops must stay.
TGeometryAnnotationCollection* NewLayer(TEntity* into, double dx) {
  auto* layer = new TGeometryAnnotationCollection();
  layer->SetName("POPISY");
  layer->SetElementClassName("TGeometryElement");
  layer->PropertyName = "Name";
  layer->Style = 1;
  into->SetNextElement(layer);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      auto* l = new TGeometryTextAnnotation();
      layer->AddElement(l);
      const double x = c * kStep + dx, y = r * kStep;
      // Labels are 4 wide and 2 high on a grid of 10. With dx 0 they cover 0 to 4 of each step and
      // with dx 5 they cover 5 to 9, so the two layers never overlap and a gap of 8 is left
      // between rows.
      l->SetBounds({x, y, x + 4, y + 2});
    }
  return layer;
}

struct LabelWorld : bench::EditorWorld {
  LabelWorld() {
    const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(data);
    SetDataFolder(data + "/fonts");
    labels = NewLayer(holder, 0);
    auto* aux = new TOwnerEntity();
    aux->SetName("AUX");
    holder->SetNextElement(aux);
    // The nesting AUX, PROJEKT, POPISY matches what NewEditor sets: AuxProjectsName leads to AUX,
    // and AuxLevelName is the layer's name inside the project.
    auto* project = new TOwnerEntity();
    project->SetName("PROJEKT");
    aux->SetNextElement(project);
    NewLayer(project, 5);
    // The dragged label: a stand beside it, a leader to its area.
    auto* area = new TAreaElement();
    area->AddXY(1000, 1000);
    area->AddXY(1000, 1030);
    area->AddXY(1030, 1030);
    area->AddXY(1030, 1000);
    area->RecalculateBoundsFromCoords();
    area->GetRefPoint()->SetX(0.5);
    area->GetRefPoint()->SetY(0.5);
    feature = new TGeometryElement();
    feature->SetName("12a1");
    feature->SetGeometry(area);
    holder->SetNextElement(feature);
    // 200 / 2 * 250 + 125 = 25125, that is row 100 and column 125: bounds 1250 to 1254 by 1000 to
    // 1002, centre (1252, 1001). The unchecked cast holds because NewLayer adds nothing but text
    // annotations.
    dragged = static_cast<TGeometryTextAnnotation*>(labels->GetElement(kRows / 2 * kColumns + kColumns / 2));
    dragged->SetNextElement(area);
    const double mx = dragged->GetCenterX(), my = dragged->GetCenterY();
    // The view is 200 x 112 model units around the label, about 20 columns by 11 rows of the grid.
    device = AddScreen({mx - 100, my - 56, mx + 100, my + 56});
  }

  // The editor is returned not yet activated, so that the caller decides whether activation is
  // timed. The caller also frees it.
  TGeometryTextAnnotationEditor* NewEditor() {
    auto* editor = new TGeometryTextAnnotationEditor();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->SetLevelName("WORLD.ObjectModel.DATA.POPISY");
    editor->AuxProjectsName = "WORLD.ObjectModel.DATA.AUX";
    editor->AuxLevelName = "POPISY";
    editor->PixelTolerance = 3;
    return editor;
  }

  TGeometryAnnotationCollection* labels = nullptr;
  TGeometryElement* feature = nullptr;
  TGeometryTextAnnotation* dragged = nullptr;
  TBitmapDevice* device = nullptr;
};

void Send(TElement* tool, MessageCode code, int32_t x, int32_t y) { bench::SendMouse(tool, code, x, y); }

// Each iteration takes a new editor, since activation is what builds the index. Making, checking
// and freeing it are kept out of the time.
void BM_AnnotationEditorActivation(benchmark::State& state) {
  LabelWorld w;
  int64_t indexed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TGeometryTextAnnotationEditor* editor = w.NewEditor();
    state.ResumeTiming();
    editor->Activate();
    state.PauseTiming();
    indexed = bench::IndexedCount(editor->LevelTree());
    if (indexed != 2 * kRows * kColumns || editor->EditState != 1) state.SkipWithError("the index misses labels");
    editor->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["labels"] = static_cast<double>(indexed);
}
BENCHMARK(BM_AnnotationEditorActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

// Moves over the middle of the picture: on labels and between them.
void BM_AnnotationEditorPick(benchmark::State& state) {
  LabelWorld w;
  TGeometryTextAnnotationEditor* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  TPageProjection* p = w.device->GetProjection();
  const double middleX = w.dragged->GetCenterX(), middleY = w.dragged->GetCenterY();
  std::vector<double> times;
  times.reserve(kMoves);
  int found = 0;
  for (auto _ : state) {
    times.clear();
    found = 0;
    for (int i = 0; i < kMoves; ++i) {
      // From the centre (1252, 1001) x starts at 1162 and lands 2, 5 or 8 into a grid step: on a
      // project label, on the edge of an auxiliary one, or inside it. y starts at 951 and lands 1
      // or 6 into a step, on a row or between rows. So about half the moves should find a label,
      // and all stay inside the view.
      const double mx = middleX - 90 + (i % 19) * kStep + (i % 3) * 3;
      const double my = middleY - 50 + (i / 19 % 10) * kStep + (i % 2) * 5;
      const TPagePoint at = p->ModelToPagePoint(mx, my);
      const auto px = static_cast<int32_t>(std::lround(at.X)), py = static_cast<int32_t>(std::lround(at.Y));
      // The conversion to pixels is done before the clock starts, and posted work is pumped after
      // it stops, so a sample holds the handling of one message only.
      const Clock::time_point begin = Clock::now();
      Send(editor, MessageCode::MouseMove, px, py);
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      found += editor->Edited() != nullptr;
      state.PauseTiming();
      w.services.pump.ProcessMessages();
      state.ResumeTiming();
    }
  }
  // The moves are laid both on labels and between them, so either extreme means that picking does
  // not work.
  if (found == 0 || found == kMoves) state.SkipWithError("the picks found all or nothing");
  state.counters["found"] = found;
  state.counters["p50_us"] = fx::Percentile(times, 0.50);
  state.counters["p99_us"] = fx::Percentile(times, 0.99);
  state.SetItemsProcessed(state.iterations() * kMoves);
  editor->Free();
}
BENCHMARK(BM_AnnotationEditorPick)->Unit(benchmark::kMillisecond)->Iterations(1);

// One drag-over step: the overlay erased, the label and its leader moved,
// the overlay drawn.
void BM_AnnotationEditorDragStep(benchmark::State& state) {
  LabelWorld w;
  TGeometryTextAnnotationEditor* editor = w.NewEditor();
  editor->Activate();
  w.services.pump.ProcessMessages();
  TPageProjection* p = w.device->GetProjection();
  const TPagePoint at = p->ModelToPagePoint(w.dragged->GetCenterX(), w.dragged->GetCenterY());
  const auto px = static_cast<int32_t>(std::lround(at.X)), py = static_cast<int32_t>(std::lround(at.Y));
  // The move comes first because it picks the label that the press and the drag then act on.
  Send(editor, MessageCode::MouseMove, px, py);
  if (editor->Edited() != w.dragged) state.SkipWithError("the label was not picked");
  Send(editor, MessageCode::MouseDown, px, py);
  Send(editor, MessageCode::DragStart, px, py);
  int step = 0;
  for (auto _ : state) {
    ++step;
    // The offsets stay below 40 and 30 pixels and the pair repeats after 120 steps, so every step
    // goes to a different place from the one before and the label stays near its start.
    Send(editor, MessageCode::DragOver, px + step % 40, py + step % 30);
  }
  // The leader is looked for among the label's children before DragEnd, while the drag is still
  // on.
  bool leader = false;
  for (TElement* c : w.dragged->Children()) leader = leader || c->Is<TAnnotationAbscissa>();
  if (!leader) state.SkipWithError("no leader was made");
  Send(editor, MessageCode::DragEnd, px, py);
  w.services.pump.ProcessMessages();
  editor->Free();
}
BENCHMARK(BM_AnnotationEditorDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
