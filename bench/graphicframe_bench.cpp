// The project statistics of 100 area layers of 5,000 features each (taken,
// then updated), and the sample map (data/samples/VRANOV.BLK through the
// standard interpret script) drawn on an 800 x 600 picture by the map
// window and by a graphic frame, which share one view: a whole redraw each.
// Run from the source folder, or name the samples folder in SULKA_SAMPLE_DIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/registerall.h"
#include "bench/samplemap.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"
#include "shell/graphicframe.h"
#include "shell/statistics.h"

namespace sulka {
namespace {

// --- statistics ---

constexpr int kLayers = 100;
constexpr int kFeaturesPerLayer = 5000;

TOwnerEntity* StatisticsData() {
  static TOwnerEntity* layers = nullptr;
  if (layers) return layers;
  RegisterAllClasses();
  layers = new TOwnerEntity();
  layers->SetName("Layers");
  for (int l = 0; l < kLayers; ++l) {
    auto* layer = new TGeometryElementCollection();
    layer->SetName("ARE_" + std::to_string(l));
    for (int i = 0; i < kFeaturesPerLayer; ++i) {
      const double x = i * 10.0, y = l * 10.0;
      auto* a = new TAreaElement();
      a->AddXY(x, y);
      a->AddXY(x, y + 5);
      a->AddXY(x + 5, y + 5);
      a->AddXY(x + 5, y);
      a->RecalculateBoundsFromCoords();
      auto* f = new TGeometryElement();
      f->SetGeometry(a);
      layer->SetNextElement(f);
    }
    layers->SetNextElement(layer);
  }
  return layers;
}

void BM_StatisticsTaken(benchmark::State& state) {
  TOwnerEntity* layers = StatisticsData();
  for (auto _ : state) {
    Owned<TStatLayerInfos> infos(new TStatLayerInfos());
    FillStatLayerInfos(infos.get(), layers);
    benchmark::DoNotOptimize(infos->GetCount());
  }
  state.counters["features"] = kLayers * kFeaturesPerLayer;
}
BENCHMARK(BM_StatisticsTaken)->Unit(benchmark::kMillisecond);

void BM_StatisticsUpdated(benchmark::State& state) {
  TOwnerEntity* layers = StatisticsData();
  Owned<TStatLayerInfos> infos(new TStatLayerInfos());
  FillStatLayerInfos(infos.get(), layers);
  for (auto _ : state) {
    UpdateStatLayerInfos(infos.get(), layers);
    benchmark::DoNotOptimize(infos->GetCount());
  }
}
BENCHMARK(BM_StatisticsUpdated)->Unit(benchmark::kMillisecond);

// --- the sample map in a map window and in a graphic frame ---

struct Views {
  TGraphicForm* window = nullptr;
  TFenraGraphicFrame* frame = nullptr;
};

Views& Sample() {
  static Views views;
  if (views.window) return views;
  InstallSampleMapServices();
  auto* world = new TWorld();
  auto* map = ReadSampleMap();
  world->SetNextElement(map);
  auto script = [] {
    Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
    creator->DoIt();
    return static_cast<TInterpretScript*>(creator->GetOutput());
  };

  auto* window = new TGraphicForm();
  world->SetNextElement(window);
  window->Image()->SetBounds(0, 0, 800, 600);
  window->SetVisible(true);
  window->SetInterpretScript(script());
  window->SetInput(map);
  window->SetViewAll(true);

  auto* frame = new TFenraGraphicFrame();
  world->SetNextElement(frame);
  frame->GetFrame()->SetBounds(0, 0, 800, 600);
  frame->Image()->SetBounds(0, 0, 800, 600);
  frame->SetInterpretScript(script());
  frame->SetInput(map);
  frame->SetViewAll(true);
  for (int i = 0; i < 50; ++i) MessagePump().ProcessMessages();
  views.window = window;
  views.frame = frame;
  return views;
}

// One whole redraw, as message 34 asks for it, and what it posts run.
void Redraw(TTool* tool) {
  TFenraMessage* msg = new TFenraMessage(CodeOf(MessageCode::Redraw), nullptr, tool, nullptr);
  bool handled = false;
  tool->HandleMessage(msg, handled);
  if (msg) msg->Free();
  for (int i = 0; i < 5; ++i) MessagePump().ProcessMessages();
}

void BM_SampleInMapWindow(benchmark::State& state) {
  Views& v = Sample();
  for (auto _ : state) Redraw(v.window);
}
BENCHMARK(BM_SampleInMapWindow)->Unit(benchmark::kMillisecond);

void BM_SampleInGraphicFrame(benchmark::State& state) {
  Views& v = Sample();
  for (auto _ : state) Redraw(v.frame);
}
BENCHMARK(BM_SampleInGraphicFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
