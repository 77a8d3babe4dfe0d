// The map window over the sample map (data/samples/VRANOV.BLK through the
// standard interpret script) on an 800 x 600 picture: the time from a wheel
// event to the first repaint, and ten wheel events in a row, where each
// restart stops the drawing before it (the counters give the drawings
// started and the repaints per batch).
// Run from the source folder, or name the samples folder in SULKA_SAMPLE_DIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/registerall.h"
#include "bench/samplemap.h"
#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"
#include "ui/inputevents.h"

namespace sulka {

// Counts what the window gets: repaints (52) and drawings asked for (34).
class TBenchWindowCounter : public TTool {
  SULKA_CLASS(TBenchWindowCounter, TTool)
 public:
  TBenchWindowCounter() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message == MessageCode::PictureChanged) ++repaints;
    if (msg->Message == MessageCode::Redraw) ++redraws;
    handled = false;
  }
  int64_t repaints = 0;
  int64_t redraws = 0;
};
SULKA_DEFINE_CLASS(TBenchWindowCounter, "Bench") {}

namespace {

struct MapWindow {
  TGraphicForm* window = nullptr;
  TBenchWindowCounter* counter = nullptr;
};

MapWindow& Sample() {
  static MapWindow sample;
  if (sample.window) return sample;
  InstallSampleMapServices();
  auto* world = new TWorld();

  auto* map = ReadSampleMap();
  world->SetNextElement(map);

  auto* window = new TGraphicForm();
  world->SetNextElement(window);
  window->Image()->SetBounds(0, 0, 800, 600);
  window->SetVisible(true);
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  window->SetInterpretScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  auto* monitors = new TTechnology();
  monitors->SetName("MONITORS");
  window->AddTool(monitors);
  sample.counter = new TBenchWindowCounter();
  monitors->AddTool(sample.counter);
  window->SetInput(map);
  window->SetViewAll(true);
  MessagePump().ProcessMessages();
  sample.window = window;
  return sample;
}

// Delivers until nothing more is queued.
void Settle() {
  for (int i = 0; i < 50; ++i) MessagePump().ProcessMessages();
}

void Wheel(TGraphicForm* w, bool down) {
  w->PostMouseEvent(CodeOf(down ? MessageCode::WheelDown : MessageCode::WheelUp), w, 2, 0, 400, 300, true);
}

void BM_WheelToFirstRepaint(benchmark::State& state) {
  MapWindow& s = Sample();
  Settle();
  bool down = true;
  for (auto _ : state) {
    const int64_t before = s.counter->repaints;
    Wheel(s.window, down);
    down = !down;
    while (s.counter->repaints == before) MessagePump().ProcessMessages();
    state.PauseTiming();
    Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WheelToFirstRepaint)->Unit(benchmark::kMillisecond);

void BM_TenWheelsInARow(benchmark::State& state) {
  MapWindow& s = Sample();
  Settle();
  int64_t repaints = 0, redraws = 0, batches = 0;
  bool down = true;
  for (auto _ : state) {
    const int64_t r0 = s.counter->repaints, d0 = s.counter->redraws;
    for (int i = 0; i < 10; ++i) Wheel(s.window, down);
    down = !down;
    Settle();
    repaints += s.counter->repaints - r0;
    redraws += s.counter->redraws - d0;
    ++batches;
  }
  state.counters["repaints_per_batch"] = batches ? static_cast<double>(repaints) / batches : 0;
  state.counters["redraws_per_batch"] = batches ? static_cast<double>(redraws) / batches : 0;
}
BENCHMARK(BM_TenWheelsInARow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
