// The hatched-area editor on the synthetic stand boundaries of the area
// benchmarks: one frame around 14 x 14 stands whose 420 boundary lines are
// construction lines, drawn into a picture of 1920 x 1080 pixels.
//  - one click into a stand: the hit test, the lines of the frame part
//    gathered, noded and made into areas, the area under the click hatched
//    over the picture before and after its dialog (which answers Storno at
//    once, without a form, so nothing changes between the clicks);
//  - one click on a hatched stand whose dialog answers "carry into the SLU
//    layer": the boundary noded against the frame, joined and stored as an
//    SLU line (the lines made are taken away between the clicks, untimed).

#include <benchmark/benchmark.h>

#include <string>

#include "app/registerall.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "editing/editors/hatcheditor.h"
#include "geometry/features.h"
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

// Answers at once: the answer set, on OK a feature carrying the new area.
class TBenchHatchDialog : public TFenraDialog {
  SULKA_CLASS(TBenchHatchDialog, TFenraDialog)
 public:
  TBenchHatchDialog() = default;
  void DoIt() override {
    Result = answer;
    auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
    if (area) ++areas;
    if (Result != kResultOK || !area) return;
    auto* feature = new TGeometryElement();
    feature->SetGeometry(area);
    SetOutput(feature);
  }
  int32_t answer = kResultOK;
  int64_t areas = 0;
};

SULKA_DEFINE_CLASS(TBenchHatchDialog, "HatchEditorBench") {}

namespace {

using namespace standlines;

constexpr int kStands = 14;

struct HatchScene {
  TWorld* world = nullptr;
  TEditorSRFPloch* editor = nullptr;
  TBenchHatchDialog* dialog = nullptr;
  TRectEntity* slu = nullptr;
  TRectEntity* target = nullptr;
  int32_t px = 0, py = 0;
  int lines = 0;

  HatchScene() {
    RegisterAllClasses();
    RegisterElementClass(TBenchHatchDialog::StaticClass());
    world = new TWorld();
    const auto layer = [&](const char* name, TRectEntity* e) {
      e->SetName(name);
      world->GetObjectModel()->SetNextElement(e);
      return e;
    };
    TPolyLineString* construction = BuildLines(kStands);
    construction->RecalculateBounds();
    lines = construction->GetCount();
    layer("CONS", construction);
    TRectEntity* frames = layer("FRAMES", new TRectEntity());
    const double x0 = kOriginX - kCell / 2, y0 = kOriginY - kCell / 2;
    const double x1 = kOriginX + (kStands + 0.5) * kCell, y1 = kOriginY + (kStands + 0.5) * kCell;
    auto* ring = new TPolyLineElement();
    for (auto [x, y] : {std::pair{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}) ring->AddXY(x, y);
    ring->RecalculateBoundsFromCoords();
    auto* area = new TPolyLineAreaElement();
    area->AddLine(ring, true);
    area->RecalculateBoundsFromCoords();
    auto* frame = new TGeometryElement();
    frame->SetGeometry(area);
    frames->AddElement(frame);
    target = layer("TARGET", new TRectEntity());
    slu = layer("SLU", new TRectEntity());

    auto* device = new TBitmapDevice();
    device->SetOwnsBitmap(true);
    device->SetBitmap(CreateBitmap(1920, 1080).release());
    device->GetProjection()->FitRectToPage({x0 - kCell, y0 - kCell, x1 + kCell, y1 + kCell}, device->GetPage());
    editor = new TEditorSRFPloch();
    world->SetNextElement(editor);
    editor->SetDevice(device);
    editor->SetFrameLevelName("WORLD.ObjectModel.FRAMES");
    editor->SetTargetLevelName("WORLD.ObjectModel.TARGET");
    editor->SetConstructLevelName("WORLD.ObjectModel.CONS");
    editor->SetSluLevelName("WORLD.ObjectModel.SLU");
    dialog = new TBenchHatchDialog();
    editor->SetDialog(dialog);
    editor->Activate();
    // The middle of a stand in the middle of the frame.
    double x = 0, y = 0;
    Corner(kStands / 2, kStands / 2, x, y);
    TPageProjection* p = editor->GetDevice()->GetProjection();
    px = p->ModelXToPage(x + kCell / 2);
    py = p->ModelYToPage(y + kCell / 2);
  }
  ~HatchScene() { world->Free(); }

  void Send(MessageCode code) {
    auto* m = new TFenraMouseEvent();
    m->Message = CodeOf(code);
    m->X = px;
    m->Y = py;
    TFenraMessage* msg = m;
    bool handled = false;
    editor->HandleMessage(msg, handled);
    msg->Free();
  }
  void Click() {
    Send(MessageCode::MouseMove);
    Send(MessageCode::MouseUp);
  }
};

void BM_HatchEditorFrameClick(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  HatchScene scene;
  services.pump.ProcessMessages();
  scene.dialog->answer = kResultStorno;
  for (auto _ : state) {
    scene.Click();
    state.PauseTiming();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = scene.lines;
  if (scene.dialog->areas != state.iterations()) state.SkipWithError("a click found no area");
  if (scene.target->GetCount() != 0) state.SkipWithError("a click filed an area");
}
BENCHMARK(BM_HatchEditorFrameClick)->Unit(benchmark::kMillisecond);

void BM_HatchEditorCarrying(benchmark::State& state) {
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  HatchScene scene;
  services.pump.ProcessMessages();
  scene.Click();
  services.pump.ProcessMessages();
  if (scene.target->GetCount() != 1) {
    state.SkipWithError("the stand was not hatched");
    return;
  }
  scene.dialog->answer = 4;
  int carried = 0;

  for (auto _ : state) {
    scene.Click();
    state.PauseTiming();
    services.pump.ProcessMessages();
    carried = scene.slu->GetCount();
    // Freed, not only taken out of the layer: the SLU index holds them too.
    while (scene.slu->GetCount() > 0) scene.slu->GetElement(0)->Free();
    state.ResumeTiming();
  }
  state.counters["lines"] = scene.lines;
  state.counters["carried"] = carried;
  if (carried != 1)
    state.SkipWithError(("the boundary became " + std::to_string(carried) + " SLU lines, not one").c_str());
}
BENCHMARK(BM_HatchEditorCarrying)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
