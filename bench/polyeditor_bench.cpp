// One mouse move of the line editor while a vertex of a 2,000-vertex line
// is dragged over the boundary layer of 100,800 lines (bench/snap_fixture.h)
// on a 1920 x 1080 picture: the hit test of the move, then the drag step
// with its snap, the erasing of the line and its markers, the move of the
// vertex and the drawing again. Each move is timed on its own (p99).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "app/registerall.h"
#include "bench/snap_fixture.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "editing/editors/polyeditor.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"

namespace sulka {
namespace {

namespace fx = snap_fixture;
using Clock = std::chrono::steady_clock;

constexpr int kVertices = 2000;
constexpr int kMoves = 2000;

TFenraMouseEvent* Event(MessageCode code, int32_t x, int32_t y) {
  auto* m = new TFenraMouseEvent();
  m->Message = CodeOf(code);
  m->X = x;
  m->Y = y;
  m->Activated = true;
  return m;
}

void Handle(TElement* tool, TFenraMessage* m) {
  bool handled = false;
  tool->HandleMessage(m, handled);
  if (m) m->Free();
}

void BM_LineEditorMouseMove(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  auto* world = new TWorld();
  auto* layer = new TPolyLineString();
  for (const std::vector<fx::Point>& pts : fx::Lines()) {
    auto* line = new TPolyLineElement();
    for (const fx::Point& p : pts) line->AddXY(p.x, p.y);
    line->RecalculateBoundsFromCoords();
    layer->AddElement(line);
  }
  world->SetNextElement(layer);
  auto* add = new TAddEntityToQTree();
  add->SetInput(layer);
  add->DoIt();
  TRectEntityQTree* tree = add->GetOutput() ? add->GetOutput()->As<TRectEntityQTree>() : nullptr;
  add->Free();
  if (!tree) {
    state.SkipWithError("no tree");
    return;
  }
  world->SetNextElement(tree);

  // The window: 400 m of the grid across, at its middle.
  const double x0 = fx::kOriginX + 1000, y0 = fx::kOriginY + 1000;
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1920, 1080).release());
  device->GetProjection()->FitRectToPage({x0, y0, x0 + 400, y0 + 225}, device->GetPage());
  world->SetNextElement(device);

  auto* editor = new TPolyLineEditor();
  world->SetNextElement(editor);
  editor->SetDevice(device);
  editor->CanCreateNewObject = true;
  auto* snap = new TPointLineSnapTool();
  snap->SetFrameQT(tree);
  snap->SnapToLine = snap->SnapToLinePoint = snap->SnapToLineBody = true;
  snap->SnapDistance = 2;
  editor->SetSnapTool(snap);
  editor->Activate();
  // A line winding over the whole window, every marker on the picture.
  TPolyElement* w = editor->Working();
  for (int i = 0; i < kVertices; ++i) {
    const double t = static_cast<double>(i) / kVertices;
    w->AddXY(x0 + 5 + 390 * t, y0 + 112 + 100 * std::sin(t * 40));
  }
  editor->DrawEdited();
  services.pump.ProcessMessages();

  // Drag the middle vertex about.
  const TPagePoint start = device->GetProjection()->ModelToPagePoint(w->GetCoordX(kVertices / 2), w->GetCoordY(kVertices / 2));
  const int32_t sx = static_cast<int32_t>(std::lround(start.X)), sy = static_cast<int32_t>(std::lround(start.Y));
  Handle(editor, Event(MessageCode::MouseMove, sx, sy));
  Handle(editor, Event(MessageCode::MouseDown, sx, sy));
  Handle(editor, Event(MessageCode::DragStart, 0, 0));
  std::vector<double> times;
  times.reserve(kMoves);
  qtree_fixture::Random rng(65);
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < kMoves; ++i) {
      const auto x = static_cast<int32_t>(rng.Uniform(20, 1900));
      const auto y = static_cast<int32_t>(rng.Uniform(20, 1060));
      const Clock::time_point begin = Clock::now();
      Handle(editor, Event(MessageCode::MouseMove, x, y));
      Handle(editor, Event(MessageCode::DragOver, x, y));
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      state.PauseTiming();
      services.pump.ProcessMessages();
      state.ResumeTiming();
    }
  }
  // The press took the first vertex near the middle one (they are a pixel
  // apart), and the drag moved it.
  if (editor->CurrentIndex < 0 || !editor->Modified) state.SkipWithError("the drag moved no vertex");
  state.counters["p50_us"] = fx::Percentile(times, 0.50);
  state.counters["p99_us"] = fx::Percentile(times, 0.99);
  state.SetItemsProcessed(state.iterations() * kMoves);
  world->Free();
}
BENCHMARK(BM_LineEditorMouseMove)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
