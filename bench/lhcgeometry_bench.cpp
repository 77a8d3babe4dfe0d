// Stand geometry drawn anew from the detail lines of a forest unit of
// 50,000 stand groups: 50 compartments x 20 sub-compartments x 5 stands x
// 10 groups, each group a 10 m square cell, the ten groups of a stand side
// by side in a row of 250 cells. The map is made once; every run replaces
// the stands' geometry of the run before.

#include <benchmark/benchmark.h>

#include <string>

#include "forestmodel/forestunits.h"
#include "forestmodel/tools/lhcgeometry.h"
#include "geometry/features.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

constexpr int kCompartments = 50, kSubCompartments = 20, kStands = 5, kGroups = 10;
constexpr int kAll = kCompartments * kSubCompartments * kStands * kGroups;
constexpr int kPerRow = 250;
constexpr int kUnits = kAll / kGroups;

struct World : ToolWorld {
  World() {
    grid = testing::MakeDetailGrid(holder, kPerRow, kAll / kPerRow, 10, [](int c, int r) {
      const int i = r * kPerRow + c;
      const int stand = i / kGroups;
      testing::CellPath p;
      p.oddeleni = stand / (kSubCompartments * kStands) + 1;
      p.dilec = std::string(1, static_cast<char>('A' + stand / kStands % kSubCompartments));
      p.porost = std::string(1, static_cast<char>('a' + stand % kStands));
      p.skupina = std::to_string(i % kGroups + 1);
      return p;
    });
  }
  testing::DetailGrid grid;
};

void BM_StandGeometryFromDetailLines(benchmark::State& state) {
  World w;
  auto* tool = new TCreateLHCGeometry();
  tool->SetForestModel(w.grid.model);
  tool->SetLIN_DET(w.grid.linDet);
  tool->SetARE_Unit(w.grid.areUnit);
  tool->SetLIN_Unit(w.grid.linUnit);
  tool->UnitClassName = "Tgis_Porost";
  for (auto _ : state) {
    // A second run asks before it replaces the geometry; the headless
    // answer is yes.
    tool->DoIt();
    state.PauseTiming();
    if (tool->Error != 0 || tool->UpdatedUnits != kUnits || !tool->UnitsWithoutGeometry.empty()) {
      state.SkipWithError(("the stands have no geometry: " + std::to_string(tool->UpdatedUnits) + ", " +
                           (w.services.ui.shown.empty() ? std::string() : w.services.ui.shown.back().text))
                              .c_str());
      break;
    }
    w.services.ui.Clear();
    state.ResumeTiming();
  }
  state.counters["groups"] = kAll;
  state.counters["lines"] = w.grid.linDet->GetCount();
  tool->Free();
}
BENCHMARK(BM_StandGeometryFromDetailLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
