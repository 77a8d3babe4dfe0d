// The rebuild of an area layer from its lines: 50,000 stand groups, one
// square cell each on a grid of 250 x 200 cells, drawn with their 100,450
// detail lines. The reconstruction (line repair, areas, every group given
// the new area under its label point) is set against the areas built from
// the same lines alone; the counter "vs_areas" is the quotient of the two
// processor times.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "checks/layers/rebuild.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kColumns = 250, kRows = 200, kGroups = kColumns * kRows;

struct GroupWorld : ToolWorld {
  GroupWorld() {
    grid = testing::MakeDetailGrid(holder, kColumns, kRows, 10, [](int c, int r) {
      const int i = r * kColumns + c;
      testing::CellPath p;
      p.oddeleni = i / 1000 + 1;
      p.dilec = std::string(1, static_cast<char>('A' + i / 100 % 10));
      p.porost = std::string(1, static_cast<char>('a' + i / 10 % 10));
      p.skupina = std::string("1") + static_cast<char>('a' + i % 10);
      return p;
    });
  }
  testing::DetailGrid grid;
};

// Seconds of processor time areas from the lines alone take.
double AreasFromLinesSeconds(int& areas) {
  GroupWorld w;
  Owned<TCreateAreasFromLinesTool> tool(new TCreateAreasFromLinesTool());
  tool->SetInput(w.grid.linDet);
  const double t0 = ThreadSeconds();
  tool->DoIt();
  const double t = ThreadSeconds() - t0;
  Owned<TElement> out(tool->GetOutput() != w.grid.linDet ? tool->GetOutput() : nullptr);
  areas = out && out->AsEntity() ? out->AsEntity()->GetCount() : 0;
  w.services.pump.ProcessMessages();
  return t;
}

void BM_RebuildAreasFromLinesAlone(benchmark::State& state) {
  for (auto _ : state) {
    int areas = 0;
    state.SetIterationTime(AreasFromLinesSeconds(areas));
    if (areas != kGroups) state.SkipWithError(("areas " + std::to_string(areas)).c_str());
  }
  state.counters["groups"] = kGroups;
}
BENCHMARK(BM_RebuildAreasFromLinesAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_AreaLayerReconstruction(benchmark::State& state) {
  int areas = 0;
  const double alone = AreasFromLinesSeconds(areas);
  double seconds = 0;
  for (auto _ : state) {
    GroupWorld w;
    auto* tool = new TAreaLayerReconstruction();
    w.holder->SetNextElement(tool);
    tool->Comment = "Rekonstrukce ploch";
    tool->SetLines(w.grid.linDet);
    tool->SetAreas(w.grid.areDet);
    std::vector<TGeometry*> before;
    for (Tgis_PorostniSkupina* g : w.grid.groups) before.push_back(g ? g->GetGeometry() : nullptr);
    const double t0 = ThreadSeconds();
    tool->DoIt();
    seconds = ThreadSeconds() - t0;
    state.SetIterationTime(seconds);
    int fresh = 0;
    for (size_t i = 0; i < w.grid.groups.size(); ++i) {
      Tgis_PorostniSkupina* g = w.grid.groups[i];
      fresh += g && g->GetGeometry() && g->GetGeometry() != before[i];
    }
    if (fresh != kGroups) state.SkipWithError(("rebuilt " + std::to_string(fresh)).c_str());
    w.services.pump.ProcessMessages();
  }
  state.counters["groups"] = kGroups;
  state.counters["lines"] = (kColumns + 1) * kRows + kColumns * (kRows + 1);
  state.counters["vs_areas"] = alone > 0 ? seconds / alone : 0;
}
BENCHMARK(BM_AreaLayerReconstruction)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace sulka
