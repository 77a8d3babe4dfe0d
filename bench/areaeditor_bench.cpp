// The editors that make an area by a click among lines, on the synthetic
// stand boundaries of the area benchmarks:
//  - the frameless editor's preparation (its activation's work) over the
//    lines a window of 1920 x 1080 pixels shows: 100 x 100 stands, 20,200
//    lines, every one in the window; with SULKA_AREAS_WKT set the lines are
//    written there too, so bench/run-areas-bench.sh times GEOS noding
//    and polygonizing the very same lines;
//  - one click of the frame editor inside a frame of 12 x 12 stands (312
//    lines): the frame looked up, the lines gathered, noded and made into
//    areas, the area under the click hatched over the picture before and
//    after its dialog (which answers at once, without a form).

#include <benchmark/benchmark.h>

#include <string>

#include "app/registerall.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "core/walk/frameselector.h"
#include "editing/editors/areaeditors.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "shell/fenradialog.h"
#include "standlines_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"

namespace sulka {

// The one frame, wherever the click is.
class TBenchFrame : public TFrameSelector {
  SULKA_CLASS(TBenchFrame, TFrameSelector)
 public:
  TBenchFrame() = default;
  void DoIt() override { SetOutput(frame); }
  TElement* frame = nullptr;
};

// Answers OK at once and counts the areas it was given.
class TBenchAreaDialog : public TFenraDialog {
  SULKA_CLASS(TBenchAreaDialog, TFenraDialog)
 public:
  TBenchAreaDialog() = default;
  void DoIt() override {
    Result = kResultOK;
    if (GetInput() && GetInput()->Is<TAreaElement>()) ++areas;
  }
  int64_t areas = 0;
};

SULKA_DEFINE_CLASS(TBenchFrame, "AreaEditorBench") {}
SULKA_DEFINE_CLASS(TBenchAreaDialog, "AreaEditorBench") {}

namespace {

using namespace standlines;

// A picture of 1920 x 1080 pixels showing all n x n stands.
TBitmapDevice* PictureOfStands(int n) {
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1920, 1080).release());
  device->GetProjection()->FitRectToPage(
      {kOriginX - kCell, kOriginY - kCell, kOriginX + (n + 1) * kCell, kOriginY + (n + 1) * kCell},
      device->GetPage());
  return device;
}

void BM_AreaEditorPreparation(benchmark::State& state) {
  RegisterAllClasses();
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  WriteWkt(n, lines, "editor-lines");
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  auto* world = new TWorld();
  TPolyLineString* layer = BuildLines(n);
  layer->SetName("LIN");
  layer->RecalculateBounds();
  world->SetNextElement(layer);
  TBitmapDevice* device = PictureOfStands(n);
  world->SetNextElement(device);
  int areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* editor = new TPolyLineAreaEditorNoFrame();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->SetLinesLevel("WORLD.LIN");
    state.ResumeTiming();
    editor->PrepareCandidates();
    state.PauseTiming();
    areas = editor->Candidates() ? editor->Candidates()->GetCount() : 0;
    editor->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["lines"] = lines;
  state.counters["areas"] = areas;
  if (areas != n * n) state.SkipWithError("wrong number of candidate areas");
}
// 100 x 100 stands: 20,200 lines.
BENCHMARK(BM_AreaEditorPreparation)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AreaEditorFrameClick(benchmark::State& state) {
  RegisterAllClasses();
  const int n = static_cast<int>(state.range(0));
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  auto* world = new TWorld();
  auto* frame = new TRectEntity();
  frame->SetName("FRAME");
  TPolyLineString* layer = BuildLines(n);
  layer->SetName("LIN");
  layer->RecalculateBounds();
  frame->AddElement(layer);
  auto* areasLayer = new TRectEntity();
  areasLayer->SetName("ARE");
  frame->SetNextElement(areasLayer);
  world->SetNextElement(frame);
  auto* selector = new TBenchFrame();
  selector->frame = frame;
  world->SetNextElement(selector);
  auto* editor = new TPolyLineAreaEditor();
  world->SetNextElement(editor);
  editor->SetDevice(PictureOfStands(n));
  editor->SetFrameSelector(selector);
  editor->LevelName = "ARE";
  editor->WorkingLinesLevels = "LIN";
  auto* dialog = new TBenchAreaDialog();
  editor->SetDialog(dialog);
  editor->Activate();
  services.pump.ProcessMessages();
  // The middle of a stand in the middle of the frame.
  double x = 0, y = 0;
  Corner(n / 2, n / 2, x, y);
  TPageProjection* p = editor->GetDevice()->GetProjection();
  const int32_t px = p->ModelXToPage(x + kCell / 2), py = p->ModelYToPage(y + kCell / 2);
  for (auto _ : state) {
    auto* m = new TFenraMouseEvent();
    m->Message = CodeOf(MessageCode::MouseUp);
    m->Button = 0;
    m->X = px;
    m->Y = py;
    TFenraMessage* msg = m;
    bool handled = false;
    editor->HandleMessage(msg, handled);
    state.PauseTiming();
    msg->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = layer->GetCount();
  if (dialog->areas != state.iterations()) state.SkipWithError("a click found no area");
  if (layer->GetCount() != 2 * n * (n + 1)) state.SkipWithError("the clicks changed the layer");
  world->Free();
}
// 12 x 12 stands: 312 lines.
BENCHMARK(BM_AreaEditorFrameClick)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
