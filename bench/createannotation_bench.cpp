// Labels of a forest unit of 50,000 stand groups, a tenth of them of two
// areas (55,000 cells of 20 m, drawn from shared lines as the forest
// builder leaves them): the first anchoring run, which makes a label for
// every area and sizes it from the font, and a second run over the
// unchanged layer, which finds every label in place and changes nothing.
// Goals: the first run within 2 s, the second within 1 s.

#include <benchmark/benchmark.h>

#include <string>

#include "core/base/paths.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/createannotation.h"
#include "geometry/features.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

// 200 groups a row in blocks of ten, the first of a block two cells wide.
constexpr int kColumns = 220;
constexpr int kRows = 250;
constexpr double kSide = 20;

struct Unit {
  Unit() {
    const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(data);
    SetDataFolder(data + "/fonts");
    grid = testing::MakeDetailGrid(world.holder, kColumns, kRows, kSide, [](int column, int row) {
      const int block = column / 11, inBlock = column % 11;
      const int group = block * 10 + (inBlock == 0 ? 0 : inBlock - 1);
      return testing::CellPath{row + 1, "a", "1", std::to_string(group + 1)};
    });
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({kColumns * kSide / 2, kRows * kSide / 2}, device->GetPage(), 5000);
    world.holder->SetNextElement(device);
  }

  TCreateTextAnnotation* NewTool() const {
    auto* tool = new TCreateTextAnnotation();
    tool->SetDevice(device);
    tool->ElementClassName = "Tgis_PorostniSkupina";
    tool->PropertyName = "PSK";
    tool->Style = 1;
    tool->SetInput(grid.areDet);
    return tool;
  }

  ToolWorld world;
  testing::DetailGrid grid;
  TCanvasDevice* device = nullptr;
};

Unit& SharedUnit() {
  static Unit* unit = new Unit();
  return *unit;
}

void BM_CreateTextAnnotationFirstRun(benchmark::State& state) {
  Unit& unit = SharedUnit();
  int labels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TCreateTextAnnotation* tool = unit.NewTool();
    state.ResumeTiming();
    tool->DoIt();
    state.PauseTiming();
    labels = tool->GetOutput() ? tool->GetOutput()->AsEntity()->GetCount() : 0;
    tool->Free();
    state.ResumeTiming();
  }
  state.counters["groups"] = unit.grid.areDet->GetCount();
  state.counters["labels"] = labels;
}
BENCHMARK(BM_CreateTextAnnotationFirstRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateTextAnnotationSecondRun(benchmark::State& state) {
  Unit& unit = SharedUnit();
  TCreateTextAnnotation* tool = unit.NewTool();
  tool->DoIt();
  TEntity* layer = tool->GetOutput()->AsEntity();
  const int labels = layer->GetCount();
  for (auto _ : state) tool->DoIt();
  if (layer->GetCount() != labels) state.SkipWithError("the second run changed the labels");
  state.counters["labels"] = labels;
  tool->Free();
}
BENCHMARK(BM_CreateTextAnnotationSecondRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sulka
