// The simple text editor's preparation of its layer: 100,000 block texts of
// the shipped stroke font measured and indexed, as at the activation
// (goal 0.6 s). One visible label per stand over a label layer of 50,000
// labels: 12,500 stands of two stand groups, each group's label a visible
// linked label held by a master label (goal 0.5 s).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/base/paths.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/porosttextvisibility.h"
#include "editing/annotation/simpletexteditor.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

// At 400 texts a row this makes 250 rows; the device's centre below is worked out from that, so
// change them together.
constexpr int kTexts = 100000;
// 12,500 stands x 2 groups x 2 labels (the linked one and its master) = 50,000 labels in the
// layer.
constexpr int kStands = 12500;

struct TextLayer {
  TextLayer() {
    const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(data);
    SetDataFolder(data + "/fonts");
    layer = new TGeometryElementCollection();
    // The level name the benchmark gives the editor ends in this name; change both together.
    layer->SetName("TXT");
    world.holder->SetNextElement(layer);
    // 400 texts a row, 20 m apart, rows 10 m apart.
    for (int i = 0; i < kTexts; ++i) {
      auto* t = new TMavelTextElement();
      auto* g = new TTextElement();
      // 997 different strings, "0a" to "996a", of two to four characters; text 997 starts again at
      // "0a".
      g->Text = std::to_string(i % 997) + "a";
      t->SetGeometry(g);
      t->Druh = 1;
      t->TextMode = kSizeModeM;
      t->Height = 2.5;
      t->WidthCoef = 1;
      t->CodePage = TCodePage::cpLatin2;
      t->GetStartPoint()->SetX((i % 400) * 20.0);
      // The integer division gives the row: text 401 stands at (20, 10), the last one, 99,999, at
      // (7980, 2490).
      t->GetStartPoint()->SetY((i / 400) * 10.0);
      layer->SetNextElement(t);
    }
    device = new TCanvasDevice();
    // The middle of the texts: 400 x 20 / 2 = 4000 and 250 x 10 / 2 = 1250.
    device->GetProjection()->Recalculate({4000, 1250}, device->GetPage(), 5000);
    world.holder->SetNextElement(device);
  }
  ToolWorld world;
  TGeometryElementCollection* layer = nullptr;
  TCanvasDevice* device = nullptr;
};

void BM_SimpleTextEditorPrepare(benchmark::State& state) {
  // Built on the first call and never deleted: the library may call this function several times
  // while it settles the iteration count, and the layer is costly to make.
  static TextLayer* fixture = new TextLayer();
  auto* editor = new TSimpleTextEditor();
  fixture->world.holder->SetNextElement(editor);
  editor->SetDevice(fixture->device);
  editor->SetLevelName("WORLD.ObjectModel.DATA.TXT");
  for (auto _ : state) editor->PrepareLevels();
  state.counters["texts"] = fixture->layer->GetCount();
  // The fixture outlives this call, so the editor must leave its holder, or every call would add
  // another.
  fixture->world.holder->FreeElement(editor);
}
BENCHMARK(BM_SimpleTextEditorPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();

struct LabelLayer {
  LabelLayer() {
    forest = new TOwnerEntity();
    world.holder->SetNextElement(forest);
    layer = new TGeometryAnnotationCollection();
    world.holder->SetNextElement(layer);
    for (int s = 0; s < kStands; ++s) {
      auto* stand = new Tgis_Porost();
      forest->SetNextElement(stand);
      for (int k = 0; k < 2; ++k) {
        auto* group = new Tgis_PorostniSkupina();
        group->Set_Porost(stand);
        auto* area = new TAreaElement();
        group->SetGeometry(area);
        auto* label = new TGeometryTextAnnotation();
        label->SetNextElement(area);
        layer->SetNextElement(label);
        auto* master = new TGeometryTextAnnotation();
        layer->SetNextElement(master);
        master->SetNextElement(label);
        // Only the linked labels are kept here, 25,000 of them; the masters are reached through
        // the layer alone.
        labels.push_back(label);
      }
    }
  }
  ToolWorld world;
  TOwnerEntity* forest = nullptr;
  TGeometryAnnotationCollection* layer = nullptr;
  std::vector<TGeometryTextAnnotation*> labels;
};

void BM_SetPorostTextVisibility(benchmark::State& state) {
  static LabelLayer* fixture = new LabelLayer();
  auto* tool = new TSetPorostTextVisibility();
  fixture->world.holder->SetNextElement(tool);
  tool->SetGACollection(fixture->layer);
  int solved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Labels hidden by the pass before are shown again, untimed, so that each pass starts from the
    // same state.
    for (TGeometryTextAnnotation* l : fixture->labels) l->Visible = true;
    state.ResumeTiming();
    tool->DoIt();
    state.PauseTiming();
    // Overwritten on each pass, so the counter shows the last one; no result counts as 0.
    solved = tool->Solved() ? tool->Solved()->GetCount() : 0;
    state.ResumeTiming();
  }
  state.counters["labels"] = fixture->layer->GetCount();
  state.counters["solved"] = solved;
  fixture->world.holder->FreeElement(tool);
}
BENCHMARK(BM_SetPorostTextVisibility)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sulka
