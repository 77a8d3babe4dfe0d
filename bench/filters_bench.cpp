// The spatial filter over a large layer: 50,000 stand groups (a grid of
// 250 x 200 cells of 10 m) selected by 5,000 filter areas, squares of 17 m
// on a grid of 25 x 40 m set off by 3 m from the cells, so that each meets
// four to nine groups across their borders. Once by meeting the filter
// areas and once by the groups' label points.

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "checks/layers/filters.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

// The tool's own processor time: the machines are shared, and making the
// layers around each run would swamp the figure.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kColumns = 250, kRows = 200, kGroups = kColumns * kRows;
constexpr int kFilterColumns = 100, kFilterRows = 50, kFilters = kFilterColumns * kFilterRows;

struct FilterWorld : ToolWorld {
  FilterWorld() {
    int next = 0;
    grid = testing::MakeDetailGrid(holder, kColumns, kRows, 10, [&next](int, int) {
      testing::CellPath p;
      const int i = next++;
      const int stand = i / 10;
      p.oddeleni = stand / 100 + 1;
      p.dilec = std::string(1, static_cast<char>('A' + stand / 5 % 20));
      p.porost = std::string(1, static_cast<char>('a' + stand % 5));
      p.skupina = std::string("1") + static_cast<char>('a' + i % 10);
      return p;
    });
    filters = new TAreaCollection();
    filters->SetName("FILTR");
    holder->SetNextElement(filters);
    for (int r = 0; r < kFilterRows; ++r)
      for (int c = 0; c < kFilterColumns; ++c) {
        const double x = c * 25.0 + 3, y = r * 40.0 + 3;
        auto* a = new TAreaElement();
        a->SetRefPosition(5);
        a->AddXY(x, y);
        a->AddXY(x, y + 17);
        a->AddXY(x + 17, y + 17);
        a->AddXY(x + 17, y);
        a->RecalculateBoundsFromCoords();
        auto* f = new TMavelAreaElement();
        f->SetGeometry(a);
        filters->AddElement(f);
      }
  }
  testing::DetailGrid grid;
  TAreaCollection* filters = nullptr;
};

void BM_SelectByAreas(benchmark::State& state) {
  FilterWorld w;
  const bool strictly = state.range(0) != 0;
  int selected = 0;
  for (auto _ : state) {
    auto* tool = new TSelectGeometryElementsByAreas();
    w.holder->SetNextElement(tool);
    tool->SetNoProgress(true);
    tool->StrictlyInside = strictly;
    tool->SetInput(w.grid.areDet);
    tool->SetAreas(w.filters);
    const double t0 = ThreadSeconds();
    tool->DoIt();
    state.SetIterationTime(ThreadSeconds() - t0);
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    selected = out && out->AsEntity() ? out->AsEntity()->GetCount() : 0;
    tool->Free();
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["groups"] = kGroups;
  state.counters["filters"] = kFilters;
  state.counters["selected"] = selected;
}
BENCHMARK(BM_SelectByAreas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace sulka
