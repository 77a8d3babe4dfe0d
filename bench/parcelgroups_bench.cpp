// Parcel groups of a cadastral area of 10,000 parcel parts (a 100 x 100
// grid of square parcels, each drawn as the ring of its boundary lines, 25
// owners in blocks of 20 x 20): the regrouping from the parts with the
// group geometry built from the boundary lines, and the group geometry
// alone. The map is made once; both tools empty and refill the group
// layers on every run.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "forestmodel/parcels.h"
#include "forestmodel/tools/parcelgroups.h"
#include "geometry/features.h"
#include "support/foresttools/parcelgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

constexpr int kSide = 100, kBlock = 25;
constexpr int kGroups = (kSide / kBlock) * (kSide / kBlock);

std::vector<std::string> Rows() {
  std::vector<std::string> rows(kSide, std::string(kSide, ' '));
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      rows[static_cast<size_t>(r)][static_cast<size_t>(c)] =
          static_cast<char>('A' + (r / kBlock) * (kSide / kBlock) + c / kBlock);
  return rows;
}

struct World : ToolWorld {
  World() { grid = testing::MakeParcelGrid(holder, Rows(), 10); }
  testing::ParcelGrid grid;
};

int GroupsWithGeometry(const testing::ParcelGrid& g) {
  int n = 0;
  if (TEntity* c = g.katastr->GetSkupinyParcel())
    for (TElement* e : c->Children())
      if (auto* group = e->As<Tgis_SkupinaParcel>(); group && !group->GetNoGeometry()) ++n;
  return n;
}

void BM_RegroupTenThousandParts(benchmark::State& state) {
  World w;
  auto* tool = new TCreateSKPfromPAR();
  tool->SetARE_PAR(w.grid.arePar);
  tool->SetLIN_PAR(w.grid.linPar);
  tool->SetARE_SKP(w.grid.areSkp);
  tool->SetLIN_SKP(w.grid.linSkp);
  tool->SetParcelModel(w.grid.model);
  // The small-part search runs over every part (none is small here).
  tool->SolveParZar = true;
  for (auto _ : state) {
    tool->DoIt();
    state.PauseTiming();
    if (tool->Error != 0 || GroupsWithGeometry(w.grid) != kGroups) {
      state.SkipWithError((std::string("the groups are not the owners") + ": " + std::to_string(GroupsWithGeometry(w.grid)) + ", " +
                           (w.services.ui.shown.empty() ? std::string() : w.services.ui.shown.back().text))
                              .c_str());
      break;
    }
    w.services.ui.Clear();
    state.ResumeTiming();
  }
  state.counters["parts"] = kSide * kSide;
  tool->Free();
}
BENCHMARK(BM_RegroupTenThousandParts)->Unit(benchmark::kMillisecond);

void BM_GroupGeometryTenThousandParts(benchmark::State& state) {
  World w;
  auto* tool = new TCreateSKPGeometry();
  tool->SetLIN_PAR(w.grid.linPar);
  tool->SetARE_SKP(w.grid.areSkp);
  tool->SetLIN_SKP(w.grid.linSkp);
  tool->SetParcelModel(w.grid.model);
  for (auto _ : state) {
    // A second run asks before it replaces the geometry; the headless
    // answer is yes.
    tool->DoIt();
    state.PauseTiming();
    if (tool->Error != 0 || GroupsWithGeometry(w.grid) != kGroups) {
      state.SkipWithError((std::string("the groups have no geometry") + ": " + std::to_string(GroupsWithGeometry(w.grid)) + ", " +
                           (w.services.ui.shown.empty() ? std::string() : w.services.ui.shown.back().text))
                              .c_str());
      break;
    }
    w.services.ui.Clear();
    state.ResumeTiming();
  }
  state.counters["parts"] = kSide * kSide;
  tool->Free();
}
BENCHMARK(BM_GroupGeometryTenThousandParts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
