// Thematic maps and model comparison figures. The sample map drawn through
// a thematic map holding all its layers against the same data drawn
// directly (aim: within 1.05 times); resetting 20 maps of 50 layers over
// 200 project layers (aim: 5 ms or less); two trees of 100,000 elements
// compared with ctCompareAll and a key property (aim: 1 s or less, the
// counterparts found through an index of each right container).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/registerall.h"
#include "bench/samplemap.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockreader.h"
#include "geometry/canvas.h"
#include "geometry/features.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "script/comparemodel.h"
#include "shell/thematicmaps.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// An element of the compared trees: its key is a code.
class TBenchCompareItem : public TOwnerEntity {
  SULKA_CLASS(TBenchCompareItem, TOwnerEntity)
 public:
  TBenchCompareItem() = default;
  std::string Kod;
};
SULKA_DEFINE_CLASS(TBenchCompareItem, "Bench") { b.String<&TBenchCompareItem::Kod, &TBenchCompareItem::Kod>("Kod"); }

namespace {

// The sample block's layers as the project's data, and one thematic map
// holding every one of them.
struct SampleMaps {
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  TThematicMap* map = nullptr;
};

SampleMaps& Sample() {
  static SampleMaps s;
  if (s.world) return s;
  InstallSampleMapServices();
  s.world = new TWorld();
  s.data = ReadSampleMap();
  s.data->SetName("DATA");
  s.world->GetObjectModel()->SetNextElement(s.data);
  auto* maps = new TThematicMaps();
  maps->SetName("MAPS");
  maps->SetNewMap("Vse");
  s.map = maps->GetLastMap();
  s.map->LayersPath = "WORLD.ObjectModel.DATA";
  for (TElement* layer : s.data->Children()) s.map->SetNewLayer(layer->GetName());
  s.world->GetObjectModel()->SetNextElement(maps);
  maps->SetReset(true);
  return s;
}

void Draw(benchmark::State& state, bool thematic) {
  SampleMaps& s = Sample();
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1920, 1080).release());
  device->GetPage()->SetColor(0xFFFFFF);
  TRectRec box;
  s.data->GetRectangle()->GetRectWithMargin(box);
  device->GetProjection()->FitRectToPage(box, device->GetPage());
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* u = new TUniversalInterpret();
  u->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  u->SetDevice(device);
  // The window shows a map in an envelope of its own, as message 57 does.
  Owned<TEnvelopeEntity> envelope(new TEnvelopeEntity());
  if (thematic) envelope->SetNextElement(s.map);
  u->SetInput(thematic ? static_cast<TElement*>(envelope.get()) : s.data);
  for (auto _ : state) {
    device->BeginDrawing();
    u->DoIt();
    MessagePump().ProcessMessages();
  }
  state.counters["layers"] = static_cast<double>(s.map->GetCount());
  u->SetDevice(nullptr);
  u->Free();
  device->Free();
}

void BM_SampleDrawnDirectly(benchmark::State& state) { Draw(state, false); }
BENCHMARK(BM_SampleDrawnDirectly)->Unit(benchmark::kMillisecond);

void BM_SampleDrawnThroughAThematicMap(benchmark::State& state) { Draw(state, true); }
BENCHMARK(BM_SampleDrawnThroughAThematicMap)->Unit(benchmark::kMillisecond);

void BM_ResetTwentyMapsOfFiftyLayers(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAllClasses();
  auto* world = new TWorld();
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  for (int i = 0; i < 200; ++i) {
    auto* layer = new TPolyLineCollection();
    layer->SetName("VRSTVA_" + std::to_string(i));
    data->SetNextElement(layer);
  }
  world->GetObjectModel()->SetNextElement(data);
  auto* maps = new TThematicMaps();
  maps->SetName("MAPS");
  for (int m = 0; m < 20; ++m) {
    maps->SetNewMap("Mapa " + std::to_string(m));
    TThematicMap* map = maps->GetLastMap();
    map->LayersPath = "WORLD.ObjectModel.DATA";
    // Every map its own choice of the project's layers, in another order.
    for (int l = 0; l < 50; ++l) map->SetNewLayer("VRSTVA_" + std::to_string((m * 37 + l * 53) % 200));
  }
  world->GetObjectModel()->SetNextElement(maps);
  for (auto _ : state) maps->SetReset(true);
  state.counters["layers"] = 20 * 50;
  world->Free();
}
BENCHMARK(BM_ResetTwentyMapsOfFiftyLayers)->Unit(benchmark::kMillisecond);

// Two trees of 100 containers of 1,000 items (100,100 elements each), the
// right one in reverse order, compared by the items' codes.
void BM_CompareTwoTreesOfAHundredThousand(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterAllClasses();
  static const bool registered = [] {
    RegisterElementClass(TBenchCompareItem::StaticClass());
    return true;
  }();
  (void)registered;
  auto* world = new TWorld();
  auto tree = [](bool reversed) {
    auto* root = new TBenchCompareItem();
    for (int g = 0; g < 100; ++g) {
      const int gi = reversed ? 99 - g : g;
      auto* group = new TBenchCompareItem();
      group->Kod = std::to_string(gi);
      for (int i = 0; i < 1000; ++i) {
        auto* item = new TBenchCompareItem();
        item->Kod = std::to_string(gi * 1000 + (reversed ? 999 - i : i));
        group->SetNextElement(item);
      }
      root->SetNextElement(group);
    }
    return root;
  };
  TBenchCompareItem* left = tree(false);
  TBenchCompareItem* right = tree(true);
  world->SetNextElement(left);
  world->SetNextElement(right);
  int64_t differences = 0;
  for (auto _ : state) {
    auto* compare = new TCompareModel();
    world->SetNextElement(compare);
    auto* script = compare->GetCompareScript();
    script->SetNewClassName("TBenchCompareItem");
    script->GetActualClassModel()->SetNextKeyProperty("Kod");
    script->GetActualClassModel()->SetNextProperty("Kod");
    compare->CompareType = ctCompareAll;
    compare->SetModel1(left);
    compare->SetModel2(right);
    differences = compare->Differences;
    state.PauseTiming();
    world->SetElementToFree(compare);
    state.ResumeTiming();
  }
  state.counters["differences"] = static_cast<double>(differences);
  state.counters["elements"] = 2 * 100100;
  world->Free();
}
BENCHMARK(BM_CompareTwoTreesOfAHundredThousand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
